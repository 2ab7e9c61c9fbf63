"""Stops while a list or a document keeps the run waiting: /dev/zero read
through endless separators, a FIFO that nobody writes or reads, a pipe whose
writer is silent or whose reader has stalled. Each way of stopping (the
break key, SIGINT, SIGTERM, the terminal closed) ends the run with 255 as at
any other wait: the break leaves the window inactive, the terminal is
restored where it is still there, and the document holds the whole 128-byte
blocks made before the stop and nothing else."""

import fcntl
import os
import termios
import threading
import time
import unittest

import expected
import harness
from dialogue import walk
from support import FaultTestCase

RECORDS = 3000  # a document several times what a pipe holds
RECORD = b"1 42.5 23.25\r\n"
POINT = ("1", "23.250000", "42.500000")
WAYS = ("Ctrl+C", "SIGINT", "SIGTERM", "terminal closed")
# The program sees a stop within a tenth of a second wherever it waits; the
# test allows much more, for a loaded machine and the polling of tmux.
STOP_SEEN_WITHIN = 2.0
BLOCK = 128


class HeldEnd:
    """The other end of a FIFO, opened (in a thread, since opening waits for
    the program's end) and then held without a byte written or read."""

    def __init__(self, path, flags):
        self.fd = None
        self.thread = threading.Thread(target=self.open, args=(path, flags), daemon=True)
        self.thread.start()

    def open(self, path, flags):
        self.fd = os.open(path, flags)

    def bytes_waiting(self):
        count = bytearray(4)
        fcntl.ioctl(self.fd, termios.FIONREAD, count)
        return int.from_bytes(count, "little")

    def read_all(self):
        os.set_blocking(self.fd, False)
        data = b""
        while True:
            try:
                piece = os.read(self.fd, 65536)
            except BlockingIOError:
                return data
            if not piece:
                return data
            data += piece

    def close(self):
        self.thread.join(harness.TIMEOUT)
        if self.fd is not None:
            os.close(self.fd)


class WaitStopTest(FaultTestCase):

    def place(self, name):
        """Prepares the waiting place `name`: returns the options of the run,
        the answers to the two prompts, the end held by the test (or None),
        and whether the run then waits for the list with the count shown."""
        if name == "/dev/zero typed":
            return {}, ("/dev/zero", "list.kml"), None, True
        if name == "/dev/zero as standard input":
            return {"stdin": "/dev/zero"}, ("", "list.kml"), None, True
        if name == "FIFO list, no writer":
            os.mkfifo(self.path("feed"))
            return {}, ("feed", "list.kml"), None, True
        if name == "FIFO document, no reader":
            os.mkfifo(self.path("out"))
            return {}, ("list.txt", "out"), None, False
        if name == "standard input, a silent writer":
            os.mkfifo(self.path("feed"))
            held = HeldEnd(self.path("feed"), os.O_WRONLY)
            return {"stdin": self.path("feed")}, ("", "list.kml"), held, True
        if name == "standard output, a stalled reader":
            os.mkfifo(self.path("out"))
            held = HeldEnd(self.path("out"), os.O_RDONLY)
            return {"stdout": self.path("out")}, ("list.txt", ""), held, True
        raise AssertionError(name)

    def wait_until_waiting(self, run, name, held, counting):
        if counting:
            # The count shows while the run waits (0 until a record comes).
            label = " " * (expected.COUNT_COLUMN - 1) + expected.COUNT_LABELS["dotsmith"]
            harness.wait_until(lambda: run.row(expected.COUNT_ROW).startswith(label),
                               lambda: "waiting for the count\n" + run.describe())
        else:
            # Enter took the cursor below the document's name.
            run.wait_for_cursor(1, 5)
        if name == "standard output, a stalled reader":
            # The pipe holds all it takes, and the program waits to write more.
            def filled():
                before = held.bytes_waiting()
                time.sleep(0.3)
                return before > 0 and held.bytes_waiting() == before
            harness.wait_until(filled, lambda: "waiting for the pipe to fill\n" + run.describe())
        self.assertIsNone(run.exit_status(), "the run ended by itself\n" + run.describe())

    def stop(self, run, way):
        """Stops the run `way` and returns how long it took to be seen."""
        title = run.title()
        started = time.monotonic()
        run.stop(way)
        if way in ("Ctrl+C", "SIGINT"):
            run.wait_for_title("(Inactive %s)" % title)
            seen = time.monotonic() - started
            run.type_text("q")
        else:
            seen = None
        status = run.wait_for_exit()
        if seen is None:
            seen = time.monotonic() - started
        self.assertEqual(status, 255, run.describe_files())
        if way != "terminal closed":
            self.assertTerminalRestored(run)
        return seen

    def assertWholeBlocks(self, written, what):
        whole = expected.placemark_document([POINT] * RECORDS)
        self.assertEqual(len(written) % BLOCK, 0, "%s: %d bytes, not whole blocks" % (what, len(written)))
        self.assertEqual(written, whole[:len(written)], "%s: not a beginning of the document" % what)

    def test_stops_where_a_list_or_document_keeps_the_run_waiting(self):
        places = ("/dev/zero typed", "/dev/zero as standard input", "FIFO list, no writer",
                  "FIFO document, no reader", "standard input, a silent writer",
                  "standard output, a stalled reader")
        for name in places:
            for way in WAYS:
                with self.case(place=name, way=way):
                    self.write_file("list.txt", RECORD * RECORDS)
                    options, (source, result), held, counting = self.place(name)
                    if held is not None:
                        self.addCleanup(held.close)
                    run = self.start("dotsmith", forward_hangup=False, **options)
                    walk(run, source, result, *(["1"] if counting else []))
                    self.wait_until_waiting(run, name, held, counting)
                    seen = self.stop(run, way)
                    self.assertLess(seen, STOP_SEEN_WITHIN, "the stop was seen only after %.1f s" % seen)
                    self.assertEqual(self.read_file("list.txt"), RECORD * RECORDS, "the list changed")
                    if name == "standard output, a stalled reader":
                        self.assertWholeBlocks(held.read_all(), "the pipe")
                    elif counting:
                        # The head was made, but no whole block of it.
                        self.assertEqual(self.read_file("list.kml"), b"")
                    else:
                        self.assertFalse(os.path.isfile(self.path("out")), "the FIFO became a file")


if __name__ == "__main__":
    unittest.main()
