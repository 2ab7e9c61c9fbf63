"""Runs that stop with a run-time error: the report on screen and on standard
error, the exit code, the files, and the terminal afterwards."""

import os
import unittest

import expected
from dialogue import walk
from harness import TerminalTestCase


class RunErrorTest(TerminalTestCase):

    def wait_for_report(self, run, code):
        """Waits for the report over the console and checks its code."""
        run.wait_for_text("Runtime error")
        found = expected.REPORT.search(run.screen())
        self.assertIsNotNone(found, "no well-formed report\n" + run.describe())
        self.assertEqual(int(found.group(1)), code, run.describe())
        self.assertIn("OK", run.screen(), "the report has no OK button\n" + run.describe())
        self.assertIsNone(run.exit_status(), "ended before the report was dismissed\n" + run.describe())
        return found.group(0)

    def dismiss_and_end(self, run, report, code, dismiss="Enter"):
        run.press(dismiss)
        self.assertEqual(run.wait_for_exit(), code, run.describe())
        self.assertIn(report, run.stderr(), "the report line is not on standard error")
        self.assertTerminalRestored(run)

    def test_missing_source_ends_with_2_before_the_second_prompt(self):
        for program in ("dotsmith", "tracesmith"):
            with self.case(program=program):
                run = self.start(program)
                walk(run, "nowhere.txt")
                report = self.wait_for_report(run, 2)
                self.assertNotIn(expected.RESULT_PROMPT.strip(), run.screen(),
                                 "the second prompt was shown\n" + run.describe())
                self.dismiss_and_end(run, report, 2)
                self.assertEqual(os.listdir(self.workdir), [], "files were created")

    def test_malformed_number_ends_with_106_and_the_report(self):
        good = [("1", "23.250000", "42.500000")]
        # (program, form key, list, the records before the bad one, the key
        # that dismisses the report)
        cases = [
            ("dotsmith", "1", b"1 42,5 23.25\r\n", [], "Enter"),
            ("tracesmith", "1", b"id lat lon\r\n1 42.5 23.25\r\n", [], "Space"),
            ("dotsmith", "2", b"1 42 30 23 15\r\n2 42 3O 23 15\r\n", good, "Escape"),
            ("tracesmith", "3", b"1 42 30 0 23 15 0\r\n1x 42 41 54.72 23 19 12.5\r\n", good, "Enter"),
        ]
        for program, key, content, before, dismiss in cases:
            with self.case(program=program, content=content):
                self.write_file("bad.txt", content)
                run = self.start(program)
                walk(run, "bad.txt", "bad.kml", key)
                report = self.wait_for_report(run, 106)
                self.dismiss_and_end(run, report, 106, dismiss)
                # At most what was written out before the stop, never a tail.
                written = self.read_file("bad.kml")
                most = expected.DOCUMENTS[program](before, tail=False)
                self.assertTrue(most.startswith(written),
                                "the cut document is not a beginning of %r: %r" % (most, written))
                self.assertEqual(self.read_file("bad.txt"), content)

    def test_result_naming_the_source_is_refused_with_5(self):
        content = expected.LISTS["1"][0]
        # (how the result names the source, source name typed, result name
        # typed, standard input of the program)
        cases = [
            ("the same name", "list.txt", "list.txt", None),
            ("another spelling", "list.txt", "./sub/../list.txt", None),
            ("an absolute path", "list.txt", "ABSOLUTE", None),
            ("a symbolic link", "list.txt", "link.kml", None),
            ("a hard link", "list.txt", "hard.kml", None),
            ("standard input redirected from it", "", "list.txt", "list.txt"),
        ]
        for how, source, result, stdin in cases:
            with self.case(how=how):
                self.write_file("list.txt", content)
                os.mkdir(self.path("sub"))
                os.symlink("list.txt", self.path("link.kml"))
                os.link(self.path("list.txt"), self.path("hard.kml"))
                if result == "ABSOLUTE":
                    result = self.path("list.txt")
                run = self.start("dotsmith", stdin=self.path(stdin) if stdin else None)
                walk(run, source, result)
                report = self.wait_for_report(run, 5)
                self.assertNotIn(expected.QUESTION.strip(), run.screen(),
                                 "the form question was shown\n" + run.describe())
                self.dismiss_and_end(run, report, 5)
                self.assertEqual(self.read_file("list.txt"), content, "the source was changed")


if __name__ == "__main__":
    unittest.main()
