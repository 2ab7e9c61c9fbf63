"""The table of stops: however a run stops, its result holds exactly the bytes
that a writer of single 128-byte blocks, sending each block as it fills,
leaves for the same stop.

Each row stops a conversion a few bytes before, at or after a block boundary
or a batch boundary (the 64 KiB that one write carries): by a bad token, a
number too large, a list that ends inside a record, a file size limit, a full
file system, a break or an ending signal. The lists are built so that the
document formed before the stop (head and records, no tail) is exactly a
chosen number of bytes. What the 128-byte rule leaves is not worked out but
measured: a reference writer sends the same bytes in 128-byte write() calls
to the same kind of medium under the same limit, and the two results are
compared byte for byte, with the exit codes."""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

import expected
import harness
from dialogue import walk
from harness import EndlessList
from support import FaultTestCase

BLOCK = 128
BATCH = 512 * BLOCK
# Where the rows stop: around a block boundary inside the first batch, and
# around the first two batch boundaries.
BOUNDARIES = (20 * BLOCK, BATCH, 2 * BATCH)
OFFSETS = (-1, 0, 1)

# The data stops: the line that stops the run after the chosen records, and
# the code it stops with.
DATA_STOPS = {
    "bad token": (b"9 42,5 23.25\r\n", 106),
    "number too large": (b"9 1E39 23.25\r\n", 205),
    "list ends inside a record": (b"9 42.5", 106),
}

# Angles whose texts are known by hand, of different lengths, so that records
# of every size within a range can be chosen: (as listed, as printed).
LATITUDES = (("4.5", "4.500000"), ("42.5", "42.500000"), ("-42.5", "-42.500000"))
LONGITUDES = (("3.25", "3.250000"), ("23.25", "23.250000"), ("-23.25", "-23.250000"),
              ("-123.25", "-123.250000"))

# Sends the bytes on standard input to the file named by the first argument
# in write() calls of 128 bytes, going on after a partial write and stopping
# at the first failure, under the file size limit of the second argument (-1:
# none); with a third argument "whole", the last partial block is left out,
# as by a run that stopped. Prints the errno that stopped it, 0 if none.
REFERENCE_WRITER = r"""
import os, resource, signal, sys
path, limit, part = sys.argv[1], int(sys.argv[2]), sys.argv[3]
data = sys.stdin.buffer.read()
if part == "whole":
    data = data[:len(data) // 128 * 128]
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
if limit >= 0:
    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666)
error = 0
for at in range(0, len(data), 128):
    block = data[at:at + 128]
    try:
        while block:
            block = block[os.write(fd, block):]
    except OSError as failure:
        error = failure.errno
        break
os.close(fd)
print(error)
"""
NO_ROOM = (28, 27, 122)  # ENOSPC, EFBIG, EDQUOT: the disk-full code 101


def record_choices(program):
    """Every record the lists use, as (list line without the id, point
    without the name, bytes in the document with an id of `digits`)."""
    document = expected.DOCUMENTS[program]
    head = len(document([], tail=False))
    choices = {}
    id_lengths = range(1, 11) if program == "dotsmith" else (1,)
    for digits in id_lengths:
        name = "1" * digits  # at most 1111111111, a 32-bit id
        for lat_in, lat_out in LATITUDES:
            for lon_in, lon_out in LONGITUDES:
                point = (name, lon_out, lat_out)
                size = len(document([point], tail=False)) - head
                line = ("%s %s %s\r\n" % (name, lat_in, lon_in)).encode()
                choices.setdefault(size, (line, point))
    sizes = sorted(choices)
    assert sizes == list(range(sizes[0], sizes[-1] + 1)), "record sizes with gaps: %r" % sizes
    return choices


def list_forming(program, target):
    """A form-1 list and its points whose document before the tail is exactly
    `target` bytes."""
    choices = record_choices(program)
    smallest, largest = min(choices), max(choices)
    left = target - len(expected.DOCUMENTS[program]([], tail=False))
    count = left // smallest
    extra = left - count * smallest
    assert count * (largest - smallest) >= extra, "no list forms %d bytes" % target
    lines, points = [], []
    for _ in range(count):
        step = min(extra, largest - smallest)
        extra -= step
        line, point = choices[smallest + step]
        lines.append(line)
        points.append(point)
    formed = expected.DOCUMENTS[program](points, tail=False)
    assert len(formed) == target
    return b"".join(lines), points


class BlockStopTest(FaultTestCase):

    def reference(self, path, data, limit=None, whole_only=True):
        """What the 128-byte writer leaves at `path`: (the bytes, the code the
        run must end with when the writer failed, else None)."""
        done = subprocess.run([sys.executable, "-c", REFERENCE_WRITER, path,
                               str(-1 if limit is None else limit), "whole" if whole_only else "all"],
                              input=data, capture_output=True, check=True)
        error = int(done.stdout)
        with open(path, "rb") as file:
            left = file.read()
        os.unlink(path)
        if error == 0:
            return left, None
        return left, 101 if error in NO_ROOM else error

    def convert(self, program, content, result="list.kml", key="1", limit=None, stdout=None):
        """Starts a run on `content` as list.txt; returns the run."""
        self.write_file("list.txt", content)
        if limit is None:
            run = self.start(program, stdout=stdout)
        else:
            run, _ = self.start_launched(program, file_size_limit=limit)
        walk(run, "list.txt", result, key)
        return run

    def assertEnds(self, run, code):
        if code == 0:
            self.assertFinished(run)
        else:
            self.assertReport(run, code)

    def assertSameBytes(self, actual, reference, what):
        if actual == reference:
            return
        common = os.path.commonprefix([actual, reference])
        self.fail("%s: %d bytes left, the 128-byte writer leaves %d; they differ from byte %d"
                  % (what, len(actual), len(reference), len(common)))

    def test_data_stops_around_block_and_batch_boundaries(self):
        for program in ("dotsmith", "tracesmith"):
            for boundary in BOUNDARIES:
                for offset in OFFSETS:
                    content, points = list_forming(program, boundary + offset)
                    formed = expected.DOCUMENTS[program](points, tail=False)
                    for kind, (line, code) in DATA_STOPS.items():
                        with self.case(program=program, formed=boundary + offset, stop=kind):
                            run = self.convert(program, content + line)
                            self.assertReport(run, code)
                            left, _ = self.reference(self.path("reference.kml"), formed)
                            self.assertSameBytes(self.read_file("list.kml"), left, kind)

    def test_data_stop_with_the_document_on_standard_output(self):
        # Standard output is a file here, not the console's terminal: it gets
        # the batches, and the same whole blocks at a stop.
        for offset in OFFSETS:
            with self.case(formed=BATCH + offset):
                content, points = list_forming("dotsmith", BATCH + offset)
                out = self.path("out.kml")
                run = self.convert("dotsmith", content + DATA_STOPS["bad token"][0], result="",
                                   stdout=out)
                self.assertReport(run, 106)
                formed = expected.DOCUMENTS["dotsmith"](points, tail=False)
                left, _ = self.reference(self.path("reference.kml"), formed)
                self.assertSameBytes(self.read_file("out.kml"), left, "standard output")

    def test_file_size_limit_around_block_and_batch_boundaries(self):
        # A list whose document is longer than every limit: the run ends with
        # 101 and the file holds what the 128-byte writer puts out up to the
        # limit. With a data stop after the limit, the limit still comes
        # first; with one before it, the whole blocks formed are all there.
        content, points = list_forming("dotsmith", 3 * BATCH)
        document = expected.DOCUMENTS["dotsmith"](points)
        for boundary in BOUNDARIES[:2]:
            for offset in OFFSETS:
                limit = boundary + offset
                with self.case(limit=limit, stop="none"):
                    run = self.convert("dotsmith", content, limit=limit)
                    left, code = self.reference(self.path("reference.kml"), document, limit,
                                                whole_only=False)
                    self.assertEqual(code, 101)
                    self.assertEnds(run, code)
                    self.assertSameBytes(self.read_file("list.kml"), left, "limit %d" % limit)
        for formed_at, limit in ((BATCH + 300, BATCH + 1), (BATCH + 300, BATCH + 400),
                                 (BATCH - 1, BATCH - 100), (BATCH - 1, BATCH)):
            with self.case(limit=limit, stop="bad token after %d bytes" % formed_at):
                stopped, points = list_forming("dotsmith", formed_at)
                run = self.convert("dotsmith", stopped + DATA_STOPS["bad token"][0], limit=limit)
                formed = expected.DOCUMENTS["dotsmith"](points, tail=False)
                left, code = self.reference(self.path("reference.kml"), formed, limit)
                self.assertEnds(run, code or 106)
                self.assertSameBytes(self.read_file("list.kml"), left, "limit %d" % limit)

    def test_small_file_system_filling_up(self):
        mount_point = tempfile.mkdtemp(prefix="small-")
        self.addCleanup(os.rmdir, mount_point)
        result = os.path.join(mount_point, "result.kml")
        # Sizes in pages: one batch and a part of the next, exactly one batch,
        # and less than one.
        for size in ("68k", "64k", "20k"):
            done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s,mode=0777" % size, "tmpfs",
                                   mount_point], capture_output=True, text=True)
            if done.returncode != 0:
                self.skipTest("cannot mount a small file system here: " + done.stderr.strip())
            try:
                for program in ("dotsmith", "tracesmith"):
                    content, points = list_forming(program, 2 * BATCH + 1000)
                    rows = [("complete list", content, expected.DOCUMENTS[program](points), False)]
                    # A bad token after more than the file system holds: the
                    # disk is full first. And one before it is full.
                    for formed_at in (BATCH + 4096 + 300, 10000):
                        stopped, cut = list_forming(program, formed_at)
                        rows.append(("bad token after %d bytes" % formed_at,
                                     stopped + DATA_STOPS["bad token"][0],
                                     expected.DOCUMENTS[program](cut, tail=False), True))
                    for what, listed, formed, stopped in rows:
                        with self.case(size=size, program=program, stop=what):
                            run = self.convert(program, listed, result=result)
                            report = self.wait_for_end_of_conversion(run)
                            self.finish_runs()
                            with open(result, "rb") as file:
                                actual = file.read()
                            os.unlink(result)
                            # The reference on the emptied file system.
                            left, code = self.reference(result, formed, whole_only=stopped)
                            found = expected.REPORT.search(report or "")
                            self.assertEqual(int(found.group(1)) if found else 0,
                                             code or (106 if stopped else 0), "the code")
                            self.assertSameBytes(actual, left, "%s on %s" % (what, size))
            finally:
                self.finish_runs()
                subprocess.run(["umount", "-l", mount_point], capture_output=True)

    def test_break_during_a_conversion(self):
        # The list never ends, so where the run stops is not chosen; the count
        # it shows when it stops says how many records were converted, and so
        # how many bytes were formed.
        record, point = b"1 42.5 23.25\r\n", ("1", "23.250000", "42.500000")
        for program in ("dotsmith", "tracesmith"):
            for way in ("Ctrl+C", "SIGINT"):
                with self.case(program=program, way=way):
                    EndlessList(self.path("feed"), record)
                    run = self.start(program)
                    walk(run, "feed", "list.kml", "1")
                    count_row = " " * (expected.COUNT_COLUMN - 1) + expected.COUNT_LABELS[program]
                    harness.wait_until(
                        lambda: run.row(expected.COUNT_ROW).startswith(count_row)
                        and int(run.row(expected.COUNT_ROW)[len(count_row):] or 0) > 2000,
                        lambda: "waiting for a few blocks of the conversion\n" + run.describe())
                    title = run.title()
                    run.stop(way)
                    run.wait_for_title("(Inactive %s)" % title)
                    count = int(run.row(expected.COUNT_ROW)[len(count_row):])
                    run.type_text("q")
                    self.assertEqual(run.wait_for_exit(), 255, run.describe())
                    formed = expected.DOCUMENTS[program]([point] * count, tail=False)
                    left, _ = self.reference(self.path("reference.kml"), formed)
                    self.assertSameBytes(self.read_file("list.kml"), left, "%s after %d records" % (way, count))

    def test_signals_and_hang_up_around_block_and_batch_boundaries(self):
        # The list is a named pipe that has given exactly the chosen records
        # and stays open: once the count shows them all, the run waits for
        # more, and the stop comes then.
        ways = ("SIGTERM", "SIGHUP", "SIGINT", "Ctrl+C", "hang-up")
        for program in ("dotsmith", "tracesmith"):
            for boundary in BOUNDARIES[:2]:
                for offset in OFFSETS:
                    content, points = list_forming(program, boundary + offset)
                    formed = expected.DOCUMENTS[program](points, tail=False)
                    for way in ways:
                        with self.case(program=program, formed=boundary + offset, way=way):
                            fifo = self.path("feed")
                            os.mkfifo(fifo)
                            run = self.start(program)
                            walk(run, "feed")
                            # The program holds the FIFO open for reading.
                            feed = os.open(fifo, os.O_WRONLY)
                            self.addCleanup(os.close, feed)
                            run.wait_for("result prompt")
                            run.type("list.kml\r")
                            run.wait_for("form question")
                            run.type("1")
                            os.write(feed, content)
                            run.wait_for_row(expected.COUNT_ROW, " " * (expected.COUNT_COLUMN - 1)
                                             + expected.COUNT_LABELS[program] + str(len(points)))
                            run.stop(way)
                            if way in ("SIGINT", "Ctrl+C"):
                                run.wait_for_title("(Inactive %s)" % os.path.realpath(run.program))
                                run.type_text("q")
                            self.assertEqual(run.wait_for_exit(), 255, run.describe())
                            left, _ = self.reference(self.path("reference.kml"), formed)
                            self.assertSameBytes(self.read_file("list.kml"), left, way)


if __name__ == "__main__":
    unittest.main()
