"""Documents read back by the readers people load them with.

Converts one list of places spread over all four hemispheres, written in each
of the three angle forms, with both programs, and has one reader read every
document back: GDAL's ogrinfo (its KML driver), GPSBabel (kml input), or
xmllint for well-formedness. Every point or vertex must come back at the
coordinates the exact value of its tokens gives, to the sixth decimal, in
list order, and dotsmith's placemarks must keep their names.

    readback.py READER DOTSMITH TRACESMITH

A reader that is missing skips the test (exit 77), saying so: the set-up,
tools/install-deps, installs the readers.
"""

import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal, ROUND_HALF_EVEN
from fractions import Fraction

sys.dont_write_bytecode = True  # leave no cache files in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pty_driver  # noqa: E402
from exact_text import compose, six_decimals  # noqa: E402

SKIPPED = 77

# Places in degrees, minutes and seconds, the sign on the degrees: every
# quarter of the globe, both sides of the equator and of the prime meridian
# within a degree ("-0"), and near the poles and the antimeridian.
PLACES = [
    # id,    latitude,               longitude
    ("1",    ("42", "41", "54.72"),  ("23", "19", "12.5")),     # north-east
    ("2",    ("-33", "52", "3"),     ("151", "12", "25.5")),    # south-east
    ("3",    ("-22", "54", "30"),    ("-43", "12", "0")),       # south-west
    ("4",    ("40", "42", "46"),     ("-74", "0", "21")),       # north-west
    ("-5",   ("-0", "13", "7.8"),    ("-78", "30", "35.4")),    # just south of the equator
    ("$1F",  ("5", "33", "0"),       ("-0", "11", "49.2")),     # just west of Greenwich
    ("7",    ("-18", "8", "30"),     ("178", "26", "30")),
    ("8",    ("61", "13", "5"),      ("-149", "54", "1")),
    ("9",    ("-89", "59", "51"),    ("139", "16", "22")),
    ("10",   ("78", "13", "24"),     ("15", "38", "48")),
    ("11",   ("-16", "0", "0"),      ("-179", "59", "59.9")),
    ("12",   ("0", "0", "0.36"),     ("0", "0", "0.72")),
]


def id_text(token):
    """The name dotsmith gives a record: its id in decimal."""
    value = int(token[1:], 16) if token.startswith("$") else int(token)
    return str(value)


def decimal_text(value, decimals):
    """A plain decimal token for an exact value, rounded to `decimals`."""
    scaled = abs(value) * 10**decimals
    whole = int(scaled + Fraction(1, 2))
    sign = "-" if value < 0 else ""
    digits = str(whole).rjust(decimals + 1, "0")
    return f"{sign}{digits[:-decimals]}.{digits[-decimals:]}" if decimals else f"{sign}{digits}"


def angle_tokens(parts, form):
    """The tokens of one angle in a form: form 3 as given, form 2 with the
    seconds folded into decimal minutes, form 1 as decimal degrees. The sign
    stays on the degrees."""
    degrees, minutes, seconds = parts
    minus = degrees.startswith("-")
    magnitude = -compose(parts) if minus else compose(parts)
    if form == "3":
        return [degrees, minutes, seconds]
    if form == "2":
        whole = int(degrees.lstrip("+-"))
        folded = decimal_text(magnitude * 60 - whole * 60, 4)
        return [("-" if minus else "") + str(whole), folded]
    return [decimal_text(-magnitude if minus else magnitude, 6)]


def make_list(form):
    """The list text in a form and what each record must become: (name,
    longitude text, latitude text)."""
    lines, expected = [], []
    for ident, latitude, longitude in PLACES:
        lat_tokens = angle_tokens(latitude, form)
        lon_tokens = angle_tokens(longitude, form)
        lines.append(" ".join([ident] + lat_tokens + lon_tokens))
        expected.append((id_text(ident), six_decimals(compose(lon_tokens)),
                         six_decimals(compose(lat_tokens))))
    # Each form gets other line ends, as lists from different systems have.
    line_end = {"1": "\r\n", "2": "\n", "3": "\r"}[form]
    return line_end.join(lines) + line_end, expected


def same_to_six(read_text, expected_text):
    """A reader's number equals the expected text to the sixth decimal."""
    quantum = Decimal("0.000001")
    return Decimal(read_text).quantize(quantum, ROUND_HALF_EVEN) == Decimal(expected_text)


# Readers: each returns [(name or None, longitude text, latitude text)].

def read_with_ogrinfo(document):
    # The LIBKML driver would otherwise take the file; the plain KML driver is
    # the one most people's GDAL reads KML with.
    out = subprocess.run(["ogrinfo", "--config", "GDAL_SKIP", "LIBKML", "-ro", "-al", document],
                         capture_output=True, text=True, check=True).stdout
    if "using driver `KML' successful" not in out:
        raise AssertionError(f"ogrinfo did not open {document} with its KML driver:\n{out}")
    vertices = []
    name = None
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("Name (String) = "):
            name = line[len("Name (String) = "):]
        geometry = re.match(r"(POINT|LINESTRING)(?: Z)? \((.*)\)$", line)
        if geometry:
            for vertex in geometry.group(2).split(","):
                lon, lat = vertex.split()[:2]
                vertices.append((name if geometry.group(1) == "POINT" else None, lon, lat))
    return vertices


def read_with_gpsbabel(document, line_string):
    # Placemark points come in as waypoints, a line string as a track.
    kind = ["-t"] if line_string else ["-w"]
    out = subprocess.run(["gpsbabel"] + kind + ["-i", "kml", "-f", document, "-o", "unicsv", "-F", "-"],
                         capture_output=True, text=True, check=True).stdout
    rows = list(csv.DictReader(io.StringIO(out)))
    return [(None if line_string else row["Name"], row["Longitude"], row["Latitude"]) for row in rows]


def check_document(reader, document, line_string, expected):
    """Problems found with one document, as texts."""
    if reader == "xmllint":
        done = subprocess.run(["xmllint", "--noout", document], capture_output=True, text=True)
        return [] if done.returncode == 0 else [f"xmllint refuses it: {done.stderr.strip()}"]
    if reader == "ogrinfo":
        found = read_with_ogrinfo(document)
    else:
        found = read_with_gpsbabel(document, line_string)
    problems = []
    if len(found) != len(expected):
        problems.append(f"{len(found)} points read back, {len(expected)} expected: {found}")
    for index, (want, got) in enumerate(zip(expected, found), start=1):
        name, lon, lat = want
        got_name, got_lon, got_lat = got
        if not (same_to_six(got_lon, lon) and same_to_six(got_lat, lat)):
            problems.append(f"point {index}: read {got_lon},{got_lat}, expected {lon},{lat}")
        if not line_string and got_name != name:
            problems.append(f"point {index}: named {got_name!r}, expected {name!r}")
    return problems


PACKAGES = {"ogrinfo": "gdal-bin", "gpsbabel": "gpsbabel", "xmllint": "libxml2-utils"}


def main():
    reader, dotsmith, tracesmith = sys.argv[1:4]
    if shutil.which(reader) is None:
        print(f"SKIPPED: readback_{reader}: {reader} is not installed "
              f"(package {PACKAGES[reader]}; tools/install-deps installs it as root)")
        return SKIPPED

    failures = []
    with tempfile.TemporaryDirectory() as work:
        for form in ("1", "2", "3"):
            text, expected = make_list(form)
            source = f"form{form}.txt"
            with open(os.path.join(work, source), "w", newline="") as out:
                out.write(text)
            for program, name, line_string in ((dotsmith, "dotsmith", False),
                                               (tracesmith, "tracesmith", True)):
                result = f"{name}-form{form}.kml"
                run = pty_driver.convert(program, source, result, form, work)
                label = f"{name} form {form}"
                if run.exit_code != 0:
                    failures.append(f"{label}: exit code {run.exit_code}, report {run.report}")
                    continue
                for problem in check_document(reader, os.path.join(work, result), line_string, expected):
                    failures.append(f"{label} read by {reader}: {problem}")
                print(f"{label}: {len(expected)} records, checked with {reader}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
