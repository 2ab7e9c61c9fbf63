"""The Windows programs under Wine as a Windows user types commands: "/?"
and "-?" for the help, wherever they stand, and a help that speaks of the
console's keys and of cmd.exe, the rest of it as on POSIX byte for byte;
wildcards that the program expands itself (cmd.exe hands them on as typed),
in a stable order. (test_command_line.py has the wildcards' other cases.)"""

import os
import shutil
import subprocess
import tempfile
import unittest

import expected
import wine
from help_lines import shared_help_lines
from work_folder import WorkFolder

PROGRAMS = ("dotsmith", "tracesmith")
TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "10")) * 6


class WindowsUserWays(WorkFolder, unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        wine.require_wine()

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="windows-ways-")
        self.addCleanup(shutil.rmtree, self.workdir, True)

    def run_windows(self, program, *arguments, **variables):
        return subprocess.run(wine.command(program, *arguments), cwd=self.workdir, env=wine.environment(**variables),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT,
                              start_new_session=True)

    def run_posix(self, program, *arguments):
        path = os.environ[{"dotsmith": "DOTSMITH", "tracesmith": "TRACESMITH"}[program]]
        return subprocess.run([path] + list(arguments), cwd=self.workdir, env=wine.environment(),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT,
                              start_new_session=True)

    def test_the_help_by_the_systems_spellings_and_in_its_words(self):
        self.write_file("list.txt", expected.LISTS["1"][0])
        for program in PROGRAMS:
            with self.subTest(program=program):
                help = self.run_windows(program, "--help")
                self.assertEqual((help.returncode, help.stderr), (0, b""))
                # "/?" and "-?" anywhere among the options, as "--help".
                for arguments in (("/?",), ("-?",), ("-q", "/?", "list.txt"), ("list.txt", "-?")):
                    done = self.run_windows(program, *arguments)
                    self.assertEqual((done.returncode, done.stdout, done.stderr), (0, help.stdout, b""), arguments)
                self.assertFalse(os.path.exists(self.path("list.kml")), "a list was converted with the help")
                # After "--" it is a name, and no file can have it.
                done = self.run_windows(program, "--", "/?")
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(b'"/?"', done.stderr)
                # POSIX keeps its own: "-?" is no option there.
                self.assertEqual(self.run_posix(program, "-?").returncode, 64)

                # The same help as on POSIX but for the lines about the
                # dialogue, the stops and the examples.
                posix = self.run_posix(program, "--help").stdout
                self.assertEqual(shared_help_lines(help.stdout), shared_help_lines(posix))
                windows = help.stdout.decode()
                self.assertNotIn("\r", windows)
                lines = windows.split("\n")
                dialogue = lines.index("")
                self.assertEqual(lines[dialogue + 1:dialogue + 4], [
                    "Run without arguments (as by a double-click), %s asks for the names" % program,
                    "and the form in its dialogue in the console window.", ""])
                self.assertIn("  255  stopped by Ctrl+C or Ctrl+Break, or the window closed", lines)
                self.assertEqual(lines[lines.index("Examples:") + 1:], [
                    "  %s -f 2 survey.txt          writes survey.kml" % program,
                    "  %s -q lists\\*.txt           every list of the folder lists" % program,
                    "  for %%f in (lists\\*.txt) do @%s -q \"%%f\" || echo %%f failed" % program,
                    "  type points.txt | %s -f 3 - > points.kml" % program, ""])
                for posix_word in ("SIGINT", "SIGTERM", "hang-up", "gunzip", "$f", "Makefile", "terminal"):
                    self.assertNotIn(posix_word, windows)
                # And in Bulgarian, from the same catalogue as POSIX's.
                bulgarian = self.run_windows(program, "/?", LANGUAGE="bg").stdout.decode()
                for words in ("Без аргументи (както при двойно щракване) %s пита" % program,
                              "\n  255  спрян с Ctrl+C или Ctrl+Break, или със затваряне на прозореца\n",
                              "\n  %s -q lists\\*.txt           всеки списък от папката lists\n" % program):
                    self.assertIn(words, bulgarian)

    def test_wildcards_expand_in_a_stable_order_and_only_in_the_last_part(self):
        # Two lists that fail, each its own way: the order in which the
        # expanded lists are converted shows in the first failure's code and
        # in the order of the error lines (the file system's own order is
        # not the names').
        content, points = expected.LISTS["1"]
        for name, failing in (("b.txt", b"1 42,5 23\r\n"), ("a.txt", b"1 1.8E38 0\r\n"), ("C.txt", content),
                              ("точка.txt", content)):
            self.write_file(name, failing)
        done = self.run_windows("dotsmith", "-q", "*.txt")
        self.assertEqual(done.returncode, 205, done.stderr)
        lines = done.stderr.decode().splitlines()
        self.assertEqual([line.split(":")[0] for line in lines], ["a.txt", "b.txt"], lines)
        for name in ("C.kml", "точка.kml"):
            self.assertEqual(self.read_file(name), expected.DOCUMENTS["dotsmith"](points), name)
        # Wildcards in a folder's part are the system's to refuse: the name
        # stays as typed, and the error names it.
        os.mkdir(self.path("folder"))
        self.write_file("folder/list.txt", content)
        for pattern in ("*\\list.txt", "fold?r\\list.txt", "fold*/l*.txt"):
            with self.subTest(pattern=pattern):
                done = self.run_windows("dotsmith", "-q", pattern)
                self.assertNotEqual(done.returncode, 0)
                self.assertEqual(done.stderr.count(b"\n"), 1, done.stderr)
                self.assertIn(('cannot open "%s"' % pattern).encode(), done.stderr)
        self.assertEqual(self.names("folder"), ["list.txt"])

if __name__ == "__main__":
    unittest.main()
