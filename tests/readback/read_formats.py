"""Every document format read back by the readers people load it with.

Converts the places of readback.py, in forms 1 and 3, with both programs
from the command line into KML, KMZ, GeoJSON and GPX, and has one reader read
each document back: GDAL's ogrinfo (its GeoJSON, GPX and LIBKML drivers, the
last for KML and KMZ alike) or GPSBabel (geojson, gpx and kml input). Every
point or vertex must come back, in list order, at the coordinates the KML
document of the same list writes, to the sixth decimal, and dotsmith's points
must keep their names.

    read_formats.py READER DOTSMITH TRACESMITH

A reader that is missing skips the test (exit 77), saying so.
"""

import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # leave no cache files in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "cli"))
sys.path.insert(0, HERE)
import formats as format_text  # noqa: E402  (tests/cli/formats.py)
from readback import SKIPPED, make_list, same_to_six  # noqa: E402

FORMATS = {"kml": ".kml", "kmz": ".kmz", "geojson": ".geojson", "gpx": ".gpx"}
# What each reader reads; GPSBabel has no KMZ input.
READS = {"ogrinfo": ("kml", "kmz", "geojson", "gpx"), "gpsbabel": ("kml", "geojson", "gpx")}
OGR_DRIVERS = {"kml": "LIBKML", "kmz": "LIBKML", "geojson": "GeoJSON", "gpx": "GPX"}


def read_with_ogrinfo(document, format, line_string):
    """[(name or None, longitude, latitude)] from ogrinfo's listing."""
    layer = []
    if format == "gpx":
        layer = ["tracks" if line_string else "waypoints"]
    out = subprocess.run(["ogrinfo", "-ro", "-al" if not layer else "-q", document] + layer,
                         capture_output=True, text=True, check=True).stdout
    if not layer and f"using driver `{OGR_DRIVERS[format]}' successful" not in out:
        raise AssertionError(f"ogrinfo did not open {document} with its {OGR_DRIVERS[format]} driver:\n{out}")
    found, name = [], None
    for line in out.splitlines():
        line = line.strip()
        named = re.match(r"[Nn]ame \(String\) = (.*)$", line)
        if named:
            name = named.group(1)
        geometry = re.match(r"(POINT|LINESTRING|MULTILINESTRING)(?: Z)? \(+(.*?)\)+$", line)
        if geometry:
            for vertex in geometry.group(2).split(","):
                lon, lat = vertex.split()[:2]
                found.append((None if line_string else name, lon, lat))
    return found


def read_with_gpsbabel(document, format, line_string):
    # Points come in as waypoints; a line as a track, or from GeoJSON as a
    # route.
    kind = ["-w"] if not line_string else ["-r"] if format == "geojson" else ["-t"]
    out = subprocess.run(["gpsbabel"] + kind + ["-i", format, "-f", document, "-o", "unicsv", "-F", "-"],
                         capture_output=True, text=True, check=True).stdout
    rows = list(csv.DictReader(io.StringIO(out)))
    return [(None if line_string else row["Name"], row["Longitude"], row["Latitude"]) for row in rows]


def main():
    reader, dotsmith, tracesmith = sys.argv[1:4]
    if shutil.which(reader) is None:
        print(f"SKIPPED: readback_formats_{reader}: {reader} is not installed (tools/install-deps installs it)")
        return SKIPPED
    read = read_with_ogrinfo if reader == "ogrinfo" else read_with_gpsbabel
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for form in ("1", "3"):
            text, expected = make_list(form)
            source = os.path.join(work, f"form{form}.txt")
            with open(source, "w", newline="") as out:
                out.write(text)
            for program, name, line_string in ((dotsmith, "dotsmith", False), (tracesmith, "tracesmith", True)):
                label = f"{name} form {form}"
                kml = os.path.join(work, f"{name}{form}.kml")
                subprocess.run([program, "-q", "-f", form, "-o", kml, source], check=True)
                with open(kml, "rb") as file:
                    written = format_text.coordinates("kml", file.read())
                if [(lon, lat) for _, lon, lat in expected] != written:
                    failures.append(f"{label}: the KML holds {written}, the list gives {expected}")
                for format in READS[reader]:
                    document = os.path.join(work, f"{name}{form}-{format}{FORMATS[format]}")
                    subprocess.run([program, "-q", "-f", form, "-t", format, "-o", document, source], check=True)
                    found = read(document, format, line_string)
                    if len(found) != len(written):
                        failures.append(f"{label} {format}: {len(found)} points read back, {len(written)} "
                                        f"written: {found}")
                    for index, ((want_name, _, _), (lon, lat), (got_name, got_lon, got_lat)) in enumerate(
                            zip(expected, written, found), start=1):
                        if not (same_to_six(got_lon, lon) and same_to_six(got_lat, lat)):
                            failures.append(f"{label} {format} point {index}: read {got_lon},{got_lat}, "
                                            f"the KML has {lon},{lat}")
                        if not line_string and got_name != want_name:
                            failures.append(f"{label} {format} point {index}: named {got_name!r}, "
                                            f"expected {want_name!r}")
                    print(f"{label} {format}: {len(found)} points read back by {reader}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
