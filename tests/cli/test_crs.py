"""Lists in other coordinate reference systems, with heights, and lists read
in the wrong form: the documents' coordinates against PROJ's own cs2cs,
run here on the same values, for points across Bulgaria in each of the
usual systems and at the edges of their areas; the usage errors of a system
that cannot be used; a point that cannot be transformed, at its place; and
the warnings, which change neither the document nor the status."""

import os
import re
import select
import signal
import shutil
import subprocess
import threading
from fractions import Fraction

import formats
from support import CommandLineTestCase, plain_environment, program_path

CS2CS = shutil.which("cs2cs")
NO_PROJ = "this build has no coordinate systems (PROJ)"
_proj_built = None


def proj_built():
    """Whether the programs were built with PROJ: a build without it refuses
    every system with NO_PROJ."""
    global _proj_built
    if _proj_built is None:
        done = subprocess.run([program_path("dotsmith"), "-c", "EPSG:4258", "-o", "-", "-"], input=b"",
                              capture_output=True, env=plain_environment(), timeout=30)
        _proj_built = NO_PROJ.encode() not in done.stderr
    return _proj_built


def skip_without_proj(test):
    if not proj_built():
        test.skipTest("the programs are built without PROJ (WITH_PROJ=OFF)")

# The usual systems, with where their first and second values lie for the
# country, which shows the axis order the manual's table gives: EPSG:7801
# (BGS2005 / CCS2005) and EPSG:3035 (LAEA Europe) northing then easting, the
# UTM zones easting then northing, ETRS89 latitude then longitude.
SYSTEMS = [
    ("EPSG:7801", (4.5e6, 5.0e6), (2.0e5, 8.0e5)),
    ("EPSG:32634", (1.0e5, 1.2e6), (4.5e6, 5.0e6)),
    ("EPSG:32635", (1.0e5, 1.2e6), (4.5e6, 5.0e6)),
    ("EPSG:3035", (2.0e6, 2.6e6), (5.3e6, 5.9e6)),
    ("EPSG:4258", (41.0, 44.5), (22.0, 29.0)),
]

# WGS 84 points across the country, from the Danube to the Rhodopes and from
# the western border to the Black Sea, and at the edges: the corners of
# EPSG:7801's area of use and the meridian at 24 degrees east, where zone 34
# ends and zone 35 begins, with a point just either side.
ACROSS = [(lat, lon) for lat in (41.3, 41.9, 42.5, 43.1, 43.7, 44.15)
          for lon in (22.4, 23.5, 24.6, 25.7, 26.8, 27.9, 28.6)]
EDGES = [(41.24, 22.36), (41.24, 28.68), (44.23, 22.36), (44.23, 28.68),
         (42.0, 24.0), (43.5, 24.0), (42.7, 23.9999), (42.7, 24.0001)]
POINTS = ACROSS + EDGES

COORDINATES = re.compile(rb"<coordinates>([^<]*)</coordinates>")


def cs2cs(source, target, lines, decimals):
    """PROJ's own transformation of `lines` ("a b" each) from `source` to
    `target`, both in their authorities' axis order, as pairs of texts."""
    done = subprocess.run([CS2CS, "-d", str(decimals), source, target], input="".join(l + "\n" for l in lines),
                          capture_output=True, text=True, timeout=60, check=True)
    return [tuple(line.split()[:2]) for line in done.stdout.splitlines()]


def document_points(document):
    """The (latitude, longitude) texts of a document's coordinates, in order."""
    points = []
    for block in COORDINATES.findall(document):
        for tuple_text in block.split():
            lon, lat = tuple_text.decode().split(",")[:2]
            points.append((lat, lon))
    return points


def six_decimal_text(value):
    """`value` rounded to six decimals, a half away from zero."""
    units = abs(value) * 10**6
    whole = int(units)
    if units - whole >= Fraction(1, 2):
        whole += 1
    return "%s%d.%06d" % ("-" if value < 0 and whole else "", whole // 10**6, whole % 10**6)


class CoordinateSystems(CommandLineTestCase):
    def setUp(self):
        super().setUp()
        skip_without_proj(self)
        if CS2CS is None:
            self.skipTest("PROJ's cs2cs is not installed (proj-bin): nothing to compare the transformations with")

    def assertSameCoordinates(self, written, expected, context):
        """Each text written is cs2cs's value rounded to six decimals; where
        that value lies within 10^-9 degrees of a half-point, which the
        40-bit store of the list's values can move, either neighbour."""
        self.assertEqual(len(written), len(expected), context)
        for i, (texts, values) in enumerate(zip(written, expected)):
            for text, value in zip(texts, values):
                exact = Fraction(value)
                units = abs(exact) * 10**6
                near_half = abs(units - int(units) - Fraction(1, 2)) < Fraction(1, 1000)
                if near_half:
                    self.assertLessEqual(abs(Fraction(text) - exact), Fraction(5, 10**7) + Fraction(1, 10**9),
                                         "%s, point %d" % (context, i + 1))
                else:
                    self.assertEqual(text, six_decimal_text(exact), "%s, point %d: %s" % (context, i + 1, value))

    def grid_values(self, system):
        """The points in `system`, as cs2cs gives them: a tenth of a
        millimetre for a grid, 10^-9 degrees for a geographic system."""
        decimals = 9 if system == "EPSG:4258" else 4
        return cs2cs("EPSG:4326", system, ["%r %r" % p for p in POINTS], decimals)

    def test_points_across_the_country_in_each_system_as_cs2cs_gives_them(self):
        for system, first, second in SYSTEMS:
            with self.subTest(system=system):
                values = self.grid_values(system)
                for a, b in values:
                    self.assertTrue(first[0] < float(a) < first[1] and second[0] < float(b) < second[1],
                                    "%s: %s %s" % (system, a, b))
                lines = ["%d %s %s" % (i + 1, x, y) for i, (x, y) in enumerate(values)]
                self.write_file("points.txt", "\n".join(lines) + "\n")
                expected = cs2cs(system, "EPSG:4326", ["%s %s" % v for v in values], 12)
                for program in ("dotsmith", "tracesmith"):
                    done = self.run_program(program, "-q", "-c", system, "-o", "-", "points.txt")
                    self.assertRan(done, 0)
                    self.assertSameCoordinates(document_points(done.stdout), expected, "%s %s" % (program, system))

                # The other order with --swap-axes: the same document.
                swapped = ["%d %s %s" % (i + 1, y, x) for i, (x, y) in enumerate(values)]
                self.write_file("swapped.txt", "\n".join(swapped) + "\n")
                plain = self.run_program("dotsmith", "-q", "--crs=" + system, "-o", "-", "points.txt")
                other = self.run_program("dotsmith", "-q", "--crs=" + system, "--swap-axes", "-o", "-",
                                         "swapped.txt")
                self.assertRan(other, 0)
                self.assertEqual(other.stdout, plain.stdout)

    def test_a_long_list_goes_in_batches_and_keeps_its_order(self):
        # Over two batches of 512 and a part, with heights (-z), CR LF ends
        # and a record that goes on on the next line.
        wgs = [(41.3 + (i % 97) * 0.03, 22.4 + (i % 89) * 0.07) for i in range(1300)]
        values = cs2cs("EPSG:4326", "EPSG:7801", ["%r %r" % p for p in wgs], 3)
        lines = []
        for i, (x, y) in enumerate(values):
            height = "%+.3f" % ((i - 650) * 1.5)
            lines.append("%d %s\n %s %s" % (i, x, y, height) if i == 700 else "%d %s %s %s" % (i, x, y, height))
        self.write_file("long.txt", "\r\n".join(lines) + "\r\n")
        expected = cs2cs("EPSG:7801", "EPSG:4326", ["%s %s" % v for v in values], 12)
        done = self.run_program("dotsmith", "-z", "-c", "EPSG:7801", "-o", "-", "long.txt")
        self.assertRan(done, 0)
        self.assertSameCoordinates(document_points(done.stdout), expected, "1300 points")
        self.assertEqual(re.findall(rb"<name>([^<]*)</name>", done.stdout)[-1300:],
                         [str(i).encode() for i in range(1300)])

    def test_geographic_systems_take_every_form(self):
        # ETRS89 latitude and longitude in degrees, in degrees and minutes,
        # and in degrees, minutes and seconds, minus signs included.
        cases = [
            ("1", "1 42.6975 23.3241\n2 -41.5 -0.25\n", [("42.6975", "23.3241"), ("-41.5", "-0.25")]),
            ("2", "1 42 41.85 23 19.446\n2 -41 30 -0 15\n", [("42.6975", "23.3241"), ("-41.5", "-0.25")]),
            ("3", "1 42 41 51 23 19 26.76\n2 -41 30 0 -0 15 0\n", [("42.6975", "23.3241"), ("-41.5", "-0.25")]),
        ]
        for form, text, degrees in cases:
            with self.subTest(form=form):
                self.write_file("points.txt", text)
                expected = cs2cs("EPSG:4258", "EPSG:4326", ["%s %s" % d for d in degrees], 12)
                done = self.run_program("dotsmith", "-q", "-f", form, "-c", "EPSG:4258", "-o", "-", "points.txt")
                self.assertRan(done, 0)
                self.assertSameCoordinates(document_points(done.stdout), expected, "form " + form)

    def test_a_proj_string_and_wkt_name_a_system_as_well(self):
        values = cs2cs("EPSG:4326", "EPSG:32635", ["42.5 25.5", "43.1 27.9"], 3)
        self.write_file("points.txt", "".join("%d %s %s\n" % (i, x, y) for i, (x, y) in enumerate(values)))
        by_code = self.run_program("dotsmith", "-c", "EPSG:32635", "-o", "-", "points.txt")
        self.assertRan(by_code, 0)
        wkt = subprocess.run(["projinfo", "-o", "WKT2:2019", "--single-line", "-q", "EPSG:32635"],
                             capture_output=True, text=True, check=True).stdout.strip()
        for definition in ("+proj=utm +zone=35 +datum=WGS84", wkt):
            with self.subTest(definition=definition[:30]):
                done = self.run_program("dotsmith", "-c", definition, "-o", "-", "points.txt")
                self.assertRan(done, 0)
                self.assertEqual(document_points(done.stdout), document_points(by_code.stdout))


class DefaultSystem(CommandLineTestCase):
    def test_wgs84_named_is_the_default_byte_for_byte(self):
        skip_without_proj(self)
        # Out of range values too: they are read as they are, and warned of
        # the same way.
        self.write_file("points.txt", b"1 42.698533 23.320139\r\n2 -33.5 151.25\n3 123.4 23.5\n")
        for program in ("dotsmith", "tracesmith"):
            plain = self.run_program(program, "-o", "-", "points.txt")
            for system in ("EPSG:4326", "epsg:4326"):
                with self.subTest(program=program, system=system):
                    named = self.run_program(program, "-c", system, "-o", "-", "points.txt")
                    self.assertRan(named, plain.returncode, plain.stderr, plain.stdout)


    def test_the_default_reads_longitude_first_with_swap_axes_and_a_height_with_z(self):
        # No system named, no PROJ needed: the values only change places,
        # and a height after them is read and leaves the coordinates alone.
        self.write_file("latlon.txt", b"1 42.698533 23.320139\n2 -33.8675 151.2070833\n")
        self.write_file("lonlat.txt", b"1 23.320139 42.698533\n2 151.2070833 -33.8675\n")
        self.write_file("heights.txt", b"1 42.698533 23.320139 550.25\n2 -33.8675 151.2070833 -3\n")
        for program in ("dotsmith", "tracesmith"):
            with self.subTest(program=program):
                plain = self.run_program(program, "-o", "-", "latlon.txt")
                swapped = self.run_program(program, "--swap-axes", "-o", "-", "lonlat.txt")
                self.assertRan(swapped, 0, b"", plain.stdout)
                heights = self.run_program(program, "-z", "-o", "-", "heights.txt")
                self.assertRan(heights, 0)
                self.assertEqual(document_points(heights.stdout), document_points(plain.stdout))


class HeightsInDocuments(CommandLineTestCase):
    def test_heights_read_with_z_reach_each_document_valid_by_its_schema(self):
        folder = formats.schema_folder()
        if folder is None:
            self.skipTest("the published schemas are not here: set SCHEMA_DIR to the folder of kml21.xsd, ogckml22.xsd and gpx11.xsd")
        # Signs and decimals, whole metres and a millimetre; in degrees and,
        # where PROJ is built, in the Bulgarian grid, heights unchanged.
        cases = [([], "1 42.698533 23.320139 550.25\n2 -33.8675 151.2070833 -3.5\n3 42.5 23.25 0.001\n")]
        if proj_built():
            cases.append((["-c", "EPSG:7801"],
                          "1 4730000 320000 550.25\n2 4700000 500000 -3.5\n3 4650000 400000 0.001\n"))
        heights = ["550.250000", "-3.500000", "0.001000"]
        for options, text in cases:
            self.write_file("points.txt", text)
            for program, schema in (("dotsmith", "kml21"), ("tracesmith", "kml22")):
                with self.subTest(options=options, program=program):
                    done = self.run_program(program, "-q", "-z", *options, "points.txt")
                    self.assertRan(done, 0)
                    self.assertEqual(formats.schema_problems(self.path("points.kml"), schema), "")
                    document = self.read_file("points.kml")
                    triples = re.findall(rb"(-?\d+\.\d{6}),(-?\d+\.\d{6}),(-?\d+\.\d{6})", document)
                    self.assertEqual([h.decode() for _, _, h in triples], heights)
                    self.assertIn(b"<altitudeMode>absolute</altitudeMode>", document)
                    # The same points without -z: the same longitudes and
                    # latitudes.
                    plain = "".join(" ".join(line.split()[:3]) + "\n" for line in text.splitlines())
                    self.write_file("plain.txt", plain)
                    self.assertRan(self.run_program(program, "-q", *options, "plain.txt"), 0)
                    self.assertEqual(document_points(self.read_file("plain.kml")), document_points(document))


def error_line(program, place, what, code, location):
    """The error line, its place first as a compiler writes it."""
    return "%s: %s: %s (runtime error %d at %s)\n" % (place, program, what, code, location)


class Failures(CommandLineTestCase):
    def usage_lines(self, program, what):
        return ("%s: %s\nUsage: %s [OPTION]... LIST...\nTry '%s --help' for more information.\n"
                % (program, what, program, program))

    def test_a_build_without_proj_refuses_every_system_and_says_so(self):
        if proj_built():
            self.skipTest("the programs are built with PROJ: nothing is refused for want of it")
        self.write_file("points.txt", b"1 42.5 23.25\n")
        for system in ("EPSG:7801", "EPSG:4326"):
            done = self.run_program("dotsmith", "-c", system, "points.txt")
            self.assertRan(done, 64, self.usage_lines(
                "dotsmith", "cannot use the coordinate system '%s': %s" % (system, NO_PROJ)), b"")
            self.assertEqual(self.names(), ["points.txt"])

    def test_a_system_that_cannot_be_used_is_a_usage_error_before_anything_is_opened(self):
        skip_without_proj(self)
        self.write_file("points.txt", b"1 4730000 320000\n")
        cases = [
            (["-c", "EPSG:99999"], "cannot use the coordinate system 'EPSG:99999': crs not found"),
            (["--crs=no such system"],
             "cannot use the coordinate system 'no such system': unrecognized format / unknown name"),
            (["-c", "EPSG:4978"], "cannot use the coordinate system 'EPSG:4978': neither a geographic nor a "
                                  "projected system: its points are not two values of a map"),
            (["-f", "2", "-c", "EPSG:7801"],
             "forms 2 and 3 are angles in degrees, and the values of 'EPSG:7801' are not: use -f 1"),
            (["-c", "EPSG:32635", "-f3"],
             "forms 2 and 3 are angles in degrees, and the values of 'EPSG:32635' are not: use -f 1"),
        ]
        for arguments, what in cases:
            with self.subTest(arguments=arguments):
                # A list that is not there is not even looked for.
                done = self.run_program("dotsmith", *arguments, "points.txt", "missing.txt")
                self.assertRan(done, 64, self.usage_lines("dotsmith", what), b"")
                self.assertEqual(self.names(), ["points.txt"])

    def test_a_point_that_cannot_be_transformed_stops_the_run_at_its_place(self):
        skip_without_proj(self)
        if CS2CS is None:
            self.skipTest("PROJ's cs2cs is not installed (proj-bin): no grid values to write")
        good = cs2cs("EPSG:4326", "EPSG:3035", ["42.5 25.5"], 3)[0]
        outside = "1e7 1e8"  # beyond the whole of LAEA Europe's disc
        what = "the point cannot be transformed from EPSG:3035 to WGS 84: Point outside of projection domain"
        many = "".join("%d %s %s\n" % (i, good[0], good[1]) for i in range(600))
        cases = [
            ("1 %s %s\n\n  2 %s\n" % (good[0], good[1], outside), "3:3", 207, "0001:0015", what),
            # In the second batch: its place is still its own.
            (many + "600 %s\n" % outside, "601:1", 207, "0001:0015", what),
            # The earlier of two failures is the one reported, whichever kind.
            ("1 %s\n2 %s %s\n3 4x 5\n" % (outside, good[0], good[1]), "1:1", 207, "0001:0015", what),
            ("1 %s %s\n2 4x 5\n3 %s\n" % (good[0], good[1], outside), "2:3", 106, "0001:0011",
             '"4x" is not a number'),
        ]
        for text, place, code, location, message in cases:
            with self.subTest(place=place, code=code):
                self.write_file("points.txt", text)
                done = self.run_program("dotsmith", "-c", "EPSG:3035", "points.txt")
                self.assertRan(done, code, error_line("dotsmith", "points.txt:" + place, message, code, location))
                self.assertEqual(self.names(), ["points.txt"], "no document")

    def test_a_list_that_ends_inside_a_height_names_the_records_place(self):
        cases = [
            (["-z"], b"1 42.5 23.25 550.5\n2 42.5 23.25\n", "2:1"),
            (["-z", "-f", "2"], b"1 42 30 23 15 -3\n  2 42 30 23 15", "2:3"),
        ]
        if proj_built():
            cases.append((["-z", "-c", "EPSG:7801"], b"1 4730000 320000 12.5\n2 4730000 320000\n", "2:1"))
        for arguments, text, place in cases:
            with self.subTest(arguments=arguments):
                self.write_file("points.txt", text)
                done = self.run_program("dotsmith", *arguments, "points.txt")
                self.assertRan(done, 106, error_line("dotsmith", "points.txt:" + place,
                                                     "the list ends inside a record", 106, "0001:0014"))
        # A height that is no number is a bad token like any other; a decimal
        # comma in the first record is what delimited text reads.
        self.write_file("points.txt", b"1 42.5 23.25 12,5\n")
        done = self.run_program("dotsmith", "-z", "points.txt")
        self.assertRan(done, 106, error_line("dotsmith", "points.txt:1:14", '"12,5" is not a number; if the list is '
                                             "delimited text, try --from=csv", 106, "0001:0011"))


class Warnings(CommandLineTestCase):
    def test_a_point_outside_the_systems_area_of_use_is_warned_of_with_its_place(self):
        skip_without_proj(self)
        if CS2CS is None:
            self.skipTest("PROJ's cs2cs is not installed (proj-bin): no grid values to write")
        # Sofia, then Paris, in the Bulgarian grid.
        values = cs2cs("EPSG:4326", "EPSG:7801", ["42.6977 23.3219", "48.8566 2.3522"], 3)
        self.write_file("points.txt", "".join("%d %s %s\n" % (i, x, y) for i, (x, y) in enumerate(values)))
        done = self.run_program("dotsmith", "-c", "EPSG:7801", "points.txt")
        lat, lon = document_points(self.read_file("points.kml"))[1]
        self.assertRan(done, 0, "points.txt:2: dotsmith: latitude %s, longitude %s lies outside the area of use "
                                "of EPSG:7801 (Bulgaria - onshore)\n" % (lat, lon))
        quiet = self.run_program("dotsmith", "-q", "-c", "EPSG:7801", "-o", "-", "points.txt")
        self.assertRan(quiet, 0, b"", self.read_file("points.kml"))

    def test_a_list_that_looks_written_in_another_form_is_warned_of_once(self):
        form2 = b"1 42 41.912 23 19.2083\n2 42 41.9 23 19.2\n"
        cases = [
            # (options, list, warning or None)
            ([], form2, "points.txt:1: 5 numbers on the line, as form 2 writes them: is it -f 2?"),
            (["-f", "3"], b"\n\n" + form2, "points.txt:3: 5 numbers on the line, as form 2 writes them: is it -f 2?"),
            (["-f", "2"], b"1 42.5 23.25\r\n2 42.5 23.25\r\n3 42.5 23.25\r\n4 42.5 23.25\r\n",
             "points.txt:1: 3 numbers on the line, as form 1 writes them: is it -f 1?"),
            ([], b"1 42.5 23.25 550.5\n2 42.5 23.25 -3\n",
             "points.txt:1: 4 numbers on the line, as form 1 writes them with heights: is it -f 1 -z?"),
            (["-z"], b"1 42.5 23.25\n2 42.5 23.25\n3 42.5 23.25\n",
             "points.txt:1: 3 numbers on the line, as form 1 writes them without heights: is it -f 1 without -z?"),
            (["-z", "-f", "1"], b"1 42 30 23 15 550\n2 42 30 23 15 550\n",
             "points.txt:1: 6 numbers on the line, as form 2 writes them: is it -f 2?"),
            # Nothing to say: the form's own count, counts that differ from
            # line to line (records over two lines), counts no form writes.
            ([], b"1 42.5 23.25\n2 42.5 23.25\n", None),
            (["-z", "-f", "2"], b"1 42 30 23 15 550\n", None),
            (["-f", "3"], b"1 42 41 54.72\n23 19 12.5\n2 42 41 54.72\n23 19 12.5\n", None),
            ([], b"1 42.5\n23.25\n", None),
            (["-f", "2"], b"1 42 41.912 23 19.2083\n2 42 41.9 23 19.2 5 6 7 8\n", None),
        ]
        for options, text, warning in cases:
            with self.subTest(options=options, list=text[:30]):
                self.write_file("points.txt", text)
                done = self.run_program("dotsmith", *options, "-o", "-", "points.txt")
                # The place first, then the program, as on an error line.
                expected = [warning.replace(": ", ": dotsmith: ", 1)] if warning else []
                self.assertEqual(done.stderr.decode().splitlines()[:1], expected)
                self.assertEqual(done.stderr.decode().count("numbers on the line"), 1 if warning else 0)
                # The document and the status as without the warning.
                quiet = self.run_program("dotsmith", "-q", *options, "-o", "-", "points.txt")
                self.assertEqual((done.returncode, done.stdout), (quiet.returncode, quiet.stdout))
                self.assertEqual(quiet.stderr.decode().count("numbers on the line"), 0)


# A geographic system in radians: one radian is some 57 degrees, so a value
# of 1E37, which the list holds, gives a latitude too large to hold.
RADIANS_WKT = ('GEOGCRS["WGS 84 in radians",\n  DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,'
               '298.257223563]],\n  CS[ellipsoidal,2],AXIS["latitude",north,ANGLEUNIT["radian",1]],\n  '
               'AXIS["longitude",east,ANGLEUNIT["radian",1]]]')


def grid_wkt(usage):
    """A UTM zone 35N grid in WKT, its usage (scope, area, box) as given."""
    return ('PROJCRS["zone 35",BASEGEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,'
            '298.257223563]]],CONVERSION["UTM zone 35N",METHOD["Transverse Mercator",ID["EPSG",9807]],'
            'PARAMETER["Latitude of natural origin",0],PARAMETER["Longitude of natural origin",27],'
            'PARAMETER["Scale factor at natural origin",0.9996],PARAMETER["False easting",500000],'
            'PARAMETER["False northing",0]],CS[Cartesian,2],AXIS["easting",east,LENGTHUNIT["metre",1]],'
            'AXIS["northing",north,LENGTHUNIT["metre",1]]%s]' % usage)


class SystemsAtTheirEdges(CommandLineTestCase):
    """What the messages say of a system and its points: each named on one
    line, the failure at its own record, the area's bounds by the ranges'
    rule, and the usage errors of what is no system of two values."""

    def setUp(self):
        super().setUp()
        skip_without_proj(self)
        if CS2CS is None:
            self.skipTest("PROJ's cs2cs is not installed (proj-bin): no grid values to write")

    def usage_lines(self, what):
        return ("dotsmith: %s\nUsage: dotsmith [OPTION]... LIST...\nTry 'dotsmith --help' for more information.\n"
                % what)

    def test_what_is_no_system_of_two_values_is_a_usage_error_that_says_why(self):
        self.write_file("points.txt", b"1 42.5 23.25\n")
        empty = self.path("no-proj-data")
        os.mkdir(empty)
        operation = "%s is an operation on coordinates, not a coordinate system"
        cases = [
            ("+proj=noop", {}, operation % "+proj=noop"),
            ("+proj=affine +xoff=10", {}, operation % "+proj=affine"),
            ("proj=helmert +x=1", {}, operation % "+proj=helmert"),
            ("+proj=geogoffset +dlat=1", {}, operation % "+proj=geogoffset"),
            ("+proj=pipeline +step +inv +proj=utm +zone=35", {},
             "a PROJ pipeline is an operation on coordinates, not a coordinate system"),
            # A grid that is not there, and PROJ's data that is not there:
            # what is missing, and which package brings it.
            ("+proj=longlat +ellps=GRS80 +nadgrids=nosuch.gsb", {},
             "its transformation to WGS 84 needs the grid file nosuch.gsb, which is not installed (the network is "
             "off): PROJ's grids come in Debian's proj-data; any other goes in PROJ's data folder, "),
            ("EPSG:7801", {"PROJ_DATA": empty, "PROJ_LIB": empty},
             "PROJ's data (proj.db) is not found: it comes in Debian's proj-data, or set PROJ_DATA to the folder "
             "that holds it"),
        ]
        for system, environment, why in cases:
            with self.subTest(system=system):
                done = self.run_program("dotsmith", "-c", system, "points.txt",
                                        env=plain_environment(**environment))
                self.assertEqual(done.returncode, 64)
                first = done.stderr.decode().splitlines()[0]
                self.assertTrue(first.startswith("dotsmith: cannot use the coordinate system '%s': %s" % (system, why)),
                                first)
                self.assertEqual(self.names(), ["no-proj-data", "points.txt"])
        # Map projections named by a PROJ string are systems, also those
        # PROJ knows by no other name.
        for system in ("+proj=robin +datum=WGS84", "+proj=eqc +datum=WGS84", "+proj=lcc +lat_1=42 +lat_2=43"):
            with self.subTest(system=system):
                self.write_file("grid.txt", b"1 1000 2000\n")
                self.assertRan(self.run_program("dotsmith", "-q", "-c", system, "-o", "-", "grid.txt"), 0)

    def test_forms_2_and_3_need_degrees_not_grads(self):
        # NTF (Paris) is geographic, its angles in grads.
        self.write_file("points.txt", b"1 47 30 2 15\n")
        for form in ("2", "3"):
            with self.subTest(form=form):
                done = self.run_program("dotsmith", "-f", form, "-c", "EPSG:4807", "points.txt")
                self.assertRan(done, 64, self.usage_lines(
                    "forms 2 and 3 are angles in degrees, and the values of 'EPSG:4807' are not: use -f 1"))
        # Form 1 reads them in grads: 50 grads north is 45 degrees.
        self.write_file("grads.txt", b"1 50 2.5\n")
        done = self.run_program("dotsmith", "-q", "-c", "EPSG:4807", "-o", "-", "grads.txt")
        self.assertRan(done, 0)
        lat, lon = document_points(done.stdout)[0]
        self.assertAlmostEqual(float(lat), 45.0, delta=0.01)
        self.assertAlmostEqual(float(lon), 2.337229 + 2.25, delta=0.01)

    def test_a_compound_system_is_its_horizontal_part(self):
        values = cs2cs("EPSG:4326", "EPSG:32635", ["42.5 25.5", "43.1 27.9"], 3)
        self.write_file("points.txt", "".join("%d %s %s 120.5\n" % (i, x, y) for i, (x, y) in enumerate(values)))
        plain = self.run_program("dotsmith", "-z", "-c", "EPSG:32635", "-o", "-", "points.txt")
        self.assertRan(plain, 0)
        compound = self.run_program("dotsmith", "-z", "-c", "EPSG:32635+3855", "-o", "-", "points.txt")
        self.assertRan(compound, 0, b"", plain.stdout)

    def test_a_result_too_large_to_hold_is_its_records_failure_with_the_value(self):
        self.write_file("points.txt", b"1 0.5 0.25\n\n2  1E37\n   0.1\n3 0.5 0.25\n")
        done = self.run_program("dotsmith", "-c", RADIANS_WKT, "-o", "-", "points.txt")
        self.assertRan(done, 205, error_line(
            "dotsmith", "points.txt:3:1", "the point cannot be transformed from WGS 84 in radians to WGS 84: it gives "
            "5.729578e+38, too large to hold (1.7E38 and beyond)", 205, "0001:0015"))

    def test_a_failure_names_a_wkt_system_by_its_name_on_one_line(self):
        outside = "1e7 1e8"
        wkt = subprocess.run(["projinfo", "-o", "WKT2:2019", "-q", "EPSG:3035"], capture_output=True, text=True,
                             check=True).stdout.strip()
        self.assertIn("\n", wkt)
        self.write_file("points.txt", "1 %s\n" % outside)
        done = self.run_program("dotsmith", "-c", wkt, "points.txt")
        self.assertRan(done, 207, error_line(
            "dotsmith", "points.txt:1:1", "the point cannot be transformed from ETRS89-extended / LAEA Europe to WGS "
            "84: Point outside of projection domain", 207, "0001:0015"))

    def test_the_reason_with_swap_axes_is_that_of_the_point_as_read(self):
        # LAEA Europe, northing first: 16 000 km north of its origin is past
        # its disc, while the other order is a point in the Pacific.
        self.write_file("points.txt", b"1 4321000 16000000\n")
        done = self.run_program("dotsmith", "--swap-axes", "-c", "EPSG:3035", "points.txt")
        self.assertRan(done, 207, error_line(
            "dotsmith", "points.txt:1:1", "the point cannot be transformed from EPSG:3035 to WGS 84: Point outside of "
            "projection domain", 207, "0001:0015"))
        self.assertRan(self.run_program("dotsmith", "-q", "-c", "EPSG:3035", "-o", "-", "points.txt"), 0)

    def test_area_warnings_name_their_own_line_and_the_system_on_one_line(self):
        paris = cs2cs("EPSG:4326", "EPSG:32635", ["48.8566 2.3522"], 3)[0]
        plovdiv = cs2cs("EPSG:4326", "EPSG:32635", ["42.5 25.5"], 3)[0]
        text = "1 %s %s\n2\n %s %s\n3 %s %s\n" % (plovdiv + paris + plovdiv)
        self.write_file("points.txt", text)
        area = "(Between 24°E and 30°E, northern hemisphere between equator...)"
        wkt = subprocess.run(["projinfo", "-o", "WKT2:2019", "-q", "EPSG:32635"], capture_output=True, text=True,
                             check=True).stdout.strip()
        cases = [
            # The record of line 2, in a batch whose last record is on line 4.
            ("EPSG:32635", "EPSG:32635 " + area),
            ("WGS 84 / UTM zone 35N", "WGS 84 / UTM zone 35N " + area),
            # A box with no name: no "()"; a name with no box: no point lies
            # outside it.
            (grid_wkt(',USAGE[SCOPE["test"],BBOX[0,24,84,30]]'), "zone 35"),
            (grid_wkt(',USAGE[SCOPE["test"],AREA["Bulgaria - onshore."]]'), None),
        ]
        for system, named in cases:
            with self.subTest(system=system[:40]):
                definition = wkt if system == "WGS 84 / UTM zone 35N" else system
                done = self.run_program("dotsmith", "-c", definition, "points.txt")
                lat, lon = document_points(self.read_file("points.kml"))[1]
                expected = ("points.txt:2: dotsmith: latitude %s, longitude %s lies outside the area of use of %s\n"
                            % (lat, lon, named)) if named else ""
                self.assertRan(done, 0, expected)

    def test_the_180th_meridian_is_inside_an_area_that_ends_there(self):
        # UTM zone 60N ends at 180 degrees east, where PROJ gives -180 for a
        # point just past it. On the meridian: no warning; half a millimetre
        # past it (some 5E-9 degrees), the longitude with the decimals that
        # show it outside.
        on = cs2cs("EPSG:4326", "EPSG:32660", ["10 180"], 6)[0]
        self.write_file("points.txt", "1 %s %s\n2 %.6f %s\n" % (on[0], on[1], float(on[0]) + 0.0005, on[1]))
        done = self.run_program("dotsmith", "-c", "EPSG:32660", "-o", "-", "points.txt")
        self.assertEqual(done.returncode, 0)
        warnings = done.stderr.decode().splitlines()
        self.assertEqual(len(warnings), 1, warnings)
        self.assertRegex(warnings[0], r"^points\.txt:2: dotsmith: latitude 10\.000000, longitude -179\.99999999\d+ lies "
                                      r"outside the area of use of EPSG:32660 \(Between 174°E and 180°E, northern "
                                      r"hemisphere between\.\.\.\)$")

    def test_a_stalled_list_on_a_pipe_has_its_points_so_far_transformed_and_warned_of(self):
        # Two records, the second outside Bulgaria, and then the writer
        # stalls: the warning comes while the list is still open, not at the
        # batch's end.
        sofia, paris = cs2cs("EPSG:4326", "EPSG:7801", ["42.6977 23.3219", "48.8566 2.3522"], 3)
        program = subprocess.Popen([program_path("dotsmith"), "-c", "EPSG:7801", "-o", "out.kml", "-"],
                                   cwd=self.workdir, stdin=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=plain_environment())
        try:
            program.stdin.write(("1 %s %s\n2 %s %s\n" % (sofia + paris)).encode())
            program.stdin.flush()
            ready, _, _ = select.select([program.stderr], [], [], 60)
            self.assertTrue(ready, "no warning while the list waits")
            line = program.stderr.readline().decode()
            self.assertRegex(line, r"^\(standard input\):2: dotsmith: latitude 48\.8\d+, longitude 2\.35\d+ lies "
                                   r"outside the area of use of EPSG:7801 \(Bulgaria - onshore\)\n$")
            program.stdin.write(("3 %s %s\n" % sofia).encode())
            program.stdin.close()
            self.assertEqual(program.wait(timeout=60), 0)
            self.assertEqual(program.stderr.read(), b"")
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            program.stderr.close()
        self.assertEqual(len(document_points(self.read_file("out.kml"))), 3)


def grid_list(count, low, high, bad=None, bad_at=None):
    """`count` records of values drawn (a fixed seed) between `low` and
    `high` (first and second value, to the millimetre); the record
    `bad_at` (from 1) holds `bad` instead."""
    import random
    rng = random.Random(20270102)
    lines = []
    for i in range(1, count + 1):
        if i == bad_at:
            lines.append("%d %s\n" % (i, bad))
            continue
        first = rng.randint(int(low[0] * 1000), int(high[0] * 1000))
        second = rng.randint(int(low[1] * 1000), int(high[1] * 1000))
        lines.append("%d %d.%03d %d.%03d\n" % (i, first // 1000, first % 1000, second // 1000, second % 1000))
    return "".join(lines).encode()


def on_one_processor():
    """For a child that may use only the first of the processors this
    process may use."""
    first = min(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {first})


class ManyProcessors(CommandLineTestCase):
    """A long list's points are transformed on several threads: the same
    bytes, warnings and failures as on one processor."""

    COUNT = 60000  # past the points after which the threads start

    def setUp(self):
        super().setUp()
        skip_without_proj(self)
        if len(os.sched_getaffinity(0)) < 2:
            self.skipTest("this process may use one processor only: there is nothing to compare one with")

    def run_both(self, *arguments):
        one = subprocess.run([program_path("dotsmith")] + list(arguments), cwd=self.workdir,
                             capture_output=True, env=plain_environment(), preexec_fn=on_one_processor,
                             timeout=120)
        many = self.run_program("dotsmith", *arguments)
        return one, many

    def test_the_document_and_the_failures_are_the_same_on_one_processor_and_many(self):
        laea = ((2.0e6, 5.3e6), (2.6e6, 5.9e6))
        cases = [
            # (name, system, list, code): every point, and some outside the
            # area (Greece and Romania lie in the box too).
            ("all", "EPSG:3035", grid_list(self.COUNT, *laea), 0),
            ("swapped", "EPSG:3035", grid_list(self.COUNT, laea[0][::-1], laea[1][::-1]), 0),
            # A point PROJ cannot transform, deep in the list: the run stops
            # at its record, nothing after it written.
            ("not transformed", "EPSG:3035", grid_list(self.COUNT, *laea, bad="1e7 1e8", bad_at=45001), 207),
            ("too large", RADIANS_WKT, grid_list(self.COUNT, (0.7, 0.4), (0.75, 0.5), bad="1E37 0.1", bad_at=45001),
             205),
            # A delimited list's rows, their names and cells kept with them.
            ("delimited", "EPSG:3035", b"".join(b"%s,%s,%s,cell %s\n" % tuple(line.split() + line.split()[:1])
                                                for line in grid_list(self.COUNT, *laea, bad="1e7 1e8",
                                                                      bad_at=45001).splitlines()), 207),
        ]
        for name, system, text, code in cases:
            with self.subTest(case=name):
                list_name = "points.csv" if name == "delimited" else "points.txt"
                self.write_file(list_name, text)
                extra = ["--swap-axes"] if name == "swapped" else []
                one, many = self.run_both("-c", system, *extra, "-o", "-", list_name)
                self.assertEqual(one.returncode, code, one.stderr[-300:])
                self.assertEqual((many.returncode, many.stderr), (one.returncode, one.stderr))
                self.assertEqual(many.stdout, one.stdout)
                names = [int(n) for n in re.findall(rb"<name>(\d+)</name>", one.stdout)]
                if code == 0:
                    self.assertEqual(names, list(range(1, self.COUNT + 1)))
                    self.assertIn(b"</kml>", one.stdout)
                else:
                    self.assertIn(b"%s:45001:1: dotsmith: the point cannot be transformed" % list_name.encode(),
                                  one.stderr)
                    self.assertEqual(names, list(range(1, len(names) + 1)))
                    self.assertLessEqual(len(names), 45000)
                    self.assertGreater(len(names), 40000)
                    self.assertEqual(len(one.stdout) % 128, 0, "whole blocks only")

    def test_a_stop_among_the_threads_leaves_whole_blocks_of_the_list_in_order(self):
        laea = ((2.0e6, 5.3e6), (2.6e6, 5.9e6))
        records = grid_list(self.COUNT, *laea)
        self.write_file("whole.txt", records)
        whole = self.run_program("dotsmith", "-q", "-c", "EPSG:3035", "-o", "-", "whole.txt")
        self.assertRan(whole, 0)
        os.mkfifo(self.path("big.txt"))
        program = subprocess.Popen([program_path("dotsmith"), "-q", "-c", "EPSG:3035", "-o", "-", "big.txt"],
                                   cwd=self.workdir, env=plain_environment(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        def write_the_list():
            with open(self.path("big.txt"), "wb") as fifo:
                try:
                    fifo.write(records)
                except BrokenPipeError:
                    pass
        writer = threading.Thread(target=write_the_list)
        writer.start()
        self.addCleanup(writer.join)
        # Some 30 000 points written, past the point where the threads start.
        first = b""
        while first.count(b"</Placemark>") < self.COUNT // 2:
            more = program.stdout.read(65536)
            self.assertTrue(more, "the document ended early")
            first += more
        program.send_signal(signal.SIGINT)
        stdout, stderr = program.communicate(timeout=60)
        stdout = first + stdout
        self.assertEqual((program.returncode, stderr), (255, b""))
        self.assertEqual(len(stdout) % 128, 0, "whole blocks only")
        self.assertTrue(whole.stdout.startswith(stdout))
