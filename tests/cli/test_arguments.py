"""The arguments end to end: each usage error ends with 64 before anything
is opened; each naming rule puts the document where it belongs; "-" and
"--"; help and version."""

import support
from support import CommandLineTestCase

USAGE = "Usage: dotsmith [OPTION]... LIST...\nTry 'dotsmith --help' for more information.\n"


class UsageErrors(CommandLineTestCase):
    def test_each_usage_error_ends_with_64_before_anything_is_opened(self):
        cases = [
            # Without any argument it is the dialogue; with options only, a
            # list is missing.
            (["-q"], "no list given"),
            (["-f", "2", "--"], "no list given"),
            (["a.txt", "-x"], "invalid option -- 'x'"),
            (["--colour", "a.txt"], "unrecognized option '--colour'"),
            (["a.txt", "-f"], "option requires an argument -- 'f'"),
            (["a.txt", "--output"], "option '--output' requires an argument"),
            (["--quiet=1", "a.txt"], "option '--quiet' doesn't allow an argument"),
            (["-f", "4", "a.txt"], "invalid angle form '4': the forms are 1, 2 and 3"),
            (["--form=1.0", "a.txt"], "invalid angle form '1.0': the forms are 1, 2 and 3"),
            (["-o", "x.kml", "a.txt", "b.txt"], "-o names the document of one list, and several lists are given"),
            # A beginning of several options names them, as getopt does.
            (["--he", "a.txt"], "option '--he' is ambiguous; possibilities: '--heights' '--help'"),
            (["--c", "ff0000", "a.txt"], "option '--c' is ambiguous; possibilities: '--crs' '--color' '--columns' '--color-by'"),
            # A format where a form is asked.
            (["-f", "KML", "a.txt"], "invalid angle form 'KML': the forms are 1, 2 and 3 (is it -t kml?)"),
            # A value's control bytes are escaped, as a list's names are.
            (["--to=\x1b[2Jx", "a.txt"],
             "invalid document format '\\x1B[2Jx': the formats are kml, kmz, geojson and gpx"),
            (["-\x1b", "a.txt"], "invalid option -- '\\x1B'"),
            (["--width=\x07", "a.txt"],
             "invalid width '\\x07' for --width: give a whole number of pixels from 1 to 100"),
            (["--\x1b]2;t\x07", "a.txt"], "unrecognized option '--\\x1B]2;t\\x07'"),
        ]
        for arguments, problem in cases:
            with self.subTest(arguments=arguments):
                self.write_file("a.txt", "7 42.5 23.25\n")
                self.write_file("b.txt", "7 42.5 23.25\n")
                # A list on standard input that must not be read either.
                done = self.run_program("dotsmith", *arguments, stdin=b"1 2 3\n")
                self.assertRan(done, 64, "dotsmith: %s\n%s" % (problem, USAGE), stdout=b"")
                self.assertEqual(self.names(), ["a.txt", "b.txt"])

    def test_usage_errors_come_before_any_warning(self):
        # The style that GPX cannot carry is a warning, the system that
        # cannot be used a usage error found later: only the error is said.
        self.write_file("a.txt", "7 42.5 23.25\n")
        done = self.run_program("dotsmith", "-t", "gpx", "--color=ff0000", "-c", "NO-SUCH-SYSTEM", "a.txt")
        self.assertEqual(done.returncode, 64)
        self.assertTrue(done.stderr.decode().startswith(
            "dotsmith: cannot use the coordinate system 'NO-SUCH-SYSTEM': "), done.stderr)
        self.assertNotIn(b"styles", done.stderr)
        self.assertEqual(self.names(), ["a.txt"])

    def test_an_empty_name_is_no_standard_stream(self):
        done = self.run_program("dotsmith", "", stdin=b"7 42.5 23.25\n")
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stdout, b"")
        done = self.run_program("dotsmith", "-o", "", "-", stdin=b"7 42.5 23.25\n")
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stdout, b"")


class Naming(CommandLineTestCase):
    def test_each_lists_document_goes_where_the_rules_put_it(self):
        text, document = support.document_of("dotsmith", "1")
        cases = [
            # (list written as, arguments, where the document is expected)
            ("points.txt", ["points.txt"], "points.kml"),
            ("points", ["points"], "points.kml"),
            ("survey.2026.txt", ["survey.2026.txt"], "survey.2026.kml"),
            ("lists.d/points", ["lists.d/points"], "lists.d/points.kml"),
            (".hidden", [".hidden"], ".hidden.kml"),
            ("points.txt", ["-o", "elsewhere.kml", "points.txt"], "elsewhere.kml"),
            ("points.txt", ["--output=elsewhere.kml", "points.txt"], "elsewhere.kml"),
            ("points.txt", ["points.txt", "-o", "elsewhere.kml"], "elsewhere.kml"),
            # After "--" a name that looks like an option is a list.
            ("-q", ["--", "-q"], "-q.kml"),
            ("--form=2", ["-f", "1", "--", "--form=2"], "--form=2.kml"),
        ]
        for name, arguments, where in cases:
            with self.subTest(arguments=arguments):
                self.setUp()
                self.write_file(name, text)
                done = self.run_program("dotsmith", *arguments)
                self.assertRan(done, 0, stdout=b"")
                self.assertEqual(self.read_file(where), document)
                self.assertEqual(self.read_file(name), text, "the list is untouched")

    def test_standard_input_and_standard_output(self):
        text, document = support.document_of("tracesmith", "2")
        self.write_file("list.txt", text)
        # "-" reads standard input and writes standard output...
        self.assertRan(self.run_program("tracesmith", "-f2", "-", stdin=self.path("list.txt")), 0,
                       stdout=document)
        # ...unless -o names a document; and -o - writes a named list's there.
        self.assertRan(self.run_program("tracesmith", "-f", "2", "-o", "in.kml", "-", stdin=text), 0, stdout=b"")
        self.assertEqual(self.read_file("in.kml"), document)
        self.assertRan(self.run_program("tracesmith", "--form", "2", "-o", "-", "list.txt"), 0, stdout=document)
        self.assertEqual(self.names(), ["in.kml", "list.txt"])


class HelpAndVersion(CommandLineTestCase):
    def test_help_and_version_go_to_standard_output_and_end_with_0(self):
        for program in ("dotsmith", "tracesmith"):
            for option in ("-h", "--help", "--hel"):
                done = self.run_program(program, option)
                self.assertRan(done, 0)
                text = done.stdout.decode()
                self.assertTrue(text.startswith("Usage: %s [OPTION]... LIST...\n" % program), text)
                for part in ("-f, --form=N", "-o, --output=DOCUMENT", "-q, --quiet", "--version",
                             "106", "255", "Makefile", "for f in lists/*.txt"):
                    self.assertIn(part, text)
                self.assertTrue(all(len(line) < 80 for line in text.splitlines()), "fits 80 columns")
                # Each program's help speaks of what it draws.
                if program == "dotsmith":
                    self.assertNotIn("the line", text)
                    self.assertIn("the colour of the icons", text)
                else:
                    self.assertIn("the colour of the line", text)
                    self.assertNotIn("icons", text)
                for title in ("KML", "KMZ", "GeoJSON", "GPX"):
                    self.assertIn(title, text.split("\n\n")[0])
            done = self.run_program(program, "--version")
            self.assertRan(done, 0, stdout=("%s (coordinate-kml) 1.0.0\n"
                                            "Copyright (C) 2026 the coordinate-kml authors.\n"
                                            "License MIT: <https://opensource.org/licenses/MIT>.\n"
                                            "This is free software: you are free to change and redistribute it.\n"
                                            "There is NO WARRANTY, to the extent permitted by law.\n"
                                            % program).encode())
