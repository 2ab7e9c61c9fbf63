#!/usr/bin/env python3
"""Runs one conversion as a person would, on a pseudo-terminal.

The programs talk to their controlling terminal, not to standard input and
output, so the run gets a pseudo-terminal of 80x25 as its controlling
terminal. The driver waits for each question of the dialogue on the screen
and types the answer there: the source name and Enter, the result name and
Enter, the form key, and after the closing line one more key. Every byte the
terminal receives is counted.

The cost of the run (wall and CPU seconds, peak resident memory) comes from
bench_measure, which forks the program and reports its rusage.
"""

import argparse
import json
import os
import pty
import re
import select
import signal
import struct
import sys
import tempfile
import time

import fcntl
import termios

# What each step waits for on the screen, and what is typed then. The words
# are taken from the questions and the closing line of the dialogue.
SOURCE_PROMPT = "Приема"
RESULT_PROMPT = "Записва"
FORM_PROMPT = "вашият вариант"
CLOSING_LINE = "завършен"

# Control sequences and title strings, dropped before the screen text is
# searched: a row may be drawn with cursor moves in the middle.
_CONTROL = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[@-_]")
# How much unmatched screen text is kept for the search.
_SEARCH_WINDOW = 64 * 1024


class DialogueError(RuntimeError):
    pass


def _set_window_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def converse(measure, program, source, result, key, timeout=900.0, rows=25, columns=80):
    """Runs `program` through its dialogue; returns what it cost.

    `program` is a path, or a command line as a list (a program under a
    profiler, say).

    The result: wall, user, system and CPU seconds, peak resident memory in
    KiB, the exit code, the bytes the terminal received in all and while
    converting (from the key to the closing line), and the seconds the
    conversion took as seen on the terminal.
    """
    command = [program] if isinstance(program, str) else list(program)
    report_fd, report = tempfile.mkstemp(prefix="bench-measure-", suffix=".txt")
    os.close(report_fd)
    environment = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    pid, master = pty.fork()
    if pid == 0:
        try:
            _set_window_size(0, rows, columns)
            os.execve(measure, [measure, report, *command], environment)
        finally:
            os._exit(127)

    steps = [
        (SOURCE_PROMPT, source.encode() + b"\r"),
        (RESULT_PROMPT, result.encode() + b"\r"),
        (FORM_PROMPT, key.encode()),
        (CLOSING_LINE, b"\r"),
    ]
    deadline = time.monotonic() + timeout
    pending = b""
    received = 0
    received_at_key = None
    received_at_close = None
    key_sent_at = None
    closing_seen_at = None
    step = 0
    try:
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise DialogueError(f"no progress within {timeout:.0f} s at step {step}: "
                                    f"{_screen_text(pending)[-300:]!r}")
            ready, _, _ = select.select([master], [], [], min(left, 1.0))
            if not ready:
                continue
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break  # the terminal is gone: the program and its measure ended
            if not chunk:
                break
            received += len(chunk)
            if step >= len(steps):
                continue
            pending += chunk
            text = _screen_text(pending)
            word = steps[step][0].encode()
            if word in text:
                os.write(master, steps[step][1])
                if steps[step][0] == FORM_PROMPT:
                    key_sent_at = time.monotonic()
                    received_at_key = received
                elif steps[step][0] == CLOSING_LINE:
                    closing_seen_at = time.monotonic()
                    received_at_close = received
                step += 1
                pending = b""
            else:
                pending = pending[-_SEARCH_WINDOW:]
        _, status = os.waitpid(pid, 0)
    except BaseException:
        try:
            os.killpg(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        raise
    finally:
        os.close(master)

    try:
        with open(report) as measured:
            fields = measured.read().split()
    finally:
        os.unlink(report)
    if step < len(steps) or len(fields) != 5:
        code = os.waitstatus_to_exitcode(status)
        raise DialogueError(f"{os.path.basename(command[0])} ended (exit {code}) at step {step} "
                            f"of the dialogue: {_screen_text(pending)[-300:]!r}")
    wall, user, system = (float(f) for f in fields[:3])
    return {
        "wall": wall,
        "user": user,
        "system": system,
        "cpu": user + system,
        "maxrss_kib": int(fields[3]),
        "exit_code": os.waitstatus_to_exitcode(int(fields[4])),
        "terminal_bytes": received,
        "conversion_terminal_bytes": received_at_close - received_at_key,
        "conversion_wall": closing_seen_at - key_sent_at,
    }


def _screen_text(raw):
    return _CONTROL.sub(b"", raw)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--measure", required=True, help="the bench_measure program")
    parser.add_argument("program")
    parser.add_argument("source")
    parser.add_argument("result")
    parser.add_argument("key", choices=["1", "2", "3"])
    args = parser.parse_args()
    try:
        cost = converse(os.path.abspath(args.measure), os.path.abspath(args.program),
                        args.source, args.result, args.key)
    except DialogueError as error:
        print(f"drive: {error}", file=sys.stderr)
        return 1
    print(json.dumps(cost))
    return 0 if cost["exit_code"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
