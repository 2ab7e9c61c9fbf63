"""A break, a closed window and the ending signals, at the waits of the
dialogue: exit code 255, the files as far as they got, and the terminal."""

import os
import signal
import unittest

import expected
from dialogue import WAITS as MOMENTS, walk
from harness import EndlessList, TerminalTestCase

CONTENT, POINTS = expected.LISTS["1"]
# The answers up to the last wait, one for each wait before it.
ANSWERS = ("list.txt", "list.kml", "1")


class StopTest(TerminalTestCase):

    def run_to(self, moment, program="dotsmith", **options):
        """Starts a run on list.txt -> list.kml and takes it to `moment`."""
        self.write_file("list.txt", CONTENT)
        run = self.start(program, **options)
        walk(run, *ANSWERS[:MOMENTS.index(moment)], then_wait=True)
        return run

    def assertFilesAsAt(self, moment):
        """The result as far as the run had got when it was stopped: none
        before the second prompt was answered, empty until the key, complete
        at the last wait. The source is never touched."""
        self.assertEqual(self.read_file("list.txt"), CONTENT)
        if moment in ("source prompt", "result prompt"):
            self.assertFalse(os.path.exists(self.path("list.kml")), "a result file was created")
        elif moment == "form question":
            self.assertEqual(self.read_file("list.kml"), b"", "the head was written before the key")
        else:
            self.assertDocument("list.kml", expected.placemark_document(POINTS))

    def test_break_at_each_wait_leaves_the_window_inactive(self):
        for moment in MOMENTS:
            for way in ("Ctrl+C", "SIGINT"):
                with self.case(moment=moment, way=way):
                    run = self.run_to(moment)
                    title = run.title()
                    run.stop(way)
                    run.wait_for_title("(Inactive %s)" % title)
                    # The break keys no longer do anything; the window stays.
                    run.press("C-c")
                    run.send_signal(signal.SIGINT)
                    self.assertTrue(run.still_running_after(0.3),
                                    "a break closed the inactive window\n" + run.describe())
                    self.assertEqual(run.title(), "(Inactive %s)" % title)
                    # Any other key closes it.
                    run.type_text("q")
                    self.assertEqual(run.wait_for_exit(), 255, run.describe())
                    self.assertTerminalRestored(run)
                    self.assertFilesAsAt(moment)

    def test_break_during_the_conversion_stops_it(self):
        # The key and a break typed at once: the break waits in the type-ahead
        # and is found at the first look at the input during the conversion
        # of a list that never ends by itself.
        vertex = ("1", "1.000000", "1.000000")
        feed = EndlessList(self.path("endless.txt"), b"1 1 1\r\n")
        run = self.start("tracesmith")
        title = os.path.realpath(run.program)
        walk(run, "endless.txt", "endless.kml", then_wait=True)
        run.type_text("1\x03")
        run.wait_for_title("(Inactive %s)" % title)
        label = " " * (expected.COUNT_COLUMN - 1) + expected.COUNT_LABELS["tracesmith"]
        self.assertTrue(run.row(expected.COUNT_ROW).startswith(label), run.describe())
        run.type_text("q")
        self.assertEqual(run.wait_for_exit(), 255, run.describe())
        self.assertTerminalRestored(run)
        self.assertGreater(feed.records, 0)
        written = self.read_file("endless.kml")
        # More vertices than the bytes written could hold.
        whole = expected.line_string_document([vertex] * (len(written) // len("1.000000,1.000000") + 1))
        self.assertTrue(whole.startswith(written), "the cut document is not a beginning of the whole")
        self.assertNotIn(b"</coordinates>", written, "the document got its tail")

    def test_hang_up_ends_with_255(self):
        # The pane is killed, so the terminal is gone. Like a shell whose
        # window closes, the pane's first process passes SIGHUP on to the
        # program ("signalled"), or leaves it to find its terminal gone.
        for moment in MOMENTS + ("inactive window",):
            for signalled in (True, False):
                with self.case(moment=moment, signalled=signalled):
                    run = self.run_to("form question" if moment == "inactive window" else moment,
                                      forward_hangup=signalled)
                    if moment == "inactive window":
                        title = run.title()
                        run.press("C-c")
                        run.wait_for_title("(Inactive %s)" % title)
                    run.hang_up()
                    self.assertEqual(run.wait_for_exit(), 255, run.describe_files())
                    self.assertFilesAsAt("form question" if moment == "inactive window" else moment)

    def test_ending_signals_with_the_terminal_still_there(self):
        for signum in (signal.SIGHUP, signal.SIGTERM):
            for moment in ("result prompt", "last wait"):
                with self.case(signal=signum.name, moment=moment):
                    run = self.run_to(moment)
                    run.send_signal(signum)
                    self.assertEqual(run.wait_for_exit(), 255, run.describe())
                    self.assertTerminalRestored(run)
                    self.assertFilesAsAt(moment)


if __name__ == "__main__":
    unittest.main()
