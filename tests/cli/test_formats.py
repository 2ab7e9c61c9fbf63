"""The document formats from the command line: -t and the extensions, the
documents valid by their schemas and the GeoJSON checker, the name and the
styles in each format, KMZ's zip and where it may go, the bad values, and the
default documents as they always were."""

import io
import json
import os
import subprocess
import xml.etree.ElementTree as ElementTree
import zipfile
import zlib

import formats
import support
from support import CommandLineTestCase

PROGRAMS = ("dotsmith", "tracesmith")
# A name that needs escaping in XML and in JSON, and Cyrillic.
NAME = '<&>" Път\\'
LIST = b"7 42.698533 23.320139\n-5 -33.8675 151.207\n$1F 0.5 -0.25\n"
KML_NS = {"dotsmith": "{http://earth.google.com/kml/2.1}", "tracesmith": "{http://www.opengis.net/kml/2.2}"}
GPX_NS = "{http://www.topografix.com/GPX/1/1}"


class Formats(CommandLineTestCase):
    def convert(self, program, *arguments, code=0):
        done = self.run_program(program, "-q", *arguments)
        self.assertEqual(done.returncode, code, done.stderr.decode("utf-8", "replace"))
        return done

    def test_the_default_documents_stay_as_they_are(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                text, document = support.document_of(program, "1")
                self.write_file("list.txt", text)
                self.convert(program, "list.txt")
                self.convert(program, "-t", "kml", "-o", "t.kml", "list.txt")
                self.convert(program, "-o", "other.txt", "list.txt")
                for name in ("list.kml", "t.kml", "other.txt"):
                    self.assertEqual(self.read_file(name), document, name)
                self.assertEqual(self.run_program(program, "-q", "--to=kml", "-", stdin=text).stdout, document)

    def test_the_option_or_else_the_extension_decides(self):
        heads = {"kml": b"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml ", "gpx": b"<?xml version=\"1.0\" "
                 b"encoding=\"UTF-8\"?>\r\n<gpx ", "geojson": b'{"type":"FeatureCollection"', "kmz": b"PK\x03\x04"}
        cases = [
            (["-t", "gpx", "p.txt"], "p.gpx", "gpx"),
            (["--to=geojson", "p.txt"], "p.geojson", "geojson"),
            (["-tkmz", "p.txt"], "p.kmz", "kmz"),
            (["-o", "x.json", "p.txt"], "x.json", "geojson"),
            (["-o", "x.GPX", "p.txt"], "x.GPX", "gpx"),
            (["-o", "x.kmz", "p.txt"], "x.kmz", "kmz"),
            (["-o", "x.geojson", "p.txt"], "x.geojson", "geojson"),
            (["-o", "x.txt", "p.txt"], "x.txt", "kml"),
            (["-t", "gpx", "-o", "x.kml", "p.txt"], "x.kml", "gpx"),  # -t decides over the name
            (["-t", "geojson", "p.txt", "q"], "q.geojson", "geojson"),
        ]
        for arguments, document, format in cases:
            with self.subTest(arguments=arguments):
                self.setUp()
                self.write_file("p.txt", LIST)
                self.write_file("q", LIST)
                self.convert("dotsmith", *arguments)
                self.assertTrue(self.read_file(document).startswith(heads[format]), self.read_file(document)[:60])

    def test_every_format_is_valid_and_carries_the_name_and_the_style(self):
        styles = ["--name=" + NAME, "--color=11223380", "--width=4"]
        for program in PROGRAMS:
            self.write_file("p.txt", LIST)
            self.convert(program, "-o", "plain.kml", "p.txt")
            points = formats.coordinates("kml", self.read_file("plain.kml"))
            self.assertEqual(len(points), 3)
            for format in ("kml", "geojson", "gpx"):
                with self.subTest(program=program, format=format):
                    self.convert(program, "-t", format, "-o", "doc", "p.txt", *styles)
                    document = self.read_file("doc")
                    self.assertEqual(formats.coordinates(format, document), points, "the KML's numbers")
                    getattr(self, "check_" + format)(program, document)

    def check_kml(self, program, document):
        ns = KML_NS[program]
        if formats.schema_folder():
            schema = "kml21" if program == "dotsmith" else "kml22"
            self.assertEqual(formats.schema_problems(self.path("doc"), schema), "")
        root = ElementTree.fromstring(document)
        self.assertEqual(root.find(f"{ns}Document/{ns}name").text, NAME)
        style = root.find(f"{ns}Document/{ns}Style")
        self.assertEqual(style.get("id"), "style")
        placemarks = root.findall(f"{ns}Document/{ns}Placemark")
        self.assertTrue(all(p.find(f"{ns}styleUrl").text == "#style" for p in placemarks))
        if program == "dotsmith":
            self.assertEqual(style.find(f"{ns}IconStyle/{ns}color").text, "80332211")
            self.assertEqual([p.find(f"{ns}name").text for p in placemarks], ["7", "-5", "31"])
        else:
            self.assertEqual(style.find(f"{ns}LineStyle/{ns}color").text, "80332211")
            self.assertEqual(style.find(f"{ns}LineStyle/{ns}width").text, "4")
            self.assertEqual(placemarks[0].find(f"{ns}name").text, NAME)

    def check_gpx(self, program, document):
        if formats.schema_folder():
            self.assertEqual(formats.schema_problems(self.path("doc"), "gpx11"), "")
        root = ElementTree.fromstring(document)
        self.assertEqual(root.get("creator"), program)
        self.assertEqual(root.find(f"{GPX_NS}metadata/{GPX_NS}name").text, NAME)
        if program == "dotsmith":
            self.assertEqual([w.find(f"{GPX_NS}name").text for w in root.findall(f"{GPX_NS}wpt")], ["7", "-5", "31"])
        else:
            self.assertEqual(root.find(f"{GPX_NS}trk/{GPX_NS}name").text, NAME)
            self.assertEqual(len(root.findall(f"{GPX_NS}trk/{GPX_NS}trkseg/{GPX_NS}trkpt")), 3)

    def check_geojson(self, program, document):
        collection = json.loads(document)
        self.assertEqual(collection["name"], NAME)
        features = collection["features"]
        if program == "dotsmith":
            self.assertEqual([f["properties"] for f in features],
                             [{"name": n, "marker-color": "#112233"} for n in ("7", "-5", "31")])
            self.assertEqual({f["geometry"]["type"] for f in features}, {"Point"})
        else:
            self.assertEqual(len(features), 1)
            self.assertEqual(features[0]["properties"], {"name": NAME, "stroke": "#112233",
                                                         "stroke-opacity": 0.501961, "stroke-width": 4})
            self.assertEqual(features[0]["geometry"]["type"], "LineString")

    def test_the_schemas_take_every_kind_of_document(self):
        folder = formats.schema_folder()
        if folder is None:
            self.skipTest("the published schemas are not here: set SCHEMA_DIR to the folder of kml21.xsd, ogckml22.xsd and gpx11.xsd")
        sample = os.environ["WRITE_SAMPLE"]
        for shape, program in (("points", "dotsmith"), ("line", "tracesmith")):
            for format, schema in (("kml", "kml21" if shape == "points" else "kml22"), ("gpx", "gpx11")):
                for extra in ([], ["--styled"], ["--heights"], ["--heights", "--styled"]):
                    with self.subTest(shape=shape, format=format, extra=extra):
                        document = subprocess.run([sample, shape, format] + extra, capture_output=True,
                                                  check=True).stdout
                        self.write_file("doc", document)
                        self.assertEqual(formats.schema_problems(self.path("doc"), schema), "")
                        if "--heights" in extra:
                            self.assertIn(b"<ele>-12.062500</ele>" if format == "gpx" else
                                          b",-12.062500\r\n", document)

    def test_the_geojson_checker_takes_every_document(self):
        missing = formats.geojson_checker_missing()
        if missing:
            self.skipTest(missing)
        # The checker is no rubber stamp: a line of one position is refused.
        self.assertNotEqual(formats.geojson_problems(b'{"type":"LineString","coordinates":[[1,2]]}'), "")
        self.write_file("p.txt", LIST)
        sample = os.environ["WRITE_SAMPLE"]
        for program, shape in (("dotsmith", "points"), ("tracesmith", "line")):
            for arguments in ([], ["--name=" + NAME, "--color=ff0000", "--width=2"]):
                with self.subTest(program=program, arguments=arguments):
                    document = self.convert(program, "-t", "geojson", *arguments, "-o", "-", "p.txt").stdout
                    self.assertEqual(formats.geojson_problems(document), "")
            for extra in (["--heights"], ["--heights", "--styled"]):
                with self.subTest(shape=shape, extra=extra):
                    document = subprocess.run([sample, shape, "geojson"] + extra, capture_output=True,
                                              check=True).stdout
                    self.assertEqual(formats.geojson_problems(document), "")

    def test_a_kmz_holds_exactly_the_kml_document(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                self.setUp()
                # Enough records for several batches of the document.
                self.write_file("p.txt", b"".join(b"%d 42.%06d 23.%06d\n" % (i, i, i) for i in range(20000)))
                self.convert(program, "--name=" + NAME, "--color=ff000080", "p.txt", "-o", "p.kml")
                self.convert(program, "--name=" + NAME, "--color=ff000080", "-t", "kmz", "p.txt")
                with zipfile.ZipFile(self.path("p.kmz")) as kmz:
                    self.assertIsNone(kmz.testzip())
                    entries = kmz.infolist()
                    self.assertEqual([e.filename for e in entries], ["doc.kml"])
                    self.assertEqual(entries[0].compress_type, zipfile.ZIP_DEFLATED)
                    self.assertEqual(kmz.read("doc.kml"), self.read_file("p.kml"))
                self.assertLess(os.path.getsize(self.path("p.kmz")), os.path.getsize(self.path("p.kml")) // 4)

    def test_a_kmz_goes_to_a_file_only_and_is_complete_or_absent(self):
        self.write_file("p.txt", LIST)
        # Standard output that is a pipe cannot be written over.
        done = self.run_program("dotsmith", "-t", "kmz", "-", stdin=LIST)
        self.assertRan(done, 29, "dotsmith: cannot create standard output: Illegal seek "
                                 "(runtime error 29 at 0002:0001)\n", stdout=b"")
        # Standard output that is a file can.
        with open(self.path("out.kmz"), "wb") as out:
            done = subprocess.run([support.program_path("dotsmith"), "-t", "kmz", "p.txt", "-o", "-"], stdout=out,
                                  stderr=subprocess.PIPE, cwd=self.workdir, timeout=support.TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)
        with zipfile.ZipFile(self.path("out.kmz")) as kmz:
            self.assertEqual(kmz.namelist(), ["doc.kml"])
        # Appending would put the header's sizes at the end.
        with open(self.path("out.kmz"), "ab") as out:
            done = subprocess.run([support.program_path("dotsmith"), "-t", "kmz", "p.txt", "-o", "-"], stdout=out,
                                  stderr=subprocess.PIPE, cwd=self.workdir, timeout=support.TIMEOUT)
        self.assertEqual(done.returncode, 29, done.stderr)
        # A failure after many batches: no document, the earlier one kept, no
        # new file left; on standard output (a file) the zip is taken back.
        bad = b"".join(b"%d 42.5 23.25\n" % i for i in range(100000)) + b"9 42,5 1\n"
        self.write_file("bad.txt", bad)
        self.write_file("bad.kmz", b"earlier")
        before = self.names()
        done = self.run_program("tracesmith", "-q", "-t", "kmz", "bad.txt")
        self.assertEqual(done.returncode, 106)
        self.assertEqual(self.read_file("bad.kmz"), b"earlier")
        self.assertEqual(self.names(), before, "no new file left behind")
        with open(self.path("cut.kmz"), "wb") as out:
            done = subprocess.run([support.program_path("tracesmith"), "-q", "-t", "kmz", "-o", "-", "bad.txt"],
                                  stdout=out, stderr=subprocess.PIPE, cwd=self.workdir, timeout=support.TIMEOUT)
        self.assertEqual(done.returncode, 106, done.stderr)
        self.assertEqual(self.read_file("cut.kmz"), b"")

    def kmz_on_descriptor(self, program, list_name, fd, env=None):
        """`program` writing a KMZ of `list_name` to standard output `fd`, an
        open descriptor of the test's own, wherever its offset stands."""
        done = subprocess.run([support.program_path(program), "-q", "-t", "kmz", "-o", "-", list_name], stdout=fd,
                              stderr=subprocess.PIPE, cwd=self.workdir, timeout=support.TIMEOUT,
                              env=env if env is not None else support.plain_environment())
        return done.returncode, done.stderr.decode("utf-8", "replace")

    def test_a_kmz_on_standard_output_never_touches_bytes_it_did_not_write(self):
        self.write_file("p.txt", LIST)
        self.write_file("bad.txt", b"".join(b"%d 42.5 23.25\n" % i for i in range(100000)) + b"9 42,5 1\n")
        earlier = bytes(range(256)) * 400
        refused = "dotsmith: cannot create standard output: Illegal seek (runtime error 29 at 0002:0001)\n"
        # (where the descriptor stands in a file of `earlier`, the list, the
        # code, and what the file then holds past `earlier`'s bytes kept)
        cases = [
            ("read-write from the start (1<>file)", 0, "p.txt", 29),
            ("inside the file", 5000, "p.txt", 29),
            ("inside, then a failure", 5000, "bad.txt", 29),
            ("at the end", len(earlier), "p.txt", 0),
            ("at the end, then a failure", len(earlier), "bad.txt", 106),
        ]
        for what, offset, list_name, code in cases:
            with self.subTest(what):
                self.write_file("out", earlier)
                fd = os.open(self.path("out"), os.O_RDWR)
                self.addCleanup(os.close, fd)
                os.lseek(fd, offset, os.SEEK_SET)
                got, stderr = self.kmz_on_descriptor("dotsmith", list_name, fd)
                self.assertEqual(got, code, stderr)
                if code == 29:
                    self.assertEqual(stderr, refused)
                content = self.read_file("out")
                self.assertEqual(content[:len(earlier)], earlier, "the bytes before were not the program's")
                if code == 0:
                    with zipfile.ZipFile(io.BytesIO(content[len(earlier):])) as kmz:
                        self.assertIsNone(kmz.testzip())
                else:
                    self.assertEqual(len(content), len(earlier), "nothing added, nothing taken")

    def test_a_kmz_to_a_fifo_is_refused_at_once(self):
        self.write_file("p.txt", LIST)
        os.mkfifo(self.path("out.kmz"))
        # Nobody reads the FIFO: a wait for a reader would outlast the
        # test's time limit.
        done = self.run_program("dotsmith", "-q", "p.txt", "-o", "out.kmz")
        self.assertRan(done, 29, 'dotsmith: cannot create "out.kmz": Illegal seek (runtime error 29 at 0002:0001)\n')

    def entry_of(self, kmz_bytes):
        """The one entry of a KMZ: its zip facts and its raw deflated bytes."""
        with zipfile.ZipFile(io.BytesIO(kmz_bytes)) as kmz:
            (entry,) = kmz.infolist()
        # The local header: 30 bytes, then the name and the extra field.
        start = entry.header_offset
        name_length = int.from_bytes(kmz_bytes[start + 26:start + 28], "little")
        extra_length = int.from_bytes(kmz_bytes[start + 28:start + 30], "little")
        data = start + 30 + name_length + extra_length
        return entry, kmz_bytes[data:data + entry.compress_size]

    def test_a_kmz_is_the_same_bytes_under_source_date_epoch(self):
        self.write_file("p.txt", LIST)
        # 2023-11-14 22:13:20 UTC; a time zone far from it, which must not
        # shift the entry's time.
        env = support.plain_environment(SOURCE_DATE_EPOCH="1700000000", TZ="Asia/Tokyo")
        documents = []
        for name in ("first.kmz", "second.kmz"):
            done = self.run_program("tracesmith", "-q", "-t", "kmz", "-o", name, "p.txt", env=env)
            self.assertEqual(done.returncode, 0, done.stderr)
            documents.append(self.read_file(name))
        self.assertEqual(documents[0], documents[1])
        entry, _ = self.entry_of(documents[0])
        self.assertEqual(entry.date_time, (2023, 11, 14, 22, 13, 20))
        # Before the zip's first date: its first date.
        env["SOURCE_DATE_EPOCH"] = "0"
        done = self.run_program("tracesmith", "-q", "-t", "kmz", "-o", "early.kmz", "p.txt", env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        entry, _ = self.entry_of(self.read_file("early.kmz"))
        self.assertEqual(entry.date_time, (1980, 1, 1, 0, 0, 0))

    def test_a_kmz_is_deflated_at_level_6(self):
        # Enough points, irregular enough, that each level deflates them
        # differently, and more than the first 4 MiB that are one stream.
        self.write_file("p.txt", b"".join(b"%d %d.%06d %d.%06d\n" % (i, i % 90, i * 7919 % 999983,
                                                                       i % 180, i * 104729 % 999983)
                                          for i in range(40000)))
        self.convert("dotsmith", "-o", "p.kml", "p.txt")
        self.convert("dotsmith", "-o", "p.kmz", "p.txt")
        _, deflated = self.entry_of(self.read_file("p.kmz"))
        kml = self.read_file("p.kml")
        first, piece, window = 4 * 1024 * 1024, 128 * 1024, 32 * 1024
        self.assertGreater(len(kml), first + piece)

        def at_level(level):
            # Raw deflate streams, memory level 8, as the zip library asks
            # zlib for one: the first 4 MiB one stream, flushed to a byte
            # boundary; then pieces of 128 KiB, each primed with the 32 KiB
            # before it and flushed so, the last ended.
            stream = b""
            for start, end in [(0, first)] + [(s, s + piece) for s in range(first, len(kml) + 1, piece)]:
                primed = {"zdict": kml[start - window:start]} if start else {}
                compressor = zlib.compressobj(level, zlib.DEFLATED, -zlib.MAX_WBITS, 8, **primed)
                stream += compressor.compress(kml[start:end])
                stream += compressor.flush(zlib.Z_FINISH if end > len(kml) else zlib.Z_SYNC_FLUSH)
            return stream

        self.assertEqual([level for level in range(1, 10) if at_level(level) == deflated], [6])

    def test_a_kmz_past_the_file_size_limit_is_absent(self):
        # Points spread out enough that their zip passes the 32 KiB limit.
        self.write_file("p.txt", b"".join(b"%d %d.%06d %d.%06d\n" % (i, i % 90, i * 7919 % 999983,
                                                                     i % 180, i * 104729 % 999983)
                                          for i in range(20000)))
        limit = 32 * 1024

        def limited():
            import resource
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        for program in PROGRAMS:
            with self.subTest(program=program):
                done = subprocess.run([support.program_path(program), "-q", "-t", "kmz", "p.txt"],
                                      cwd=self.workdir, capture_output=True, timeout=support.TIMEOUT,
                                      preexec_fn=limited)
                self.assertEqual(done.returncode, 101, done.stderr)
                self.assertEqual(self.names(), ["p.txt"], "no document and no new file")

    def test_bad_values_are_usage_errors_naming_the_option(self):
        cases = [
            (["-t", "xml"], "invalid document format 'xml': the formats are kml, kmz, geojson and gpx"),
            (["--color=12345"], "invalid colour '12345' for --color: give RRGGBB or RRGGBBAA in hexadecimal, with or without #"),
            (["--color=red"], "invalid colour 'red' for --color: give RRGGBB or RRGGBBAA in hexadecimal, with or without #"),
            (["--width=0"], "invalid width '0' for --width: give a whole number of pixels from 1 to 100"),
            (["--width=1.5"], "invalid width '1.5' for --width: give a whole number of pixels from 1 to 100"),
        ]
        # Bytes that are no character, or characters no XML 1.0 document may
        # hold (or one that it discourages), though a converter may pass them.
        no_text = "--name holds bytes that are no text in the locale's character set, or a control character"
        for name in (b"caf\xe9", b"a\tb", b"\xf4\x90\x80\x80", b"\xf8\x88\x80\x80\x80",
                     b"\xfc\x84\x80\x80\x80\x80", b"\xed\xa0\x80", b"\xef\xbf\xbe", b"\xef\xbf\xbf",
                     b"\xc2\x80", b"\xc2\x85", b"\xc2\x9f", b"\xc0\xaf"):
            cases.append(([b"--name=" + name], no_text))
        self.write_file("p.txt", LIST)
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                done = self.run_program("tracesmith", *arguments, "p.txt")
                self.assertRan(done, 64, f"tracesmith: {message}\nUsage: tracesmith [OPTION]... LIST...\n"
                                         "Try 'tracesmith --help' for more information.\n", stdout=b"")
                self.assertEqual(self.names(), ["p.txt"], "nothing written")

    def test_a_utf8_name_is_taken_where_the_locale_names_no_other_set(self):
        # The C locale's ASCII and a locale not installed here are taken for
        # UTF-8, as the dialogue takes them; what is no UTF-8 is still refused.
        self.write_file("p.txt", LIST)
        long_name = "Път " * 60 + "край"  # 424 bytes of UTF-8, longer than any one piece converted
        for variables in ({"LC_ALL": "C"}, {"LC_ALL": "POSIX"}, {"LANG": "C"}, {"LC_ALL": "xx_XX.UTF-8"},
                          {"LANG": "C.UTF-8"}):
            for name in (NAME, long_name):
                with self.subTest(variables=variables, name=name[:8]):
                    done = self.run_program("dotsmith", "-q", "-t", "gpx", "--name=" + name, "-o", "-", "p.txt",
                                            env=support.plain_environment(**variables))
                    self.assertEqual(done.returncode, 0, done.stderr)
                    root = ElementTree.fromstring(done.stdout)
                    self.assertEqual(root.find(f"{GPX_NS}metadata/{GPX_NS}name").text, name)
            with self.subTest(variables=variables, name="Latin-1"):
                done = self.run_program("dotsmith", "-q", b"--name=caf\xe9", "-o", "-", "p.txt",
                                        env=support.plain_environment(**variables))
                self.assertEqual(done.returncode, 64, done.stderr)

    def test_a_name_is_taken_in_the_locales_character_set(self):
        self.write_file("p.txt", LIST)
        # Cyrillic in CP1251, one byte a letter, as a Windows-era terminal sends it.
        cp1251 = "bg_BG.CP1251"
        if not support.locale_available(cp1251):
            self.skipTest(f"the locale {cp1251} is not installed (tools/install-deps makes it as root)")
        # 300 letters: 300 bytes in, 600 out, more than one piece of the conversion.
        for name in ("Път", "Път" * 100):
            with self.subTest(length=len(name)):
                done = self.run_program("dotsmith", "-q", "-t", "gpx", b"--name=" + name.encode("cp1251"), "-o",
                                        "-", "p.txt", env=support.plain_environment(LC_ALL=cp1251))
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(f"<name>{name}</name>".encode("utf-8"), done.stdout)

    def test_styles_a_document_cannot_carry_are_a_warning(self):
        self.write_file("p.txt", LIST)
        cases = [
            ("dotsmith", ["-t", "gpx", "--color=ff0000", "--width=3"],
             "dotsmith: GPX has no styles: --color is ignored\ndotsmith: GPX has no styles: --width is ignored\n"),
            ("tracesmith", ["-o", "x.gpx", "--width=3"], "tracesmith: GPX has no styles: --width is ignored\n"),
            ("dotsmith", ["--width=3"], "dotsmith: the points have no line: --width is ignored\n"),
        ]
        for program, arguments, warning in cases:
            with self.subTest(program=program, arguments=arguments):
                self.assertRan(self.run_program(program, *arguments, "p.txt"), 0, warning)
                self.assertRan(self.run_program(program, "-q", *arguments, "p.txt"), 0, "")
