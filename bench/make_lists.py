#!/usr/bin/env python3
"""Coordinate lists for the benchmark.

For each size, one set of random survey points (a fixed seed, so every run
measures the same bytes), written in the three angle forms with CR LF and
with LF line ends, plus a CSV of the same points in decimal degrees for the
other converters:

  points-<n>-f1-<crlf|lf>.txt   id lat lon              (6 or 7 decimals)
  points-<n>-f2-<crlf|lf>.txt   id deg min deg min      (minutes: 4 or 5 decimals)
  points-<n>-f3-<crlf|lf>.txt   id deg min sec deg min sec (seconds: 2 or 3 decimals)
  points-<n>.csv                name,lat,lon
  points-<n>-gnss.csv           Name,Lat,Lon,Code: a GNSS controller's export of
                                the same points, text names and a code each

and the same number of points in the Bulgarian grid (EPSG:7801, northing
then easting in metres, to the millimetre), drawn over the country's
rectangle in that grid, for the transformations:

  points-<n>-bgs2005-lf.txt     id northing easting
  points-<n>-bgs2005.csv        name,northing,easting

Angles are kept as integers in units of their last decimal and the texts are
built from those integers, so no binary rounding enters the lists. A
negative angle in parts carries its minus on the degrees, "-0" included.
"""

import argparse
import os
import random
import sys

SEED = 20261222
# Bump when the lists' content changes, so that cached lists are remade.
FORMAT_VERSION = 3

FORMS = (1, 2, 3)
LINE_ENDS = {"crlf": "\r\n", "lf": "\n"}


def list_name(count, form, ends):
    return f"points-{count}-f{form}-{ends}.txt"


def csv_name(count):
    return f"points-{count}.csv"


def decimal_text(units, decimals):
    """The text of units / 10**decimals, exactly, with a leading minus."""
    sign = "-" if units < 0 else ""
    whole, frac = divmod(abs(units), 10 ** decimals)
    return f"{sign}{whole}.{frac:0{decimals}d}"


def parts_text(units, decimals, part_decimals, with_seconds):
    """Degrees and minutes (and seconds) of the angle units / 10**decimals.

    The last part is rounded to `part_decimals`; a carry that makes it 60
    goes up into the part before it.
    """
    sign = "-" if units < 0 else ""
    scale = 10 ** decimals
    magnitude = abs(units)
    degrees, frac = divmod(magnitude, scale)
    last_scale = 10 ** part_decimals
    # The fraction of a degree in units of the last part's last decimal,
    # rounded half up in integers.
    per_degree = (3600 if with_seconds else 60) * last_scale
    last_units = (frac * per_degree * 2 + scale) // (scale * 2)
    if last_units == per_degree:
        degrees += 1
        last_units = 0
    if with_seconds:
        minutes, seconds = divmod(last_units, 60 * last_scale)
        return f"{sign}{degrees} {minutes} {decimal_text(seconds, part_decimals)}"
    return f"{sign}{degrees} {decimal_text(last_units, part_decimals)}"


def make_points(count, rng):
    """(id, lat units, lat decimals, lon units, lon decimals) for each point."""
    points = []
    next_id = 1
    for _ in range(count):
        # Survey ids run upwards with the odd gap where points were dropped.
        next_id += 1 if rng.random() < 0.97 else rng.randint(2, 50)
        lat_dec = rng.choice((6, 7))
        lon_dec = rng.choice((6, 7))
        lat = rng.randint(-90 * 10 ** lat_dec, 90 * 10 ** lat_dec)
        lon = rng.randint(-180 * 10 ** lon_dec, 180 * 10 ** lon_dec)
        points.append((next_id, lat, lat_dec, lon, lon_dec))
    return points


def form_lines(points, form, rng):
    lines = []
    for pid, lat, lat_dec, lon, lon_dec in points:
        if form == 1:
            lines.append(f"{pid} {decimal_text(lat, lat_dec)} {decimal_text(lon, lon_dec)}")
        elif form == 2:
            lat_text = parts_text(lat, lat_dec, rng.choice((4, 5)), False)
            lon_text = parts_text(lon, lon_dec, rng.choice((4, 5)), False)
            lines.append(f"{pid} {lat_text} {lon_text}")
        else:
            lat_text = parts_text(lat, lat_dec, rng.choice((2, 3)), True)
            lon_text = parts_text(lon, lon_dec, rng.choice((2, 3)), True)
            lines.append(f"{pid} {lat_text} {lon_text}")
    return lines


# The grid's rectangle over Bulgaria in EPSG:7801, in millimetres: the
# corners of the country's area of use (41.24..44.23 N, 22.36..28.68 E)
# fall at northings from 4 572 km to 4 904 km and eastings from 237 km to
# 754 km.
GRID_SYSTEM = "EPSG:7801"
GRID_NORTHING_MM = (4_572_000_000, 4_904_000_000)
GRID_EASTING_MM = (237_000_000, 754_000_000)


def gnss_name(count):
    return f"points-{count}-gnss.csv"


# The codes a field crew gives the points it measures.
GNSS_CODES = ("TREE", "WALL", "FENCE", "POLE", "KERB", "MANHOLE", "BM")


def grid_list_name(count):
    return f"points-{count}-bgs2005-lf.txt"


def grid_csv_name(count):
    return f"points-{count}-bgs2005.csv"


def make_grid_points(count, rng):
    """(id, northing mm, easting mm) for each point."""
    return [(i + 1, rng.randint(*GRID_NORTHING_MM), rng.randint(*GRID_EASTING_MM)) for i in range(count)]


def write_atomically(path, text, newline=""):
    temporary = path + ".part"
    with open(temporary, "w", encoding="ascii", newline=newline) as out:
        out.write(text)
    os.replace(temporary, path)


def make_lists(folder, counts, log=sys.stderr):
    """Writes the lists that are missing or stale; returns nothing."""
    os.makedirs(folder, exist_ok=True)
    for count in counts:
        stamp = os.path.join(folder, f"points-{count}.stamp")
        expected = f"{FORMAT_VERSION} {SEED}\n"
        names = [list_name(count, f, e) for f in FORMS for e in LINE_ENDS] + [csv_name(count)]
        names += [grid_list_name(count), grid_csv_name(count), gnss_name(count)]
        if (os.path.exists(stamp) and open(stamp).read() == expected
                and all(os.path.exists(os.path.join(folder, n)) for n in names)):
            continue
        print(f"making the lists of {count} records in {folder}", file=log, flush=True)
        rng = random.Random(f"{SEED}-{count}")
        points = make_points(count, rng)
        for form in FORMS:
            lines = form_lines(points, form, rng)
            for ends, eol in LINE_ENDS.items():
                write_atomically(os.path.join(folder, list_name(count, form, ends)),
                                 eol.join(lines) + eol)
        csv_lines = ["name,lat,lon"] + [
            f"{pid},{decimal_text(lat, ld)},{decimal_text(lon, nd)}"
            for pid, lat, ld, lon, nd in points]
        write_atomically(os.path.join(folder, csv_name(count)), "\n".join(csv_lines) + "\n")
        codes = random.Random(f"{SEED}-{count}-codes")
        write_atomically(os.path.join(folder, gnss_name(count)),
                         "Name,Lat,Lon,Code\r\n" + "".join(
                             f"P{pid},{decimal_text(lat, ld)},{decimal_text(lon, nd)},{codes.choice(GNSS_CODES)}\r\n"
                             for pid, lat, ld, lon, nd in points))
        grid = make_grid_points(count, random.Random(f"{SEED}-{count}-grid"))
        write_atomically(os.path.join(folder, grid_list_name(count)),
                         "".join(f"{pid} {decimal_text(n, 3)} {decimal_text(e, 3)}\n" for pid, n, e in grid))
        write_atomically(os.path.join(folder, grid_csv_name(count)),
                         "name,northing,easting\n"
                         + "".join(f"{pid},{decimal_text(n, 3)},{decimal_text(e, 3)}\n" for pid, n, e in grid))
        write_atomically(stamp, expected)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("counts", nargs="*", type=int, default=[10_000, 100_000, 1_000_000])
    args = parser.parse_args()
    make_lists(args.folder, args.counts)


if __name__ == "__main__":
    main()
