"""Stops in the dialogue when the list waits on a silent writer and the
document's whole blocks wait for a stalled reader of standard output, both
at once: a break ends with 255 (not a write error) after at most the half
second the last writes have; SIGTERM then SIGINT ends the program at once
(an end is never turned into a break); SIGINT then SIGTERM, after a pause
or back to back, still lets every whole block made go out. And the wake
pipe is emptied: one SIGWINCH at a question, then idle seconds, costs no
processor time."""

import os
import signal
import time
import unittest

import expected
import harness
from dialogue import walk
from support import FaultTestCase
from test_waits import HeldEnd

RECORD = b"1 42.5 23.25\r\n"
POINT = ("1", "23.250000", "42.500000")
# A document of about 122 KB: the first 64 KiB batch fills the pipe, the rest
# waits in the program with the silent list.
RECORDS = 1000
BLOCK = 128
# The last writes have half a second; with what the machine and tmux add, a
# bound three times that still fails when that time is doubled or more.
LAST_WRITES_WITHIN = 1.5


def cpu_seconds(pid):
    """The user and system time the process has used."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def process_state(pid):
    """The state letter of the process (R, S, T, ...)."""
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


class StopOrderTest(FaultTestCase):

    def start_waiting_both_ways(self):
        """dotsmith with the list on standard input, its writer silent after
        RECORDS records, and the document on standard output, its reader
        stalled with the pipe full. Returns the run and the reader's end."""
        os.mkfifo(self.path("feed"))
        os.mkfifo(self.path("out"))
        feed = HeldEnd(self.path("feed"), os.O_WRONLY)
        out = HeldEnd(self.path("out"), os.O_RDONLY)
        self.addCleanup(feed.close)
        self.addCleanup(out.close)
        run = self.start("dotsmith", stdin=self.path("feed"), stdout=self.path("out"), forward_hangup=False)
        walk(run, "", "", "1")
        feed.thread.join(harness.TIMEOUT)
        out.thread.join(harness.TIMEOUT)
        os.write(feed.fd, RECORD * RECORDS)
        count = " " * (expected.COUNT_COLUMN - 1) + expected.COUNT_LABELS["dotsmith"] + str(RECORDS)
        harness.wait_until(lambda: run.row(expected.COUNT_ROW).rstrip() == count,
                           lambda: "waiting for the count\n" + run.describe())

        def filled():
            before = out.bytes_waiting()
            time.sleep(0.1)
            return before > 0 and out.bytes_waiting() == before
        harness.wait_until(filled, lambda: "waiting for the pipe to fill\n" + run.describe())
        self.assertIsNone(run.exit_status(), run.describe())
        return run, out

    def made(self):
        """The whole blocks of what the RECORDS records made."""
        document = expected.placemark_document([POINT] * RECORDS, tail=False)
        return document[:len(document) // BLOCK * BLOCK]

    def read_until_exit(self, run, out):
        """Everything the pipe gets until the program has ended."""
        written = b""
        deadline = time.monotonic() + harness.TIMEOUT
        while run.exit_status() is None:
            self.assertLess(time.monotonic(), deadline, "the program did not end\n" + run.describe())
            written += out.read_all()
            time.sleep(0.01)
        return written + out.read_all()

    def test_a_break_with_the_list_silent_and_the_reader_stalled(self):
        run, out = self.start_waiting_both_ways()
        title = run.title()
        started = time.monotonic()
        run.stop("SIGINT")
        run.wait_for_title("(Inactive %s)" % title)
        took = time.monotonic() - started
        self.assertLess(took, LAST_WRITES_WITHIN, "the last writes took %.2f s" % took)
        run.type_text("q")
        self.assertEqual(run.wait_for_exit(), 255, run.describe())
        self.assertNotIn("Runtime error", run.stderr())
        written = out.read_all()
        self.assertEqual(len(written) % BLOCK, 0)
        self.assertEqual(written, self.made()[:len(written)])

    def test_sigterm_then_sigint_ends_at_once(self):
        # The break that follows an end must not bring the inactive window,
        # which would wait for a key.
        run, out = self.start_waiting_both_ways()
        run.stop("SIGTERM")
        run.stop("SIGINT")
        self.assertEqual(run.wait_for_exit(), 255, run.describe())
        self.assertTerminalRestored(run)

    def sigint_then_sigterm(self, pause):
        # The break is writing out the last whole blocks, which wait for the
        # stalled reader; an end that comes then is no second end: the blocks
        # go out once the reader takes them, and then the program ends.
        run, out = self.start_waiting_both_ways()
        pid = run.program_pid()
        if pause:
            os.kill(pid, signal.SIGINT)
            time.sleep(pause)
            os.kill(pid, signal.SIGTERM)
        else:
            # Both pending at once: sent while the program is stopped, so
            # that it meets both as soon as it goes on, before it has taken
            # the break (the system then runs the end's handler first, the
            # break's inside it).
            os.kill(pid, signal.SIGSTOP)
            harness.wait_until(lambda: process_state(pid) == "T", lambda: "waiting for the stop\n" + run.describe())
            os.kill(pid, signal.SIGINT)
            os.kill(pid, signal.SIGTERM)
            os.kill(pid, signal.SIGCONT)
        written = self.read_until_exit(run, out)
        self.assertEqual(run.exit_status(), 255, run.describe())
        self.assertEqual(written, self.made())

    def test_sigint_then_sigterm_keeps_every_whole_block_made(self):
        self.sigint_then_sigterm(0.05)

    def test_sigint_and_sigterm_back_to_back_keep_every_whole_block_made(self):
        self.sigint_then_sigterm(None)

    def test_the_wake_pipe_is_emptied(self):
        # One SIGWINCH at the first question wakes the wait once; left in the
        # pipe, it would wake every wait after it at once, for ever.
        run = self.start("dotsmith")
        run.wait_for("source prompt")
        pid = run.program_pid()
        run.send_signal(signal.SIGWINCH)
        time.sleep(0.2)
        before = cpu_seconds(pid)
        time.sleep(3)
        spent = cpu_seconds(pid) - before
        self.assertLess(spent, 0.1, "%.2f s of processor time in three idle seconds" % spent)
        self.assertIsNone(run.exit_status())


if __name__ == "__main__":
    unittest.main()
