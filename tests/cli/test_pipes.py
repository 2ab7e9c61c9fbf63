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
        while self.unread(write_end) or not self.waits_on_its_list(program.pid):
            self.assertLess(time.monotonic(), deadline, "the list was never read whole")
            time.sleep(0.01)
        writes = write_calls(program.pid)
        os.close(write_end)
        self.assertEqual(program.wait(timeout=support.TIMEOUT), 0)
        self.assertLess(writes, 100)

    @staticmethod
    def unread(pipe_end):
        """How many bytes wait in the pipe."""
        count = array.array("i", [0])
        fcntl.ioctl(pipe_end, termios.FIONREAD, count)
        return count[0]

    @staticmethod
    def waits_on_its_list(pid):
        """Whether the process sleeps (in its wait on the list) rather than runs."""
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "S"
