"""Delimited lists from the command line: the reader chosen by --from or the
extension, the shapes instruments and spreadsheets write, every column in
every format (valid by the schemas, read back by ogrinfo), a colour per
value, and the located errors of bad rows."""

import json
import os
import re
import shutil
import subprocess
import xml.etree.ElementTree as ElementTree

import formats
from support import CommandLineTestCase, plain_environment
from support import locale_available as support_locale

KML = "{http://www.opengis.net/kml/2.2}"
GPX = "{http://www.topografix.com/GPX/1/1}"

GNSS = ("Name,Code,Easting,Northing,Elevation,Description\r\n"
        "T12,TREE,23.32013912,42.69853321,650.112,by the road\r\n"
        "OT-5,WALL,23.3,42.6,651,\"a \"\"quoted\"\", <note>\"\r\n"
        "РГО1,TREE,23.1,42.1,600,\r\n").encode()


class Delimited(CommandLineTestCase):
    def convert(self, program, *arguments, code=0):
        done = self.run_program(program, "-q", *arguments)
        self.assertEqual(done.returncode, code, done.stderr.decode("utf-8", "replace"))
        return done

    def test_the_shapes_that_instruments_and_spreadsheets_write(self):
        # (list name, bytes, options, [(name, lon, lat)] the KML holds)
        cases = [
            ("gnss.csv", GNSS, [], [("T12", "23.320139", "42.698533"), ("OT-5", "23.300000", "42.600000"),
                                    ("РГО1", "23.100000", "42.100000")]),
            ("bg.CSV", "1;42,69853321;23,32013912;650,112\n".encode(), [], [("1", "23.320139", "42.698533")]),
            ("tab.tsv", b"Point\tLat\tLon\n007\t42.5\t23.25\n", [], [("007", "23.250000", "42.500000")]),
            ("dms.txt", "A&B<1>,42°41'54.72\"N,W79°58'56\"\n".encode(), ["--from=csv"],
             [("A&B<1>", "-79.982222", "42.698533")]),
            ("cyr.csv", "Т1;42 41 54.72 С;И 23°19′12.5″\n".encode(), [], [("Т1", "23.320139", "42.698533")]),
            ("cols.csv", b"x;1,5;42,5;23,25\n", ["--columns=code,-,lat,lon", "--separator=;"],
             [(None, "23.250000", "42.500000")]),
            ("comma.csv", b"p 42,5 23,25\n", ["--decimal-comma", "--separator=space"], [("p", "23.250000", "42.500000")]),
        ]
        for name, text, options, points in cases:
            with self.subTest(list=name):
                self.write_file(name, text)
                self.convert("dotsmith", *options, "-o", "out.kml", name)
                root = ElementTree.fromstring(self.read_file("out.kml"))
                got = []
                for placemark in root.iter(KML + "Placemark"):
                    named = placemark.find(KML + "name")
                    lon, lat = placemark.find(f"{KML}Point/{KML}coordinates").text.strip().split(",")[:2]
                    got.append((named.text if named is not None else None, lon, lat))
                self.assertEqual(got, points)

    def test_plain_lists_stay_plain(self):
        # The same bytes through the plain reader: a .txt, standard input,
        # and --from=plain for a .csv.
        self.write_file("p.txt", b"1 42.5 23.25\n")
        self.write_file("p.csv", b"1 42.5 23.25\n")
        self.convert("dotsmith", "p.txt")
        self.convert("dotsmith", "--from=plain", "-o", "q.kml", "p.csv")
        self.assertEqual(self.read_file("p.kml"), self.read_file("q.kml"))
        self.assertIn(b"earth.google.com/kml/2.1", self.read_file("p.kml"))
        self.assertEqual(self.run_program("dotsmith", "-q", "-", stdin=b"1 42.5 23.25\n").stdout, self.read_file("p.kml"))

    def test_every_column_reaches_every_format_valid_by_its_schema(self):
        self.write_file("gnss.csv", GNSS)
        self.convert("dotsmith", "-o", "p.kml", "gnss.csv")
        self.convert("dotsmith", "-o", "p.gpx", "gnss.csv")
        self.convert("dotsmith", "-o", "p.geojson", "gnss.csv")
        self.convert("dotsmith", "--color-by=Code", "-o", "c.kml", "gnss.csv")
        self.convert("tracesmith", "-o", "t.gpx", "gnss.csv")
        self.convert("tracesmith", "-o", "t.kml", "gnss.csv")

        placemark = ElementTree.fromstring(self.read_file("p.kml")).findall(f".//{KML}Placemark")[1]
        data = {d.get("name"): d.find(KML + "value").text for d in placemark.iter(KML + "Data")}
        self.assertEqual(data, {"Code": "WALL", "Description": 'a "quoted", <note>'})
        self.assertEqual(placemark.find(KML + "description").text, 'a "quoted", <note>')

        features = json.loads(self.read_file("p.geojson"))["features"]
        self.assertEqual(features[0]["properties"], {"name": "T12", "Code": "TREE", "Description": "by the road"})
        self.assertEqual(features[0]["geometry"]["coordinates"], [23.320139, 42.698533, 650.112])

        waypoint = ElementTree.fromstring(self.read_file("p.gpx")).findall(GPX + "wpt")[1]
        self.assertEqual([(e.tag[len(GPX):], e.text) for e in waypoint],
                         [("ele", "651.000000"), ("name", "OT-5"), ("desc", 'a "quoted", <note>'), ("type", "WALL")])
        trackpoint = ElementTree.fromstring(self.read_file("t.gpx")).findall(f".//{GPX}trkpt")[2]
        self.assertEqual(trackpoint.find(GPX + "name").text, "РГО1")

        # A colour per value, in the order the values first appear.
        root = ElementTree.fromstring(self.read_file("c.kml"))
        self.assertEqual([p.find(KML + "styleUrl").text for p in root.iter(KML + "Placemark")],
                         ["#colour1", "#colour2", "#colour1"])

        folder = formats.schema_folder()
        if folder is None or shutil.which("xmllint") is None:
            self.skipTest("xmllint or the published schemas are not here")
        for document, schema in (("p.kml", "kml22"), ("c.kml", "kml22"), ("t.kml", "kml22"), ("p.gpx", "gpx11"),
                                 ("t.gpx", "gpx11")):
            with self.subTest(document=document):
                self.assertEqual(formats.schema_problems(self.path(document), schema), "")

    def test_gdal_reads_the_columns_back_as_fields(self):
        if shutil.which("ogrinfo") is None:
            self.skipTest("GDAL's ogrinfo is not installed")
        self.write_file("gnss.csv", GNSS)
        for extension in ("kml", "geojson"):
            with self.subTest(format=extension):
                self.convert("dotsmith", "-o", "p." + extension, "gnss.csv")
                out = subprocess.run(["ogrinfo", "-ro", "-al", self.path("p." + extension)], capture_output=True,
                                     text=True, check=True).stdout
                self.assertRegex(out, r"Code \(String\) = WALL")
                # LIBKML takes a Data named as the description for the description.
                self.assertRegex(out, r"[Dd]escription \(String\) = a \"quoted\", <note>")
                self.assertRegex(out, r"[Nn]ame \(String\) = РГО1")

    def test_bad_rows_are_located_and_leave_no_document(self):
        cases = [
            (b"a,1,2\nb,1\n", "l.csv:2:4: dotsmith: the row has too few cells for its columns (runtime error 106 at 0001:0020)"),
            (b"a,1,2\nb,\"1,2\n", "l.csv:2:3: dotsmith: the quoted cell \"\\\"1,2\\x0A\" is not closed (runtime error 106 at 0001:0021)"),
            (b"a,1,2\nb,1,2x\n", "l.csv:2:5: dotsmith: \"2x\" is not a number (runtime error 106 at 0001:0011)"),
            ("a,42°60',2\n".encode(), "l.csv:1:3: dotsmith: \"42\\xC2\\xB060'\" is not an angle of its column: a letter "
             "of the other axis, a sign with S or W, or minutes or seconds of 60 or more (runtime error 106 at 0001:0023)"),
            (b"Point;Code\n1;2\n", "l.csv:1:1: dotsmith: the header names no coordinate columns: it names \"Point\", "
             "\"Code\"; --columns takes name, lat, lon, north, east, h, code, desc, - (runtime error 106 at 0001:0022)"),
        ]
        for text, line in cases:
            with self.subTest(text=text):
                self.setUp()
                self.write_file("l.csv", text)
                done = self.run_program("dotsmith", "-q", "l.csv")
                self.assertRan(done, 106, line + "\n")
                self.assertFalse(os.path.exists(self.path("l.kml")))

    def test_the_options_refuse_what_they_cannot_use(self):
        for arguments, message in (
                (["--from=xls"], "invalid list kind 'xls' for --from"),
                (["--separator=|"], "invalid separator '|'"),
                (["--columns=name,lat"], "invalid columns 'name,lat'"),
        ):
            with self.subTest(arguments=arguments):
                done = self.run_program("dotsmith", *arguments, "l.csv")
                self.assertEqual(done.returncode, 64)
                self.assertIn(message, done.stderr.decode())
        self.write_file("l.csv", b"name,lat,lon\n1,2,3\n")
        done = self.run_program("dotsmith", "--color-by=kind", "l.csv")
        self.assertEqual(done.returncode, 64)
        self.assertEqual(done.stderr.decode(), 'l.csv:1: dotsmith: the list has no column "kind" for --color-by '
                                               "(runtime error 64 at 0001:0025)\n")
        self.assertFalse(os.path.exists(self.path("l.kml")))


class Advice(CommandLineTestCase):
    def test_the_advice_counts_numbers_and_fits_the_system(self):
        # A word after the numbers is no height: no advice to add -z.
        self.write_file("w.txt", b"1 42.5 23.25 church\n2 42.6 23.3 hall\n")
        done = self.run_program("dotsmith", "w.txt")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        # Five numbers are form 2's, which a grid's metres cannot be written in.
        self.write_file("g.txt", b"1 300000 4700000 1 2\n2 300010 4700010 1 2\n")
        done = self.run_program("dotsmith", "-c", "EPSG:32635", "g.txt")
        if done.returncode == 64:
            self.skipTest("this build has no coordinate systems: " + done.stderr.decode())
        self.assertNotIn(b"-f 2", done.stderr)
        # The same five with degrees: form 2 it is.
        self.write_file("d.txt", b"1 42 30 23 15\n")
        self.assertIn(b"is it -f 2?", self.run_program("dotsmith", "d.txt").stderr)


class Streams(CommandLineTestCase):
    def test_standard_input_is_delimited_text_with_from_csv(self):
        done = self.run_program("dotsmith", "-q", "-i", "csv", "-t", "geojson", "-", stdin=b"Name;Lat;Lon\nA1;42,5;23,25\n")
        self.assertEqual(done.returncode, 0, done.stderr)
        feature = json.loads(done.stdout)["features"][0]
        self.assertEqual((feature["properties"], feature["geometry"]["coordinates"]), ({"name": "A1"}, [23.25, 42.5]))
        why = formats.geojson_checker_missing()
        if why:
            self.skipTest(why)
        self.assertEqual(formats.geojson_problems(done.stdout), "")

    def test_a_list_in_the_locales_single_byte_set(self):
        # CP1251, as Windows spreadsheets in a Bulgarian locale save a list:
        # the header's Bulgarian names, the degree sign and the Cyrillic
        # hemisphere letters in that set, the name written as UTF-8.
        locale = next((name for name in ("bg_BG.CP1251", "bg_BG.cp1251") if support_locale(name)), None)
        if locale is None:
            self.skipTest("the locale bg_BG.CP1251 is not installed")
        text = "Точка;Ширина;Дължина\nРГО1;42°41'54.72\"С;И 23°19'12.5\"\n".encode("cp1251")
        self.write_file("l.csv", text)
        done = self.run_program("dotsmith", "-q", "-o", "-", "l.csv", env=plain_environment(LC_ALL=locale))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("<name>РГО1</name>".encode(), done.stdout)
        self.assertIn(b"<coordinates>23.320139,42.698533,0", done.stdout)
