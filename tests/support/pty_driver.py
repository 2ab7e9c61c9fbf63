"""Runs dotsmith or tracesmith as a person would, under a pseudo-terminal.

The programs draw their console on the controlling terminal and read keys
from it, so each run gets a new session whose controlling terminal is a
fresh 80x25 pseudo-terminal. The session waits for each wait of the
dialogue to show in what the terminal is sent before typing its answer
(dialogue.walk), and notes when each came and how many bytes the terminal
had received by then, for the benchmark.

    with Session([program], cwd=folder) as session:
        dialogue.walk(session, "list.txt", "list.kml", "1", "\\r")
        code = session.finish()

For the tmux harness of the end-to-end tests, which reads the screen
itself, see harness.py.
"""

import collections
import os
import pty
import re
import select
import signal
import struct
import time

import fcntl
import termios

import dialogue
import expected

ROWS, COLUMNS = 25, 80

# Control sequences the terminal would act on rather than show: CSI (cursor,
# erase, modes), OSC (title) and the two-byte escapes.
_CONTROL = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]"
                      rb"|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)"
                      rb"|\x1b[@-Z\\-_]")
# How much of what the terminal was sent is kept while no landmark is found:
# far more than a screen, far less than a document shown in the window.
_SEARCH_WINDOW = 64 * 1024

# A moment of the run: when (time.monotonic()) and how many bytes the
# terminal had received by then.
Mark = collections.namedtuple("Mark", "time received")


class DialogueError(Exception):
    """The program did not show what the dialogue expects in time."""


class ReportShown(DialogueError):
    """The program showed a run-time error report instead of a wait."""

    def __init__(self, report, wait):
        super().__init__(f"{report} instead of the {wait}")
        self.report = report


class Session:
    """One program in a new session on its own pseudo-terminal. `argv` is the
    command (a program, or a program under a measuring or profiling tool);
    `timeout` bounds each wait."""

    def __init__(self, argv, cwd=None, timeout=60.0, rows=ROWS, columns=COLUMNS):
        environment = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.timeout = timeout
        self.pid, self.fd = pty.fork()
        if self.pid == 0:  # the child: its standard streams are the terminal
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
                if cwd is not None:
                    os.chdir(cwd)
                os.execve(argv[0], list(argv), environment)
            finally:
                os._exit(127)
        self.name = os.path.basename(argv[0])
        self.pending = b""   # what the terminal was sent since the last landmark
        self.received = 0    # bytes the terminal was sent in all
        self.closed = False
        self.exit_code = None
        self.reached = {}    # wait -> Mark when it showed
        self.answered = {}   # wait -> Mark when its answer was typed
        self._last_wait = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.exit_code is None:  # a dialogue that failed: end the run
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            os.waitpid(self.pid, 0)
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1
        return False

    def shown(self):
        """What the terminal was sent since the last landmark found, control
        sequences removed. Bytes of a character cut short stay as they are,
        to be completed by the next read."""
        return _CONTROL.sub(b"", self.pending).decode("utf-8", "surrogateescape")

    def _read(self, until):
        remaining = until - time.monotonic()
        if remaining <= 0 or self.closed:
            return False
        ready, _, _ = select.select([self.fd], [], [], remaining)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # EIO: every holder of the terminal's other end is gone
            data = b""
        if not data:
            self.closed = True
            return False
        self.received += len(data)
        self.pending = (self.pending + data)[-_SEARCH_WINDOW:]
        return True

    def expect(self, *landmarks, timeout=None):
        """Waits until one of the texts (or patterns) shows after the last one
        found; returns its index and the text found, and moves past it."""
        timeout = self.timeout if timeout is None else timeout
        until = time.monotonic() + timeout
        while True:
            text = self.shown()
            found = []
            for index, landmark in enumerate(landmarks):
                if isinstance(landmark, re.Pattern):
                    match = landmark.search(text)
                    if match:
                        found.append((match.start(), index, match.end()))
                else:
                    at = text.find(landmark)
                    if at >= 0:
                        found.append((at, index, at + len(landmark)))
            if found:
                start, index, end = min(found)
                self.pending = text[end:].encode("utf-8", "surrogateescape")
                return index, text[start:end]
            if not self._read(until):
                if self.closed:
                    raise DialogueError(f"{self.name} ended before showing {landmarks!r}: {text[-600:]!r}")
                if time.monotonic() >= until:
                    raise DialogueError(f"{landmarks!r} did not show within {timeout} s: {text[-600:]!r}")

    # --- a driver for dialogue.walk --------------------------------------------

    def wait_for(self, wait):
        index, text = self.expect(dialogue.LANDMARKS[wait], expected.REPORT)
        if index == 1:
            raise ReportShown(text, wait)
        self.reached[wait] = Mark(time.monotonic(), self.received)
        self._last_wait = wait

    def type(self, text):
        os.write(self.fd, text.encode("utf-8"))
        if self._last_wait is not None:
            self.answered[self._last_wait] = Mark(time.monotonic(), self.received)

    # --- the end ------------------------------------------------------------------

    def finish(self, timeout=None):
        """Reads what is left until the program ends; returns its exit code."""
        timeout = self.timeout if timeout is None else timeout
        until = time.monotonic() + timeout
        while not self.closed and time.monotonic() < until:
            self._read(until)
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.exit_code = os.waitstatus_to_exitcode(status)
                return self.exit_code
            if time.monotonic() >= until:
                raise DialogueError(f"{self.name} did not end within {timeout} s: {self.shown()[-600:]!r}")
            time.sleep(0.02)


class Run:
    """What a conversion left: its exit code and the report, if one was shown."""

    def __init__(self, exit_code, report):
        self.exit_code = exit_code
        self.report = report


def convert(program, source, result, key, cwd, timeout=60.0):
    """Answers the dialogue of `program` in folder `cwd` through to its last
    key; a run-time error report is dismissed with Enter."""
    with Session([program], cwd=cwd, timeout=timeout) as session:
        report = None
        try:
            dialogue.walk(session, source, result, key, "\r")
        except ReportShown as shown:
            report = shown.report
            session.type("\r")
        return Run(session.finish(), report)
