"""The command-line mode in a pipe, as the system's own tools behave there:
a reader that goes away ends the program by SIGPIPE (unless SIGPIPE was
ignored when it started); a document pipe gets its bytes in pieces a
stalled reader cannot hold a stop behind; a stop ends the run with 255
whatever it waits on, the list and the document at once included."""

import array
import fcntl
import os
import signal
import subprocess
import termios
import time

import expected
import support
from support import CommandLineTestCase

RECORDS = b"".join(b"%d 42.5 23.25\n" % n for n in range(1, 2001))


def ignoring(*signals):
    """A preexec_fn that starts the program with `signals` ignored."""
    def ignore():
        for signum in signals:
            signal.signal(signum, signal.SIG_IGN)
    return ignore


class ClosedReader(CommandLineTestCase):
    def convert_into_closed_pipe(self, **popen):
        """Runs dotsmith -q -o - on a big list into a pipe whose reader takes
        ten bytes and goes; returns the status and standard error."""
        self.write_file("big.txt", RECORDS * 20)
        read_end, write_end = os.pipe()
        program = subprocess.Popen([support.program_path("dotsmith"), "-q", "-o", "-", "big.txt"],
                                   cwd=self.workdir, env=support.plain_environment(), stdin=subprocess.DEVNULL,
                                   stdout=write_end, stderr=subprocess.PIPE, start_new_session=True, **popen)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        os.close(write_end)
        self.assertEqual(len(os.read(read_end, 10)), 10)
        os.close(read_end)
        stderr = program.communicate(timeout=support.TIMEOUT)[1]
        return program.returncode, stderr

    def test_a_reader_that_goes_ends_the_program_silently_by_sigpipe(self):
        self.assertEqual(self.convert_into_closed_pipe(), (-signal.SIGPIPE, b""))
        self.assertEqual(self.names(), ["big.txt"])

    def test_sigpipe_ignored_at_start_stays_ignored_and_the_write_is_reported(self):
        # As nohup and a shell's trap '' PIPE leave it: the write fails.
        code, stderr = self.convert_into_closed_pipe(preexec_fn=ignoring(signal.SIGPIPE), restore_signals=False)
        self.assertEqual((code, stderr.decode()),
                         (32, "dotsmith: cannot write standard output: Broken pipe (runtime error 32 at 0002:0002)\n"))


class IgnoredAtStart(CommandLineTestCase):
    def test_stops_ignored_at_start_stay_ignored(self):
        # nohup's convention: a list on a pipe, the program waiting on it
        # with SIGHUP, SIGINT and SIGTERM ignored from its start; each sent
        # is nothing, and the list is converted whole when it comes.
        text, document = support.document_of("dotsmith", "1")
        read_end, write_end = os.pipe()
        program = subprocess.Popen([support.program_path("dotsmith"), "-q", "-o", "-", "-"], cwd=self.workdir,
                                   env=support.plain_environment(), stdin=read_end, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, start_new_session=True, restore_signals=False,
                                   preexec_fn=ignoring(signal.SIGHUP, signal.SIGINT, signal.SIGTERM))
        self.addCleanup(lambda: program.poll() is None and program.kill())
        os.close(read_end)
        os.write(write_end, text[:5])
        for signum in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
            time.sleep(0.1)
            program.send_signal(signum)
        time.sleep(0.2)
        self.assertIsNone(program.poll(), "a signal ignored at start ended the program")
        os.write(write_end, text[5:])
        os.close(write_end)
        stdout, stderr = program.communicate(timeout=support.TIMEOUT)
        self.assertEqual((program.returncode, stderr, stdout), (0, b"", document))


def write_calls(pid):
    """How many write calls the process has made so far (Linux's
    /proc/PID/io), or None where that cannot be read."""
    try:
        with open("/proc/%d/io" % pid) as io:
            for line in io:
                if line.startswith("syscw:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


class DeviceDocument(CommandLineTestCase):
    def test_a_device_but_a_terminal_gets_whole_batches(self):
        # 20 000 records into /dev/null, the list on a pipe that stays open
        # once they are all in: the program waits there, converted, and its
        # count of write calls is read. A write per record would be 20 000;
        # 64 KiB batches of some 2.4 MB are under 40.
        records = b"".join(b"%d 42.5 23.25\n" % n for n in range(1, 20001))
        read_end, write_end = os.pipe()
        program = subprocess.Popen([support.program_path("dotsmith"), "-q", "-o", "/dev/null", "-"],
                                   cwd=self.workdir, env=support.plain_environment(), stdin=read_end,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        os.close(read_end)
        before = write_calls(program.pid)
        if before is None:
            os.close(write_end)
            program.wait(timeout=support.TIMEOUT)
            self.skipTest("/proc/PID/io cannot be read here")
        os.write(write_end, records)
        # Converted once the pipe is empty and the program waits on it.
        deadline = time.monotonic() + support.TIMEOUT
        while unread(write_end) or not self.waits_on_its_list(program.pid):
            self.assertLess(time.monotonic(), deadline, "the list was never read whole")
            time.sleep(0.01)
        writes = write_calls(program.pid)
        os.close(write_end)
        self.assertEqual(program.wait(timeout=support.TIMEOUT), 0)
        self.assertLess(writes, 100)

    @staticmethod
    def waits_on_its_list(pid):
        """Whether the process sleeps (in its wait on the list) rather than runs."""
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "S"


BLOCK = 128
# The last writes to a stalled reader have half a second in all; a run that
# is stopped there ends within that and what the machine adds. A bound three
# times as long still fails when that time is doubled or more.
LAST_WRITES_WITHIN = 1.5


def unread(pipe_end):
    """How many bytes wait in the pipe (either end of it)."""
    count = array.array("i", [0])
    fcntl.ioctl(pipe_end, termios.FIONREAD, count)
    return count[0]


def process_state(pid):
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def read_all(fd):
    os.set_blocking(fd, False)
    data = b""
    while True:
        try:
            piece = os.read(fd, 65536)
        except BlockingIOError:
            return data
        if not piece:
            return data
        data += piece


class StalledReader(CommandLineTestCase):
    def setUp(self):
        super().setUp()
        if not os.path.exists("/proc/self/stat"):
            self.skipTest("/proc is not mounted: the program's state cannot be seen")

    def start(self, arguments, stdin):
        """dotsmith -q ARGUMENTS with standard output a pipe the test holds
        and does not read; returns the program and the pipe's read end."""
        read_end, write_end = os.pipe()
        program = subprocess.Popen([support.program_path("dotsmith"), "-q"] + arguments, cwd=self.workdir,
                                   env=support.plain_environment(), stdin=stdin, stdout=write_end,
                                   stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        self.addCleanup(os.close, read_end)
        os.close(write_end)
        return program, read_end

    def wait_until(self, condition, what):
        deadline = time.monotonic() + support.TIMEOUT
        while not condition():
            self.assertLess(time.monotonic(), deadline, "timed out waiting for " + what)
            time.sleep(0.01)

    def asleep_with_full_pipe(self, program, read_end):
        """The pipe holds all it takes and the program sleeps in a wait."""
        before = unread(read_end)
        time.sleep(0.1)
        return before > 0 and unread(read_end) == before and process_state(program.pid) == "S"

    def stop_and_check(self, program, read_end, signum, ids, taken_before=b""):
        started = time.monotonic()
        program.send_signal(signum)
        stderr = program.communicate(timeout=support.TIMEOUT)[1]
        took = time.monotonic() - started
        self.assertEqual((program.returncode, stderr), (255, b""))
        self.assertLess(took, LAST_WRITES_WITHIN, "the last writes took %.2f s" % took)
        # The pipe got whole blocks of the document, nothing cut.
        written = taken_before + read_all(read_end)
        self.assertEqual(len(written) % BLOCK, 0, "%d bytes, not whole blocks" % len(written))
        document = expected.placemark_document([(str(n), "23.250000", "42.500000") for n in ids])
        self.assertEqual(written, document[:len(written)], "not a beginning of the document")
        return written

    def test_a_stop_while_the_list_is_silent_and_whole_blocks_wait_for_the_reader(self):
        # The list (a document of two batches) is all in, its writer silent;
        # the first batch filled the pipe, the second waits in the program
        # with the list. A stop ends the run with 255: the blocks that cannot
        # go out are no failure of their own.
        records = b"".join(b"%d 42.5 23.25\n" % n for n in range(1, 1001))
        for signum in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=signum.name):
                list_read, list_write = os.pipe()
                program, read_end = self.start(["-o", "-", "-"], list_read)
                os.close(list_read)
                self.addCleanup(os.close, list_write)
                os.write(list_write, records)
                self.wait_until(lambda: unread(list_write) == 0 and self.asleep_with_full_pipe(program, read_end),
                                "the list read and the pipe full")
                written = self.stop_and_check(program, read_end, signum, range(1, 1001))
                self.assertGreater(len(written), 0)

    def test_a_reader_that_takes_4_kib_and_stalls_does_not_hold_a_stop(self):
        # The program writes a document pipe in pieces of at most PIPE_BUF,
        # each once the pipe has room for it: a write of a whole batch would
        # block in the system, deaf to the stop, once the reader stalls.
        self.write_file("big.txt", RECORDS * 5)
        program, read_end = self.start(["-o", "-", "big.txt"], subprocess.DEVNULL)
        self.wait_until(lambda: self.asleep_with_full_pipe(program, read_end), "the pipe full")
        taken = os.read(read_end, 4096)
        self.wait_until(lambda: self.asleep_with_full_pipe(program, read_end), "the pipe full again")
        self.stop_and_check(program, read_end, signal.SIGTERM, list(range(1, 2001)) * 5, taken)

    def test_a_document_pipe_gets_pieces_of_at_most_pipe_buf(self):
        # Each piece goes once the pipe has room for it, so no write can
        # block in the system: with a reader that keeps up, 4 KiB pieces
        # (Linux's PIPE_BUF) mean at least a write call per 4 KiB taken; a
        # whole batch per write would be one per 64 KiB.
        records = b"".join(b"%d 42.5 23.25\n" % n for n in range(1, 3001))
        list_read, list_write = os.pipe()
        program, read_end = self.start(["-o", "-", "-"], list_read)
        os.close(list_read)
        self.addCleanup(os.close, list_write)
        before = write_calls(program.pid)
        if before is None:
            self.skipTest("/proc/PID/io cannot be read here")
        os.write(list_write, records)
        taken = b""
        # Read as it comes until the program sleeps on its silent list with
        # nothing left in the pipe.
        deadline = time.monotonic() + support.TIMEOUT
        while True:
            taken += read_all(read_end)
            if unread(list_write) == 0 and process_state(program.pid) == "S" and unread(read_end) == 0:
                break
            self.assertLess(time.monotonic(), deadline, "the document never came")
            time.sleep(0.01)
        writes = write_calls(program.pid) - before
        self.assertGreaterEqual(len(taken), 4 * 65536)
        self.assertGreaterEqual(writes, len(taken) // 4096)


class MissingStandardError(CommandLineTestCase):
    def test_descriptor_2_closed_at_start_is_the_null_device(self):
        # Started with descriptor 2 closed, the program opens it on the null
        # device before anything else: no file of its own (the list, the
        # wake pipe, a document; in the dialogue the terminal) takes the
        # number and gets the error lines. Seen while it waits on its list.
        read_end, write_end = os.pipe()
        program = subprocess.Popen([support.program_path("dotsmith"), "-q", "-o", "out.kml", "-"],
                                   cwd=self.workdir, env=support.plain_environment(), stdin=read_end,
                                   stdout=subprocess.DEVNULL, start_new_session=True, close_fds=True,
                                   preexec_fn=lambda: os.close(2))
        self.addCleanup(lambda: program.poll() is None and program.kill())
        os.close(read_end)
        self.addCleanup(os.close, write_end)
        if not os.path.exists("/proc/self/fd/0"):
            self.skipTest("/proc is not mounted: the program's descriptors cannot be seen")
        # Once it sleeps in its wait on the list, with a descriptor 2.
        deadline = time.monotonic() + support.TIMEOUT
        while True:
            try:
                if process_state(program.pid) == "S":
                    standard_error = os.readlink("/proc/%d/fd/2" % program.pid)
                    break
            except OSError:
                pass
            self.assertLess(time.monotonic(), deadline, "the program never waited on its list")
            time.sleep(0.01)
        self.assertEqual(standard_error, "/dev/null")
