"""What the tests of the document formats share: where the published
schemas and the GeoJSON checker are, and the coordinates read from each
format's text."""

import os
import re
import shutil
import subprocess

# The published schemas: where SCHEMA_DIR names them (.ci/run does), else in
# shared/schemas beside the clone or beside the folder of the work trees.
SCHEMA_FILES = {"kml21": "kml21.xsd", "kml22": "ogckml22.xsd", "gpx11": "gpx11.xsd"}


def schema_folder():
    source = os.environ.get("PROJECT_SOURCE_DIR", "")
    places = [os.environ.get("SCHEMA_DIR", "")] + [os.path.join(source, relative)
                                                   for relative in ("../shared/schemas", "../../shared/schemas")]
    for place in places:
        folder = os.path.normpath(place) if place else ""
        if folder and all(os.path.isfile(os.path.join(folder, name)) for name in SCHEMA_FILES.values()):
            return folder
    return None


def schema_problems(path, schema):
    """xmllint's complaints about the document at `path`, empty when valid."""
    folder = schema_folder()
    done = subprocess.run(["xmllint", "--noout", "--schema", os.path.join(folder, SCHEMA_FILES[schema]), path],
                          capture_output=True, text=True)
    return "" if done.returncode == 0 else done.stderr


# The checker from the npm registry that tools/install-deps puts in tools/.
CHECKER_MODULE = os.path.join(os.environ.get("PROJECT_SOURCE_DIR", ""), "tools", "geojson-check", "node_modules",
                              "@placemarkio", "check-geojson")
CHECK_SCRIPT = r"""
const { check } = require(process.argv[1]);
const text = require("fs").readFileSync(0, "utf8");
try { check(text); } catch (e) { console.log(JSON.stringify(e.issues || e.message)); process.exit(1); }
"""


def geojson_checker_missing():
    """Why the checker cannot run here, or None."""
    if shutil.which("node") is None:
        return "node is not installed (package nodejs; tools/install-deps installs it as root)"
    if not os.path.isdir(CHECKER_MODULE):
        return "the GeoJSON checker is not installed in tools/geojson-check (tools/install-deps installs it)"
    return None


def geojson_problems(document):
    done = subprocess.run(["node", "-e", CHECK_SCRIPT, CHECKER_MODULE], input=document, capture_output=True)
    return "" if done.returncode == 0 else (done.stdout + done.stderr).decode("utf-8", "replace")


NUMBER = r"(-?\d+\.\d{6})"


def coordinates(format, document):
    """The (longitude, latitude) texts of every point or vertex, in order, as
    the document writes them."""
    text = document.decode("utf-8")
    if format == "kml":
        return re.findall(NUMBER + "," + NUMBER, text)
    if format == "gpx":
        return [(lon, lat) for lat, lon in re.findall(r'lat="' + NUMBER + '" lon="' + NUMBER + '"', text)]
    return re.findall(r"\[" + NUMBER + "," + NUMBER, text)
