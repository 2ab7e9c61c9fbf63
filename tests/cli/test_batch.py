"""Lists converted one after the other: the codes, the documents complete or
absent, an earlier document kept, no new file left behind; standard input to
standard output with no terminal at all; a folder that cannot be written; the
list itself refused; documents that do not depend on the locale; warnings."""

import os
import shutil
import subprocess

import support
from support import CommandLineTestCase


class Batch(CommandLineTestCase):
    def test_three_lists_with_the_middle_one_bad(self):
        for program in ("dotsmith", "tracesmith"):
            with self.subTest(program=program):
                self.setUp()
                good, document = support.document_of(program, "1")
                self.write_file("a.txt", good)
                self.write_file("b.txt", b"1 42.5 23.25\n2 42,5 23.25\n3 1 1\n")
                self.write_file("c.txt", good)
                self.write_file("b.kml", b"the document of an earlier run\n")
                done = self.run_program(program, "a.txt", "b.txt", "c.txt")
                self.assertRan(done, 106, 'b.txt:2:3: %s: "42,5" is not a number '
                                          "(runtime error 106 at 0001:0011)\n" % program, stdout=b"")
                self.assertEqual(self.read_file("a.kml"), document)
                self.assertEqual(self.read_file("c.kml"), document)
                self.assertEqual(self.read_file("b.kml"), b"the document of an earlier run\n")
                self.assertEqual(self.names(), ["a.kml", "a.txt", "b.kml", "b.txt", "c.kml", "c.txt"],
                                 "no new file left behind")

    def test_the_status_is_the_first_failures_code(self):
        good, _ = support.document_of("dotsmith", "1")
        self.write_file("good.txt", good)
        self.write_file("cut.txt", b"1 42.5\n")
        self.write_file("again.txt", good)
        done = self.run_program("dotsmith", "good.txt", "missing.txt", "cut.txt", "again.txt")
        self.assertRan(done, 2,
                       'dotsmith: cannot open "missing.txt": No such file or directory '
                       "(runtime error 2 at 0001:0001)\n"
                       "cut.txt:1:1: dotsmith: the list ends inside a record (runtime error 106 at 0001:0014)\n")
        self.assertEqual(self.names(), ["again.kml", "again.txt", "cut.txt", "good.kml", "good.txt"])

    def test_a_document_in_a_missing_folder(self):
        good, _ = support.document_of("dotsmith", "1")
        self.write_file("x.txt", good)
        done = self.run_program("dotsmith", "-o", "out/x.kml", "x.txt")
        self.assertRan(done, 3, 'dotsmith: cannot create "out/x.kml": No such file or directory '
                                "(runtime error 3 at 0002:0001)\n")
        done = self.run_program("dotsmith", "-o", ".", "x.txt")
        self.assertRan(done, 5, 'dotsmith: cannot create ".": Is a directory (runtime error 5 at 0002:0001)\n')
        self.assertEqual(self.names(), ["x.txt"])


class NoTerminal(CommandLineTestCase):
    def test_standard_input_to_standard_output_without_any_terminal(self):
        # setsid: a session of its own, so no controlling terminal at all;
        # standard input from a file, standard error to a file. (-q: the
        # form 3 list holds a latitude of 115 on purpose.)
        for program in ("dotsmith", "tracesmith"):
            for key in ("1", "2", "3"):
                with self.subTest(program=program, form=key):
                    text, document = support.document_of(program, key)
                    self.write_file("list.txt", text)
                    with open(self.path("list.txt"), "rb") as source, open(self.path("errors"), "wb") as errors:
                        done = subprocess.run(["setsid", "-w", support.program_path(program), "-qf", key, "-"],
                                              stdin=source, stdout=subprocess.PIPE, stderr=errors,
                                              cwd=self.workdir, env=support.plain_environment(),
                                              timeout=support.TIMEOUT)
                    self.assertEqual(done.returncode, 0)
                    self.assertEqual(done.stdout, document)
                    self.assertEqual(self.read_file("errors"), b"")

    def test_a_failure_on_standard_output_keeps_what_was_written(self):
        # Standard output cannot be taken back: the blocks written before the
        # failure stay, as in the dialogue.
        lines = b"".join(b"%d 42.5 23.25\n" % n for n in range(1, 40)) + b"40 x 1\n"
        done = self.run_program("dotsmith", "-", stdin=lines)
        self.assertEqual(done.returncode, 106)
        self.assertTrue(done.stdout.startswith(b'<?xml version="1.0"'))
        self.assertNotIn(b"</kml>", done.stdout)
        self.assertEqual(len(done.stdout) % 128, 0, "whole blocks only")


class Folders(CommandLineTestCase):
    def unprivileged(self):
        """A prefix that runs the program without root's power to write
        where the permission bits forbid it; () when not root."""
        if os.geteuid() != 0:
            return ()
        setpriv = shutil.which("setpriv")
        if not setpriv:
            self.skipTest("running as root, and setpriv (util-linux) is not there to drop the override")
        return (setpriv, "--bounding-set", "-dac_override,-dac_read_search,-fowner")

    def test_a_folder_that_cannot_be_written(self):
        prefix = self.unprivileged()
        good, _ = support.document_of("dotsmith", "1")
        self.write_file("ro/list.txt", good)
        os.chmod(self.path("ro"), 0o555)
        self.addCleanup(os.chmod, self.path("ro"), 0o755)
        done = self.run_program("dotsmith", "ro/list.txt", prefix=prefix)
        self.assertRan(done, 5, 'dotsmith: cannot create "ro/list.kml": Permission denied '
                                "(runtime error 5 at 0002:0001)\n")
        self.assertEqual(self.names("ro"), ["list.txt"])

    def test_a_document_that_cannot_be_written_is_not_replaced(self):
        prefix = self.unprivileged()
        good, _ = support.document_of("dotsmith", "1")
        self.write_file("list.txt", good)
        self.write_file("list.kml", b"kept\n")
        os.chmod(self.path("list.kml"), 0o444)
        done = self.run_program("dotsmith", "list.txt", prefix=prefix)
        self.assertRan(done, 5, 'dotsmith: cannot create "list.kml": Permission denied '
                                "(runtime error 5 at 0002:0001)\n")
        self.assertEqual(self.read_file("list.kml"), b"kept\n")
        self.assertEqual(self.names(), ["list.kml", "list.txt"])

    def test_the_document_keeps_the_mode_a_created_file_gets(self):
        good, _ = support.document_of("dotsmith", "1")
        self.write_file("list.txt", good)
        done = self.run_program("dotsmith", "list.txt", prefix=("sh", "-c", 'umask 027 && exec "$0" "$@"'))
        self.assertEqual(done.returncode, 0)
        self.assertEqual(os.stat(self.path("list.kml")).st_mode & 0o7777, 0o640)


class TheListItself(CommandLineTestCase):
    def test_a_document_that_is_the_list_is_refused_before_anything_is_written(self):
        good, _ = support.document_of("dotsmith", "1")
        cases = [
            ("the same name", "list.txt", ["-o", "list.txt", "list.txt"]),
            ("another spelling", "list.txt", ["-o", "./sub/../list.txt", "list.txt"]),
            ("a list named as its document", "list.kml", ["list.kml"]),
            ("a link to it", "list.txt", ["-o", "link.kml", "list.txt"]),
        ]
        for what, name, arguments in cases:
            with self.subTest(what=what):
                self.setUp()
                self.write_file(name, good)
                os.mkdir(self.path("sub"))
                os.symlink(name, self.path("link.kml"))
                done = self.run_program("dotsmith", *arguments)
                self.assertEqual(done.returncode, 5)
                self.assertIn("is the list itself: it is not written over (runtime error 5 at 0002:0004)",
                              done.stderr.decode())
                self.assertEqual(self.read_file(name), good)
                self.assertEqual(self.names(), sorted([name, "link.kml", "sub"]))
        # Standard output redirected to the list.
        self.setUp()
        self.write_file("list.txt", good)
        with open(self.path("list.txt"), "ab") as same:
            done = subprocess.run([support.program_path("dotsmith"), "-o", "-", "list.txt"], stdout=same,
                                  stderr=subprocess.PIPE, cwd=self.workdir, env=support.plain_environment(),
                                  timeout=support.TIMEOUT, start_new_session=True)
        self.assertEqual(done.returncode, 5)
        self.assertEqual(self.read_file("list.txt"), good)


class Locale(CommandLineTestCase):
    def test_no_byte_of_a_document_depends_on_the_locale(self):
        if not support.locale_available(support.BULGARIAN):
            self.skipTest("the locale %s is not there (tools/install-deps makes it)" % support.BULGARIAN)
        lines = b"1 42.698533 23.320139\n2 -33.8675 151.2070833\n3 -0.0000005 1e-7\n$1F 4.25E1 -0.5\n"
        for program in ("dotsmith", "tracesmith"):
            with self.subTest(program=program):
                plain = self.run_program(program, "-", stdin=lines)
                bulgarian = self.run_program(program, "-", stdin=lines,
                                             env=support.plain_environment(LC_ALL=support.BULGARIAN))
                self.assertEqual((plain.returncode, bulgarian.returncode), (0, 0))
                self.assertIn(b"151.207083,-33.867500", plain.stdout)
                self.assertEqual(bulgarian.stdout, plain.stdout)


class Warnings(CommandLineTestCase):
    def test_values_out_of_range_are_pointed_out_without_changing_anything(self):
        text = (b"1 42.5 23.25\n"
                b"2 123.4 23\n"       # latitude too large, longitude would fit: swapped?
                b"3 -100 -200\n"      # both out, swapping would not help
                b"4 10 180.5\n"
                b"5 -90 -180\n"        # the bounds themselves are inside
                b"6 90 180\n"
                b"7 90.0000001 0\n"    # six decimals would show 90.000000: more are shown
                b"8 1 -180.0000000003\n")
        self.write_file("list.txt", text)
        done = self.run_program("dotsmith", "list.txt")
        self.assertRan(done, 0,
                       "list.txt:2: dotsmith: latitude 123.400000 is outside -90..90: are the columns swapped?\n"
                       "list.txt:3: dotsmith: latitude -100.000000 is outside -90..90\n"
                       "list.txt:3: dotsmith: longitude -200.000000 is outside -180..180\n"
                       "list.txt:4: dotsmith: longitude 180.500000 is outside -180..180\n"
                       "list.txt:7: dotsmith: latitude 90.0000001 is outside -90..90: are the columns swapped?\n"
                       # the held value (40 bits) with as many decimals as it takes
                       "list.txt:8: dotsmith: longitude -180.0000000002 is outside -180..180\n")
        warned = self.read_file("list.kml")
        done = self.run_program("dotsmith", "-q", "list.txt")
        self.assertRan(done, 0, "")
        self.assertEqual(self.read_file("list.kml"), warned)

    def test_at_most_ten_per_list_then_a_count(self):
        # Exactly ten are all shown, with no count of none more after them.
        for records, count in ((10, None), (11, "1 more warning"), (13, "3 more warnings")):
            with self.subTest(records=records):
                for name in ("list.txt", "again.txt"):
                    self.write_file(name, b"".join(b"%d 95 0\n" % n for n in range(1, records + 1)))
                done = self.run_program("dotsmith", "list.txt", "again.txt")
                self.assertEqual(done.returncode, 0)

                def per_list(name):
                    shown = ["%s:%d: dotsmith: latitude 95.000000 is outside -90..90: are the columns swapped?"
                             % (name, n) for n in range(1, 11)]
                    return shown + (["dotsmith: %s: %s" % (name, count)] if count else [])
                self.assertEqual(done.stderr.decode().splitlines(), per_list("list.txt") + per_list("again.txt"))

    def test_a_line_string_needs_two_points(self):
        for text, count in ((b"", "0 points"), (b"1 42.5 23.25\n", "1 point")):
            self.write_file("list.txt", text)
            done = self.run_program("tracesmith", "list.txt")
            self.assertRan(done, 0, "tracesmith: list.txt: the list has %s, and a line string needs two\n" % count)
            self.assertRan(self.run_program("tracesmith", "-q", "list.txt"), 0, "")
            # dotsmith's placemarks need no second point.
            self.assertRan(self.run_program("dotsmith", "list.txt"), 0, "")
