"""The numbers and styles of the documents as each format's rules and its
readers take them: the antimeridian in GPX, heights of any size, heights
with the axes swapped, the icon style that GDAL reads, and GeoJSON's stroke
opacity only where the colour has one."""

import json
import os
import re
import shutil
import subprocess
import xml.etree.ElementTree as ElementTree

import formats
import support
from support import CommandLineTestCase

GPX_NS = "{http://www.topografix.com/GPX/1/1}"
KML_NAMESPACES = ("http://earth.google.com/kml/2.1", "http://www.opengis.net/kml/2.2")
NUMBER = r"-?\d+\.\d{6}"


class DocumentTexts(CommandLineTestCase):
    def convert(self, program, *arguments):
        done = self.run_program(program, "-q", *arguments)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        return done.stdout

    def assertValid(self, name, schema):
        if formats.schema_folder():
            self.assertEqual(formats.schema_problems(self.path(name), schema), "")

    def test_gpx_writes_the_antimeridian_as_minus_180(self):
        # GPX's longitudes lie in [-180, 180); 180 and what rounds to it is
        # the same meridian as -180, which KML and GeoJSON keep as 180.
        rows = [("180", "-180.000000", "180.000000"), ("179.9999996", "-180.000000", "180.000000"),
                ("-180", "-180.000000", "-180.000000"), ("179.9999994", "179.999999", "179.999999")]
        for lon, gpx_text, text in rows:
            self.write_file("p.txt", f"1 10 {lon}\n2 11 {lon}\n")
            for program in ("dotsmith", "tracesmith"):
                with self.subTest(lon=lon, program=program):
                    gpx = self.convert(program, "-t", "gpx", "-o", "p.gpx", "p.txt") or self.read_file("p.gpx")
                    self.assertEqual(re.findall(r'lon="([^"]*)"', gpx.decode()), [gpx_text] * 2)
                    self.assertValid("p.gpx", "gpx11")
                    kml = self.convert(program, "-o", "-", "p.txt")
                    self.assertEqual(re.findall(r"(" + NUMBER + r"),1[01]\.000000", kml.decode()), [text] * 2)
                    geojson = self.convert(program, "-t", "geojson", "-o", "-", "p.txt")
                    self.assertEqual(re.findall(r"\[(" + NUMBER + r"),1[01]\.000000\]", geojson.decode()), [text] * 2)

    def test_gpx_writes_the_antimeridian_that_proj_gives_as_minus_180(self):
        # PROJ gives +180 for a point on that meridian: here 10°N 180°E in
        # UTM zone 60N, whose central meridian is 177°E.
        from test_crs import proj_built
        if not proj_built():
            self.skipTest("this build has no coordinate systems (PROJ)")
        self.write_file("u.txt", "1 828928.736059 1106908.854243\n")
        kml = self.convert("dotsmith", "-c", "EPSG:32660", "-o", "-", "u.txt")
        self.assertIn(b"<coordinates>180.000000,10.000000,0\r\n", kml)
        gpx = self.convert("dotsmith", "-c", "EPSG:32660", "-t", "gpx", "-o", "-", "u.txt")
        self.assertIn(b'<wpt lat="10.000000" lon="-180.000000">', gpx)

    def test_heights_are_numbers_to_every_format_or_a_located_error(self):
        # Up to 10^18 a height's six-decimal text is an xs:decimal GPX
        # validators take (24 digits) and a number in a KML tuple and in JSON;
        # from there on (the scientific form's blank would part a KML tuple)
        # it is refused at its token.
        heights = ["550.25", "-12.0625", "123456789012.5", "999999999999999999", "-1E18"]
        self.write_file("p.txt", "".join(f"{i} 42.5 23.25 {h}\n" for i, h in enumerate(heights, 1)))
        for program in ("dotsmith", "tracesmith"):
            with self.subTest(program=program, format="kml"):
                self.convert(program, "-z", "-o", "p.kml", "p.txt")
                self.assertValid("p.kml", "kml21" if program == "dotsmith" else "kml22")
                root = ElementTree.fromstring(self.read_file("p.kml"))
                texts = " ".join(e.text for e in root.iter() if e.tag.endswith("coordinates"))
                tuples = texts.split()
                self.assertEqual(len(tuples), len(heights), texts)
                kml_heights = [t.split(",")[2] for t in tuples]
                self.assertEqual([round(float(k) / float(h), 9) for k, h in zip(kml_heights, heights)],
                                 [1.0] * len(heights))
            with self.subTest(program=program, format="gpx"):
                self.convert(program, "-z", "-t", "gpx", "-o", "p.gpx", "p.txt")
                self.assertValid("p.gpx", "gpx11")
                ele = re.findall(r"<ele>([^<]*)</ele>", self.read_file("p.gpx").decode())
                self.assertEqual(ele, kml_heights, "one height text in every format")
            with self.subTest(program=program, format="geojson"):
                collection = json.loads(self.convert(program, "-z", "-t", "geojson", "-o", "-", "p.txt"))
                if program == "dotsmith":
                    positions = [f["geometry"]["coordinates"] for f in collection["features"]]
                else:
                    positions = collection["features"][0]["geometry"]["coordinates"]
                self.assertEqual([p[2] for p in positions], [float(k) for k in kml_heights])
        for name in ("p.kml", "p.gpx"):
            os.remove(self.path(name))
        for height, column in (("1E37", 14), ("-1.5E37", 14), ("1000000000001000000", 14)):
            self.write_file("p.txt", f"1 1 2 3\n7 42.5 23.25 {height}\n")
            for format in ("kml", "gpx", "geojson"):
                with self.subTest(height=height, format=format):
                    done = self.run_program("dotsmith", "-z", "-t", format, "p.txt")
                    self.assertRan(done, 205, f"p.txt:2:{column}: dotsmith: the height \"{height}\" is too large "
                                              "for the documents (1E18 and beyond) (runtime error 205 at 0001:0017)\n")
                    self.assertEqual(self.names(), ["p.txt"], "no document")

    def test_a_height_belongs_to_its_records_line(self):
        # A line that ends before its height once took the next record's id
        # for the height and lost that record; the height stands on the line
        # where the coordinates end, which may go on over line ends.
        rows = [(b"1 42.5 23.25\n2 42.6 23.3 100\n3 42.7 23.4 200\n", "1:1"),
                (b"1 42.5 23.25 5\r\n 2 42.6\r\n23.3\r\n100 1 2\r\n", "2:2"),
                (b"1 42.5 23.25 5\r2 42.6 23.3 \r3 1 2 4\r", "2:1")]
        for text, place in rows:
            self.write_file("p.txt", text)
            for program in ("dotsmith", "tracesmith"):
                with self.subTest(text=text, program=program):
                    done = self.run_program(program, "-z", "-t", "gpx", "p.txt")
                    self.assertRan(done, 106, f"p.txt:{place}: {program}: the record's line ends before its height "
                                              "(runtime error 106 at 0001:0016)\n")
                    self.assertEqual(self.names(), ["p.txt"], "no document")
                    # Without -z the coordinates still go on over line ends.
                    self.assertEqual(self.run_program(program, "-q", "-o", "-", "p.txt").returncode, 0)

    def test_heights_with_the_axes_swapped(self):
        # Without a system the two values are latitude and longitude, or the
        # other way round with --swap-axes; the height stays the third.
        rows = [([], "7 42.5 23.25\n", "23.250000,42.500000,0"),
                (["-z"], "7 42.5 23.25 550.25\n", "23.250000,42.500000,550.250000"),
                (["--swap-axes"], "7 23.25 42.5\n", "23.250000,42.500000,0"),
                (["--swap-axes", "-z"], "7 23.25 42.5 550.25\n", "23.250000,42.500000,550.250000")]
        for arguments, text, coordinates in rows:
            self.write_file("p.txt", text)
            with self.subTest(arguments=arguments):
                self.assertIn(f"<coordinates>{coordinates}\r\n".encode(),
                              self.convert("dotsmith", *arguments, "-o", "-", "p.txt"))
                gpx = self.convert("tracesmith", *arguments, "-t", "gpx", "-o", "-", "p.txt").decode()
                self.assertIn('<trkpt lat="42.500000" lon="23.250000"', gpx)
                self.assertEqual(re.findall(r"<ele>([^<]*)</ele>", gpx), ["550.250000"] if "-z" in arguments else [])

    def test_geojson_has_a_stroke_opacity_only_with_the_alpha_pair(self):
        self.write_file("p.txt", "1 0 0\n2 1 1\n")
        for colour, opacity in (("112233", None), ("112233ff", 1.0), ("11223380", 0.501961), ("11223300", 0.0)):
            with self.subTest(colour=colour):
                collection = json.loads(self.convert("tracesmith", "-t", "geojson", "--color=" + colour, "-o", "-",
                                                     "p.txt"))
                properties = collection["features"][0]["properties"]
                self.assertEqual(properties.get("stroke"), "#112233")
                self.assertEqual(properties.get("stroke-opacity"), opacity)
                self.assertEqual("stroke-opacity" in properties, opacity is not None)

    def test_gdal_reads_the_styled_kml(self):
        # GDAL's LIBKML writer stops on an IconStyle that holds only a colour;
        # the icon style names its icon and scale, valid by both schemas.
        missing = [tool for tool in ("ogr2ogr", "ogrinfo") if shutil.which(tool) is None]
        if missing:
            self.skipTest("GDAL is not installed (package gdal-bin; tools/install-deps installs it as root)")
        drivers = subprocess.run(["ogrinfo", "--formats"], capture_output=True, text=True).stdout
        if "LIBKML" not in drivers:
            self.skipTest("this GDAL has no LIBKML driver")
        self.write_file("p.txt", "7 42.698533 23.320139 550.25\n-5 -33.8675 151.207 -12\n")
        for program in ("dotsmith", "tracesmith"):
            for arguments in (["--color=ff000080"], ["--color=00ff00", "-z", "--name=Път"]):
                with self.subTest(program=program, arguments=arguments):
                    self.convert(program, *arguments, "-o", "p.kml", "p.txt")
                    kml = self.read_file("p.kml")
                    if formats.schema_folder():
                        # Both schemas: the document's own, and the other with the namespace changed.
                        for namespace, schema in zip(KML_NAMESPACES, ("kml21", "kml22")):
                            own = KML_NAMESPACES[0] if program == "dotsmith" else KML_NAMESPACES[1]
                            self.write_file("schema.kml", kml.replace(own.encode(), namespace.encode()))
                            self.assertValid("schema.kml", schema)
                    for driver, out in (("LIBKML", "out.kml"), ("GeoJSON", "out.geojson")):
                        done = subprocess.run(["ogr2ogr", "-f", driver, out, "p.kml"], cwd=self.workdir,
                                              capture_output=True, timeout=support.TIMEOUT)
                        self.assertEqual(done.returncode, 0, (driver, done.stderr))
                        self.assertIn(b"23.320139", self.read_file(out), driver)
                        os.remove(self.path(out))


class FirstLines(CommandLineTestCase):
    def test_a_list_of_one_line_without_its_end_gets_the_wrong_form_warning(self):
        # The first line's end once decided whether it was counted at all.
        for text in (b"1 42 41.912 23 19.2083\n", b"1 42 41.912 23 19.2083", b"\r\n1 42 41.912 23 19.2083 "):
            line = 2 if text.startswith(b"\r\n") else 1  # the line of the first record
            warning = "{}:%d: dotsmith: 5 numbers on the line, as form 2 writes them: is it -f 2?\n" % line
            self.write_file("p.txt", text)
            with self.subTest(text=text, list="file"):
                self.assertRan(self.run_program("dotsmith", "-o", "-", "p.txt"), 0, warning.format("p.txt"))
            with self.subTest(text=text, list="standard input"):
                self.assertRan(self.run_program("dotsmith", "-o", "-", "-", stdin=self.path("p.txt")), 0,
                               warning.format("(standard input)"))
            with self.subTest(text=text, list="pipe"):
                self.assertRan(self.run_program("dotsmith", "-o", "-", "-", stdin=text), 0,
                               warning.format("(standard input)"))
