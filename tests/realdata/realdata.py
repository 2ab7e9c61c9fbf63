"""Real places: the lists derived from the time zone table, through dotsmith.

    realdata.py DOTSMITH

Each list line holds a record and, after it, the table's own coordinates
(+DDMM+DDDMM or +DDMMSS+DDDMMSS) and the zone's name. The test converts the
form 2 and form 3 lists with dotsmith, typing the names and keys at the
prompts, and checks every placemark's name and coordinates against the
table's value, worked out here from the table's text with exact rationals
and rounded to six decimals, a half away from zero.

Why the exact value rounded once is the right expectation, although the
program holds each angle in 40 significant bits: every table value is a
whole number of seconds, N/3600 degrees, and a six-decimal half-point is
(2k+1)/2000000. Their distance is |5000N - 9(2k+1)| * 400 / 7.2e9; the
first factor is an even number minus an odd one, so at least 1, and the
distance at least 5.5e-8 degrees. The 40-bit store moves a value of at most
180 degrees by under 180 * 2^-40, about 1.6e-10 (the 64-bit steps before it
by far less), so the held value always rounds to the same six decimals as
the exact one. exact_text.six_decimals checks that margin for each value.
"""

import os
import re
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # leave no cache files in the source tree
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import pty_driver  # noqa: E402
from exact_text import compose, six_decimals  # noqa: E402

KML = "{http://earth.google.com/kml/2.1}"
TABLE_COORDINATES = re.compile(r"^([+-])(\d{2})(\d{2})(\d{2})?([+-])(\d{3})(\d{2})(\d{2})?$")

# list file, form key, number of angle tokens per record
LISTS = [("zone1970-form2.txt", "2", 4), ("zone1970-form3.txt", "3", 6)]


def table_angle(sign, degrees, minutes, seconds):
    """The table's angle, exactly: sign, degrees, minutes, seconds."""
    value = int(degrees) + Fraction(int(minutes), 60) + Fraction(int(seconds or 0), 3600)
    return -value if sign == "-" else value


def expected_points(path, angle_tokens):
    """[(name, longitude text, latitude text)] from the table's text on each
    line; also checks that the record's own tokens say the same."""
    points = []
    with open(path, encoding="ascii") as source:
        for number, line in enumerate(source, start=1):
            tokens = line.split()
            ident, angles, remark = tokens[0], tokens[1:1 + angle_tokens], tokens[1 + angle_tokens]
            match = TABLE_COORDINATES.match(remark)
            if not match:
                raise AssertionError(f"{path}:{number}: no table coordinates in {line!r}")
            groups = match.groups()
            lat, lon = table_angle(*groups[:4]), table_angle(*groups[4:])
            half = angle_tokens // 2
            if compose(angles[:half]) != lat or compose(angles[half:]) != lon:
                raise AssertionError(f"{path}:{number}: the record does not match {remark}")
            points.append((ident, six_decimals(lon), six_decimals(lat)))
    return points


def placemarks(document):
    """[(name, longitude text, latitude text)] in document order."""
    found = []
    for placemark in ElementTree.parse(document).getroot().iter(KML + "Placemark"):
        name = placemark.findtext(KML + "name")
        lon, lat, altitude = placemark.findtext(f"{KML}Point/{KML}coordinates").strip().split(",")
        if altitude != "0":
            raise AssertionError(f"placemark {name}: altitude {altitude!r}")
        found.append((name, lon, lat))
    return found


def main():
    dotsmith = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for list_name, key, angle_tokens in LISTS:
            expected = expected_points(os.path.join(HERE, list_name), angle_tokens)
            result = list_name.replace(".txt", ".kml")
            # Typed names stay short, whatever the checkout's path.
            shutil.copy(os.path.join(HERE, list_name), work)
            run = pty_driver.convert(dotsmith, list_name, result, key, work)
            if run.exit_code != 0:
                failures.append(f"{list_name}: exit code {run.exit_code}, report {run.report}")
                continue
            found = placemarks(os.path.join(work, result))
            if len(found) != len(expected):
                failures.append(f"{list_name}: {len(found)} placemarks, {len(expected)} records")
            wrong = [(want, got) for want, got in zip(expected, found) if want != got]
            for want, got in wrong[:20]:
                failures.append(f"{list_name}: expected {want}, document holds {got}")
            print(f"{list_name}: {len(found)} placemarks, {len(wrong)} differ from the table")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
