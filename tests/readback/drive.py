"""Runs dotsmith or tracesmith as a person would, under a pseudo-terminal.

The programs draw their console on the controlling terminal and read keys
from it, so each run gets a new session whose controlling terminal is a
fresh 80x25 pseudo-terminal. The driver waits for each prompt to show before
typing its answer, as a person would, and answers the error report (Enter)
when one shows instead.
"""

import fcntl
import os
import pty
import re
import select
import signal
import struct
import termios
import time

ROWS, COLUMNS = 25, 80

# The dialogue's landmarks, as they appear in the drawn screen.
SOURCE_PROMPT = "(*.txt) ? :"
RESULT_PROMPT = "(*.kml) ? :"
FORM_QUESTION = "Кой е вашият вариант ?"
FINISHED = "Списъка - завършен ..."
REPORT = re.compile(r"Runtime error (\d+) at ([0-9A-F]{4}):([0-9A-F]{4})\.")

# Control sequences the terminal would act on rather than show: CSI (cursor,
# erase, modes), OSC (title) and the two-byte escapes.
_CONTROL = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]"
                      rb"|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)"
                      rb"|\x1b[@-Z\\-_]")


class DialogueError(Exception):
    """The program did not show what the dialogue expects in time."""


class Session:
    """One program in a new session on its own pseudo-terminal."""

    def __init__(self, argv, cwd, env=None):
        env = dict(os.environ if env is None else env)
        env.setdefault("TERM", "xterm")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:  # the child: its standard streams are the terminal
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.raw = bytearray()
        self.closed = False
        self.mark = 0  # how far into the shown text the dialogue has got
        self.exit_code = None

    def shown(self):
        """Everything the terminal was asked to show, control sequences removed."""
        return _CONTROL.sub(b"", bytes(self.raw)).decode("utf-8", "replace")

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
        self.raw += data
        return True

    def expect(self, *landmarks, timeout=60.0):
        """Waits until one of the texts (or patterns) shows after the last one
        found; returns its index and moves past it."""
        until = time.monotonic() + timeout
        while True:
            text = self.shown()
            found = []
            for index, landmark in enumerate(landmarks):
                if isinstance(landmark, re.Pattern):
                    match = landmark.search(text, self.mark)
                    if match:
                        found.append((match.start(), index, match.end()))
                else:
                    at = text.find(landmark, self.mark)
                    if at >= 0:
                        found.append((at, index, at + len(landmark)))
            if found:
                _, index, end = min(found)
                self.mark = end
                return index
            if not self._read(until):
                if self.closed:
                    raise DialogueError(f"the program ended before showing {landmarks!r}:\n{text}")
                if time.monotonic() >= until:
                    raise DialogueError(f"{landmarks!r} did not show within {timeout} s:\n{text}")

    def send(self, text):
        os.write(self.fd, text.encode("utf-8"))

    def finish(self, timeout=60.0):
        """Reads what is left until the program ends; returns its exit code."""
        until = time.monotonic() + timeout
        while not self.closed and time.monotonic() < until:
            self._read(until)
        while time.monotonic() < until:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.exit_code = os.waitstatus_to_exitcode(status)
                break
            time.sleep(0.02)
        else:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            raise DialogueError(f"the program did not end within {timeout} s:\n{self.shown()}")
        os.close(self.fd)
        return self.exit_code


class Run:
    """What a run left: its exit code, the report if one was shown, and the
    text the terminal showed."""

    def __init__(self, exit_code, report, shown):
        self.exit_code = exit_code
        self.report = report
        self.shown = shown


def convert(program, source, result, key, cwd, timeout=60.0):
    """Types the source name, the result name and the form key at their
    prompts, then the last key; an error report is dismissed with Enter."""
    session = Session([program], cwd)
    answers = [(SOURCE_PROMPT, source + "\r"),
               (RESULT_PROMPT, result + "\r"),
               (FORM_QUESTION, key),
               (FINISHED, "\r")]
    report = None
    for landmark, answer in answers:
        if session.expect(landmark, REPORT, timeout=timeout) == 1:
            session.send("\r")
            break
        session.send(answer)
    exit_code = session.finish(timeout)
    match = REPORT.search(session.shown())
    if match:
        report = match.group(0)
    return Run(exit_code, report, session.shown())
