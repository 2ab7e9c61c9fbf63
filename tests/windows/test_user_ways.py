"""The Windows programs under Wine as a Windows user types their names:
wildcards that the program expands itself (cmd.exe hands them on as
typed), in a stable order, and only in a name's last part.
(test_command_line.py has the help's spellings and the wildcards' other
cases.)"""

import os
import shutil
import subprocess
import tempfile
import unittest

import expected
import wine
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
