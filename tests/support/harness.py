"""Drives the built programs in a real terminal, for the end-to-end and
fault tests.

Each run gets a private tmux server (its socket in the test's own temporary
folder) with one 80x25 pane, in which pane_runner.py starts the program.
Keys go in with send-keys, the screen comes out with capture-pane, and the
title, cursor and screen mode with display-message. Everything waits by
polling with a timeout, so a slow machine makes the suite slower, not flaky;
a file that is not there yet counts as "not yet".
"""

import contextlib
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import expected
import pane_runner
from work_folder import WorkFolder

COLUMNS = 80
ROWS = 25
# Generous, since a loaded machine may be slow to start a tmux server; a
# passing test never waits this long.
TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "10"))
POLL_INTERVAL = 0.01

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "pane_runner.py")
PROGRAM_VARIABLES = {"dotsmith": "DOTSMITH", "tracesmith": "TRACESMITH"}


def missing_tools():
    return [tool for tool in ("tmux", "xmllint", "stty") if shutil.which(tool) is None]


def program_path(name):
    """The built program, from the environment CTest sets (DOTSMITH,
    TRACESMITH)."""
    variable = PROGRAM_VARIABLES[name]
    path = os.environ.get(variable)
    if not path:
        raise unittest.SkipTest("%s is not set: give the path of the built %s" % (variable, name))
    if not os.access(path, os.X_OK):
        raise AssertionError("%s=%s is not an executable program (not built?)" % (variable, path))
    return os.path.abspath(path)


def wait_until(condition, describe, timeout=TIMEOUT):
    """Polls `condition` until it returns something true and returns that;
    on timeout fails with describe(), which should say what was seen. A
    condition that looks at a file not yet made is not met yet."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except FileNotFoundError:
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.1f s\n%s" % (timeout, describe()))
        time.sleep(POLL_INTERVAL)


class TerminalRun:
    """One program in one tmux pane of 80x25."""

    def __init__(self, program, workdir, stdin=None, stdout=None, forward_hangup=True):
        self.program = program
        self.workdir = workdir
        # The runner's files and the tmux socket, apart from the program's own.
        self.rundir = tempfile.mkdtemp(prefix="run-", dir=workdir + ".runs")
        self.socket = os.path.join(self.rundir, "tmux-socket")
        # The pane's command goes through a plain shell, whatever the user's
        # own login shell (nologin, for an account that has none).
        self.environment = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", SHELL="/bin/sh")
        self.environment.pop("TMUX", None)
        config = os.path.join(self.rundir, "tmux.conf")
        with open(config, "w") as file:
            # No status line, so the pane is the whole 80x25 window.
            file.write("set -g status off\nset -g history-limit 100\nset -g default-shell /bin/sh\n")
        command = [sys.executable, RUNNER, self.rundir, workdir, program]
        if stdin:
            command += ["--stdin", stdin]
        if stdout:
            command += ["--stdout", stdout]
        if not forward_hangup:
            command.append("--keep-hangup")
        pane_command = "exec " + " ".join(shlex.quote(part) for part in command)
        subprocess.run(["tmux", "-u", "-S", self.socket, "-f", config, "new-session", "-d",
                        "-x", str(COLUMNS), "-y", str(ROWS), pane_command],
                       env=self.environment, check=True, timeout=TIMEOUT)
        self.server_alive = True

    # --- tmux ---------------------------------------------------------------

    def tmux(self, *arguments, check=True):
        done = subprocess.run(["tmux", "-u", "-S", self.socket] + list(arguments),
                              env=self.environment, capture_output=True, text=True,
                              timeout=TIMEOUT)
        if check and done.returncode != 0:
            raise AssertionError("tmux %s failed: %s\nrun files:\n%s"
                                 % (" ".join(arguments), done.stderr.strip(), self.describe_files()))
        return done.stdout

    def display(self, fmt):
        return self.tmux("display-message", "-p", fmt).rstrip("\n")

    # --- typing ---------------------------------------------------------------

    def type_text(self, text):
        """Types the characters as they are (Cyrillic, blanks and control
        characters such as CR included)."""
        self.tmux("send-keys", "-l", "--", text)

    type = type_text  # for dialogue.walk

    def press(self, *keys):
        """Presses named keys: Enter, BSpace, Escape, C-c, Up, ..."""
        self.tmux("send-keys", *keys)

    # --- reading the terminal ---------------------------------------------------

    def screen_rows(self):
        """The 25 rows as shown, trailing blanks kept (-N)."""
        rows = self.tmux("capture-pane", "-p", "-N").split("\n")[:ROWS]
        return rows + [""] * (ROWS - len(rows))

    def trimmed_rows(self):
        """The 25 rows as shown, trailing blanks removed."""
        return [row.rstrip() for row in self.screen_rows()]

    def screen(self):
        return "\n".join(self.trimmed_rows())

    def row(self, number):
        """Row `number` (1..25), trailing blanks removed."""
        return self.trimmed_rows()[number - 1]

    def title(self):
        return self.display("#{pane_title}")

    def cursor(self):
        """(column, row), both counted from 1 as the dialogue counts them."""
        x, y = self.display("#{cursor_x} #{cursor_y}").split()
        return int(x) + 1, int(y) + 1

    def cursor_visible(self):
        return self.display("#{cursor_flag}") == "1"

    def alternate_screen(self):
        return self.display("#{alternate_on}") == "1"

    def describe(self):
        try:
            screen = self.screen_rows()
            picture = "\n".join("%2d|%s|" % (n + 1, row) for n, row in enumerate(screen))
            state = "title=%r cursor=%r alternate=%r" % (self.title(), self.cursor(),
                                                          self.alternate_screen())
        except Exception as error:  # the server may be gone after a hang-up
            picture, state = "(screen unavailable: %s)" % error, ""
        return "screen:\n%s\n%s\n%s" % (picture, state, self.describe_files())

    def describe_files(self):
        notes = []
        for name in ("status", "stderr", "stty-before", "stty-after"):
            path = os.path.join(self.rundir, name)
            if os.path.exists(path):
                with open(path, encoding="utf-8", errors="replace") as file:
                    notes.append("%s: %r" % (name, file.read()[:500]))
        return "\n".join(notes)

    # --- waiting ---------------------------------------------------------------

    def wait_for_text(self, text, timeout=TIMEOUT):
        wait_until(lambda: text in self.screen(), lambda: "waiting for %r\n%s" % (text, self.describe()),
                   timeout)

    def wait_for_row(self, number, text, timeout=TIMEOUT):
        wait_until(lambda: self.row(number) == text,
                   lambda: "waiting for row %d to read %r\n%s" % (number, text, self.describe()), timeout)

    def wait_for_cursor(self, column, row, timeout=TIMEOUT):
        wait_until(lambda: self.cursor() == (column, row),
                   lambda: "waiting for the cursor at column %d, row %d\n%s"
                   % (column, row, self.describe()), timeout)

    def wait_for_screen(self, rows, timeout=TIMEOUT):
        """Waits until the 25 rows (trailing blanks removed) read `rows`."""
        def differences():
            shown = self.trimmed_rows()
            return ["row %d: shown %r, expected %r" % (n + 1, a, b)
                    for n, (a, b) in enumerate(zip(shown, rows)) if a != b]
        wait_until(lambda: not differences(),
                   lambda: "waiting for the screen\n%s\n%s" % ("\n".join(differences()), self.describe()),
                   timeout)

    def wait_for(self, wait, timeout=TIMEOUT):
        """Waits for one of the waits of the dialogue (dialogue.WAITS) with
        names that fit their rows: its text in its row, and the cursor where
        the answer goes."""
        if wait == "source prompt":
            self.wait_for_row(3, expected.SOURCE_PROMPT.rstrip(), timeout)
            self.wait_for_cursor(len(expected.SOURCE_PROMPT) + 1, 3, timeout)
        elif wait == "result prompt":
            self.wait_for_row(4, expected.RESULT_PROMPT.rstrip(), timeout)
            self.wait_for_cursor(len(expected.RESULT_PROMPT) + 1, 4, timeout)
        elif wait == "form question":
            self.wait_for_row(expected.KEY_ROW, expected.QUESTION.rstrip(), timeout)
            self.wait_for_cursor(expected.KEY_COLUMN, expected.KEY_ROW, timeout)
        elif wait == "last wait":
            self.wait_for_row(16, expected.FINISHED.rstrip(), timeout)
        else:
            raise ValueError("no such wait: %r" % wait)

    def wait_for_title(self, title, timeout=TIMEOUT):
        wait_until(lambda: self.title() == title,
                   lambda: "waiting for the title %r\n%s" % (title, self.describe()), timeout)

    def exit_status(self):
        """The program's exit status once it has ended, else None."""
        try:
            with open(os.path.join(self.rundir, "status")) as file:
                text = file.read()
        except FileNotFoundError:
            return None
        return int(text) if text.isdigit() else text

    def wait_for_exit(self, timeout=TIMEOUT):
        wait_until(lambda: self.exit_status() is not None,
                   lambda: "waiting for the program to end\n%s" % self.describe(), timeout)
        return self.exit_status()

    def still_running_after(self, seconds):
        """True when the program has not ended within `seconds`. Only for
        checking that something does NOT end the program."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.exit_status() is not None:
                return False
            time.sleep(POLL_INTERVAL)
        return self.exit_status() is None

    def modes(self, when):
        with open(os.path.join(self.rundir, "stty-" + when)) as file:
            return file.read()

    def stderr(self):
        with open(os.path.join(self.rundir, "stderr"), "rb") as file:
            return file.read().decode("utf-8", errors="replace")

    def program_pid(self):
        def pid():
            with open(os.path.join(self.rundir, "pid")) as file:
                return int(file.read())
        return wait_until(pid, lambda: "no pid file\n" + self.describe())

    # --- ending -------------------------------------------------------------------

    def hang_up(self):
        """Closes the window: tmux kills the pane, the terminal hangs up. With
        the only pane gone the tmux server ends too."""
        self.tmux("kill-pane")
        self.server_alive = False

    def send_signal(self, signum):
        os.kill(self.program_pid(), signum)

    def stop(self, way):
        """Stops the run as a user or the system would: "Ctrl+C" typed, the
        window closed ("hang-up", "terminal closed"), or a signal by its
        name ("SIGINT", "SIGTERM", ...)."""
        if way == "Ctrl+C":
            self.press("C-c")
        elif way in ("hang-up", "terminal closed"):
            self.hang_up()
        else:
            self.send_signal(getattr(signal, way))

    def finish(self):
        """Ends whatever is left of the run: the program (if a test failed
        with it still running) and the tmux server."""
        if self.exit_status() is None and os.path.exists(os.path.join(self.rundir, "pid")):
            try:
                os.kill(self.program_pid(), signal.SIGKILL)
            except ProcessLookupError:
                pass
            wait_until(lambda: self.exit_status() is not None,
                       lambda: "the runner did not notice the killed program")
        if self.server_alive:
            self.tmux("kill-server", check=False)
            self.server_alive = False


class TerminalTestCase(WorkFolder, unittest.TestCase):
    """A test with its own temporary folder and any number of program runs,
    all cleaned up afterwards (the folder is kept when E2E_KEEP is set)."""

    maxDiff = None

    @classmethod
    def setUpClass(cls):
        missing = missing_tools()
        if missing:
            raise unittest.SkipTest("not installed: " + ", ".join(missing))

    def setUp(self):
        self.runs = []
        self.fresh_workdir()

    def fresh_workdir(self):
        """A new empty folder for the program to work in; the runs' own
        files go to a folder beside it."""
        self.workdir = tempfile.mkdtemp(prefix="e2e-")
        os.mkdir(self.workdir + ".runs")
        if not os.environ.get("E2E_KEEP"):
            self.addCleanup(shutil.rmtree, self.workdir + ".runs", True)
            self.addCleanup(shutil.rmtree, self.workdir, True)
        # Cleanups run last first: the runs end before their folders go.
        self.addCleanup(self.finish_runs)

    @contextlib.contextmanager
    def case(self, **parameters):
        """One case of a table: a subtest in a fresh folder."""
        with self.subTest(**parameters):
            self.finish_runs()
            self.fresh_workdir()
            yield

    def start(self, name, **options):
        """Starts program `name` (dotsmith, tracesmith) in a new terminal."""
        run = TerminalRun(program_path(name), self.workdir, **options)
        self.runs.append(run)
        return run

    def finish_runs(self):
        while self.runs:
            self.runs.pop().finish()

    def assertWellFormed(self, name):
        done = subprocess.run(["xmllint", "--noout", self.path(name)], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, "xmllint finds %s malformed:\n%s" % (name, done.stderr))

    def assertDocument(self, name, expected):
        """The document is byte for byte `expected`, and well-formed XML."""
        actual = self.read_file(name)
        self.assertEqual(actual.decode("latin-1").split("\n"), expected.decode("latin-1").split("\n"),
                         "document %s differs" % name)
        self.assertEqual(actual, expected)
        self.assertWellFormed(name)

    def assertTerminalRestored(self, run):
        """After the program has ended with its terminal still there: the
        modes, the main screen, the title and the cursor as before."""
        self.assertEqual(run.modes("after"), run.modes("before"),
                         "terminal modes (stty -g) changed\n" + run.describe())
        self.assertFalse(run.alternate_screen(), "still on the alternate screen\n" + run.describe())
        self.assertIn(pane_runner.MAIN_SCREEN_MARKER, run.screen(),
                      "the main screen is not back\n" + run.describe())
        self.assertEqual(run.title(), pane_runner.TITLE_BEFORE, "title not restored\n" + run.describe())
        self.assertTrue(run.cursor_visible(), "cursor left hidden\n" + run.describe())


class EndlessList:
    """Feeds a named pipe with the same record for as long as the program
    reads it, so that a conversion is surely under way whenever a test acts,
    however fast the program converts."""

    def __init__(self, path, record):
        self.path = path
        self.record = record
        os.mkfifo(path)
        self.records = 0
        self.thread = threading.Thread(target=self.feed, daemon=True)
        self.thread.start()

    def feed(self):
        block = self.record * 256
        try:
            with open(self.path, "wb", buffering=0) as pipe:
                while True:
                    pipe.write(block)
                    self.records += 256
        except OSError:
            pass  # the program has closed the list
