"""Breaks and ending signals at the moments the end-to-end stop tests leave
out: during the conversion, while the report is shown, at the source prompt
and the form question (SIGTERM, SIGHUP), and at the inactive window. After
each, the exit code, the files as far as they got, and the terminal as it
was (the terminal is still there: the signals come from outside)."""

import os
import signal
import unittest

import expected
import harness
from dialogue import walk
from harness import EndlessList
from support import FaultTestCase

RECORD = b"1 42.5 23.25\r\n"
POINT = ("1", "23.250000", "42.500000")
BREAKS = ("Ctrl+C", "SIGINT")
ENDINGS = ("SIGTERM", "SIGHUP")
# How long a stopped run is watched to see that nothing more happens.
QUIET_SECONDS = 0.5


class SignalTest(FaultTestCase):

    def deliver(self, run, way):
        run.stop(way)

    def assertBreakLeavesInactiveWindow(self, run, title):
        """After a break: the inactive title, no effect of further breaks,
        nothing more written, any other key closes with 255."""
        run.wait_for_title("(Inactive %s)" % title)
        size = os.path.getsize(self.path("list.kml"))
        run.press("C-c")
        run.send_signal(signal.SIGINT)
        self.assertTrue(run.still_running_after(QUIET_SECONDS),
                        "a break closed the inactive window\n" + run.describe())
        self.assertEqual(os.path.getsize(self.path("list.kml")), size,
                         "the result grew after the break")
        run.type_text("q")
        self.assertEqual(run.wait_for_exit(), 255, run.describe())
        self.assertEqual(os.path.getsize(self.path("list.kml")), size,
                         "the result grew when the inactive window closed")

    def assertDocumentBeginning(self, program):
        """The result is the head and some whole or cut records, no tail."""
        head = expected.DOCUMENTS[program]([], tail=False)
        body = expected.DOCUMENTS[program]([POINT], tail=False)[len(head):]
        written = self.read_file("list.kml")
        self.assertTrue(written.startswith(head[:len(written)]), "not the document's head: %r" % written[:200])
        rest = written[len(head):]
        whole = len(rest) // len(body)
        self.assertEqual(rest, (body * (whole + 1))[:len(rest)],
                         "not a beginning of the records (%d bytes after the head)" % len(rest))

    def test_during_the_conversion(self):
        for program, way in [(p, w) for w in BREAKS + ENDINGS for p in ("dotsmith", "tracesmith")]:
            with self.case(program=program, way=way):
                feed = EndlessList(self.path("feed"), RECORD)
                run = self.start(program)
                walk(run, "feed", "list.kml", "1")
                count_row = " " * (expected.COUNT_COLUMN - 1) + expected.COUNT_LABELS[program]
                harness.wait_until(
                    lambda: run.row(expected.COUNT_ROW).startswith(count_row)
                    and run.row(expected.COUNT_ROW) != count_row + "0",
                    lambda: "waiting for the conversion to be under way\n" + run.describe())
                self.assertIsNone(run.exit_status())
                title = run.title()
                self.deliver(run, way)
                if way in BREAKS:
                    self.assertBreakLeavesInactiveWindow(run, title)
                else:
                    self.assertEqual(run.wait_for_exit(), 255, run.describe())
                self.assertTerminalRestored(run)
                self.assertGreater(feed.records, 0)
                self.assertDocumentBeginning(program)

    def test_while_the_report_is_shown(self):
        # A break does nothing to the report: it stays until it is dismissed
        # as usual, and the run ends with the error's code. An ending signal
        # closes the window at once.
        content = RECORD + b"2 42,5 23.25\r\n"
        for way in BREAKS + ENDINGS:
            with self.case(way=way):
                self.write_file("list.txt", content)
                run = self.start("dotsmith")
                walk(run, "list.txt", "list.kml", "1")
                report = self.wait_for_end_of_conversion(run)
                self.assertIsNotNone(report, run.describe())
                title = run.title()
                self.deliver(run, way)
                if way in ENDINGS:
                    self.assertEqual(run.wait_for_exit(), 255, run.describe())
                else:
                    self.assertTrue(run.still_running_after(QUIET_SECONDS),
                                    "a break ended the run at the report\n" + run.describe())
                    self.assertEqual(run.title(), title, "a break made the window inactive")
                    self.assertIn(report, run.screen(), "the report went\n" + run.describe())
                    run.press("Enter")
                    self.assertEqual(run.wait_for_exit(), 106, run.describe())
                    self.assertIn(report, run.stderr())
                self.assertTerminalRestored(run)
                self.assertEqual(self.read_file("list.txt"), content)
                self.assertDocumentBeginning("dotsmith")

    def test_other_signals_that_end_the_program(self):
        # Signals whose default action ends the program, besides the stops:
        # the terminal is restored first, then the signal ends the program
        # as it would have (SIGQUIT without its core file here).
        for signum in (signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM, signal.SIGRTMIN + 1):
            for moment in ("source prompt", "during the conversion"):
                with self.case(signal=int(signum), moment=moment):
                    if moment == "during the conversion":
                        EndlessList(self.path("feed"), RECORD)
                    run, _ = self.start_launched("dotsmith", launch=["--no-core-file"])
                    if moment == "source prompt":
                        walk(run, then_wait=True)
                    else:
                        walk(run, "feed", "list.kml", "1")
                        harness.wait_until(
                            lambda: run.row(expected.COUNT_ROW).strip()[-1:].isdigit()
                            and not run.row(expected.COUNT_ROW).endswith(" 0"),
                            lambda: "waiting for the conversion to be under way\n" + run.describe())
                    run.send_signal(signum)
                    self.assertEqual(run.wait_for_exit(), "signal %d" % signum, run.describe())
                    self.assertTerminalRestored(run)

    def test_ending_signals_at_the_other_waits(self):
        for moment in ("source prompt", "form question", "inactive window"):
            for way in ENDINGS:
                with self.case(moment=moment, way=way):
                    self.write_file("list.txt", RECORD)
                    run = self.start("tracesmith")
                    walk(run, *(() if moment == "source prompt" else ("list.txt", "list.kml")),
                         then_wait=True)
                    if moment == "inactive window":
                        title = run.title()
                        run.press("C-c")
                        run.wait_for_title("(Inactive %s)" % title)
                    self.deliver(run, way)
                    self.assertEqual(run.wait_for_exit(), 255, run.describe())
                    self.assertTerminalRestored(run)
                    self.assertEqual(self.read_file("list.txt"), RECORD)
                    if moment == "source prompt":
                        self.assertFalse(os.path.exists(self.path("list.kml")))
                    else:
                        self.assertEqual(self.read_file("list.kml"), b"", "written before the key")


if __name__ == "__main__":
    unittest.main()
