"""The Windows programs under Wine on a desktop (a virtual display, Xvfb),
as a Windows user meets them there: started from Explorer, in a console of
their own, the command-line mode waits for a key before its window goes;
started from a console they share, it does not; and the dialogue's report
is the system's own message box, read back from the desktop and closed by
a key.

A small Windows program, desktop_user.c, built here with the cross
compiler, does what Explorer and the user do: it starts a program in a
console of its own, reads that console's screen and types into it, reads
the message box of a process and presses a key on it. The desktop has a
Wine prefix of its own, a copy of the suite's, so that its Wine server draws
on the virtual display and the suite's stays without one."""

import os
import selectors
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import expected
import wine
from harness import EndlessList
from work_folder import WorkFolder

TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "10")) * 6
COMPILER = "x86_64-w64-mingw32-gcc-posix"  # tools/install-deps installs it


class Desktop:
    """A virtual display, a copy of the suite's prefix whose server draws
    on it, and desktop_user.exe built for it."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="windows-desktop-")
        self.display = None
        self.xvfb = None
        try:
            self.start()
        except BaseException:
            self.stop()
            raise

    def start(self):
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "desktop_user.c")
        self.user = os.path.join(self.folder, "desktop_user.exe")
        subprocess.run([COMPILER, "-O2", "-Wall", "-municode", "-o", self.user, source, "-luser32", "-lgdi32"],
                       check=True, capture_output=True, timeout=120)
        # The copy: no server of the suite's goes with it (its lock file).
        self.prefix = os.path.join(self.folder, "prefix")
        shutil.copytree(os.environ["WINEPREFIX"], self.prefix, symlinks=True,
                        ignore=lambda folder, names: ["wineserver"] if folder == os.environ["WINEPREFIX"] else [])
        # Xvfb takes the first free display and says which.
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"], pass_fds=(write,), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write)
        with os.fdopen(read) as said:
            number = said.readline().strip()
        if not number:
            raise unittest.SkipTest("Xvfb did not start a display")
        self.display = ":" + number
        quiet = dict(env=self.environment(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, timeout=120)
        subprocess.run(["wineserver", "-p300"], **quiet)
        # The first console and window of the new server start Wine's
        # desktop and services, which live on holding whatever output the
        # program had: here none.
        subprocess.run(["wine", self.user, "start", "cmd.exe", "/c", "exit"], **quiet)

    def environment(self):
        return wine.environment(WINEPREFIX=self.prefix, DISPLAY=self.display)

    def stop(self):
        if self.display:
            subprocess.run(["wineserver", "-k"], env=self.environment(), capture_output=True, timeout=60)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(timeout=60)
        shutil.rmtree(self.folder, ignore_errors=True)

    def unix_process(self, program):
        """The process id, on this system, of the Windows `program` running
        on this desktop's prefix (the one there is)."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as file:
                    command = file.read()
                with open("/proc/%s/environ" % pid, "rb") as file:
                    variables = file.read().split(b"\0")
            except OSError:
                continue  # gone meanwhile, or not ours to look at
            # Its own command line begins with the program's Windows name;
            # the one that started it only names it further on.
            first = command.split(b"\0")[0].lower()
            if first.endswith(program.encode()) and ("WINEPREFIX=" + self.prefix).encode() in variables:
                found.append(int(pid))
        if len(found) != 1:
            raise AssertionError("%d processes of %s on the desktop" % (len(found), program))
        return found[0]

    def ask(self, *arguments):
        """desktop_user's answer, as text."""
        done = subprocess.run(["wine", self.user] + list(arguments), env=self.environment(),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        if done.returncode != 0:
            raise AssertionError("desktop_user %s: %s" % (" ".join(arguments), done.stderr.decode(errors="replace")))
        return done.stdout.decode("utf-8")


class Started:
    """A program that desktop_user started in a console of its own."""

    def __init__(self, desktop, program, *arguments, cwd):
        self.desktop = desktop
        self.launcher = subprocess.Popen(["wine", desktop.user, "start", program] + list(arguments), cwd=cwd,
                                         env=desktop.environment(), stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True,
                                         bufsize=0)
        first = self.launcher.stdout.readline().decode()
        if not first.startswith("pid "):
            raise AssertionError("desktop_user did not start %s: %r" % (program, first))
        self.pid = first.split()[1]
        self.code = None

    def screen(self):
        """The text of the program's console; "" before the console is
        there (a program just started) or after it has gone."""
        try:
            return self.desktop.ask("screen", self.pid)
        except AssertionError:
            return ""

    def type(self, text):
        self.desktop.ask("type", self.pid, text)

    def report(self):
        """The message box the program shows: {fact: value}, {} for none."""
        said = self.desktop.ask("report", self.pid)
        if said.strip() == "none":
            return {}
        return dict(line.split(" ", 1) for line in said.splitlines())

    def wait_until(self, what, look, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            seen = look()
            if seen:
                return seen
            if self.ended_within(0) is not None:
                raise AssertionError("%s: the program ended first, with %d" % (what, self.code))
            if time.monotonic() > deadline:
                raise AssertionError("%s: not seen within %.0f s" % (what, timeout))
            time.sleep(0.2)

    def ended_within(self, seconds):
        """The exit code when the program has ended within `seconds`, else
        None (it is still running)."""
        if self.code is None:
            # Unbuffered, so that a line read is never held back from the
            # selector.
            with selectors.DefaultSelector() as waiting:
                waiting.register(self.launcher.stdout, selectors.EVENT_READ)
                if not waiting.select(seconds):
                    return None
            line = self.launcher.stdout.readline().decode()
            if not line.startswith("exit "):
                raise AssertionError("desktop_user said %r" % line)
            self.code = int(line.split()[1])
            self.launcher.wait(timeout=TIMEOUT)
        return self.code

    def end(self):
        if self.launcher.poll() is None:
            self.launcher.kill()
            self.launcher.wait()
        self.launcher.stdout.close()


class WindowsDesktop(WorkFolder, unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        wine.require_wine()
        for tool in ("Xvfb", COMPILER):
            if shutil.which(tool) is None:
                raise unittest.SkipTest("%s is not installed (tools/install-deps installs it)" % tool)
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="windows-desktop-run-")
        self.addCleanup(shutil.rmtree, self.workdir, True)

    def start(self, program, *arguments):
        started = Started(self.desktop, wine.exe(program), *arguments, cwd=self.workdir)
        self.addCleanup(started.end)
        return started

    def test_started_from_explorer_the_command_line_waits_for_a_key(self):
        # A list dropped on the program: its result, or its error, stays on
        # the screen until a key; the key, not the run, ends the program.
        content, points = expected.LISTS["1"]
        self.write_file("list.txt", content)
        prompt = "Press a key to close this window."
        cases = [
            ("converted", ("-q", "list.txt"), 0, None),
            ("missing", ("missing.txt",), 2, 'dotsmith: cannot open "missing.txt"'),
            ("usage", ("--frobnicate",), 64, "unrecognized option '--frobnicate'"),
        ]
        for name, arguments, code, shown in cases:
            with self.subTest(case=name):
                started = self.start("dotsmith", *arguments)
                screen = started.wait_until("the prompt", lambda: (lambda shown: prompt in shown and shown)(started.screen()))
                self.assertIsNone(started.ended_within(0.5), "ended without a key\n" + screen)
                if shown:
                    # Its rows joined again where the line wrapped.
                    self.assertIn(shown, screen.replace("\n", ""))
                started.type("x")
                self.assertEqual(started.ended_within(TIMEOUT), code, screen)
        self.assertEqual(self.read_file("list.kml"), expected.DOCUMENTS["dotsmith"](points))

    def test_started_in_a_console_it_shares_it_ends_at_once(self):
        # cmd.exe's console is the program's too: no wait, whatever the
        # outcome.
        content, points = expected.LISTS["1"]
        self.write_file("list.txt", content)
        for arguments, code in ((("-q", "list.txt"), 0), (("missing.txt",), 2)):
            with self.subTest(arguments=arguments):
                started = Started(self.desktop, "cmd.exe", "/c", wine.exe("tracesmith"), *arguments, cwd=self.workdir)
                self.addCleanup(started.end)
                self.assertEqual(started.ended_within(TIMEOUT), code)
        self.assertEqual(self.read_file("list.kml"), expected.DOCUMENTS["tracesmith"](points))

    def test_the_report_is_the_systems_message_box(self):
        # A list that is missing (2) and a token that is no number (106):
        # the box over the dialogue's window, which stays as it was, and the
        # key that closes it ends the program with the code.
        self.write_file("bad.txt", b"1 42,5 23\r\n")
        cases = [
            ("missing.txt\r", 2, "Runtime error 2 at 0001:0001.", "enter"),
            ("bad.txt\rbad.kml\r1", 106, "Runtime error 106 at 0001:0011.", "space"),
            ("bad.txt\rbad.kml\r1", 106, "Runtime error 106 at 0001:0011.", "escape"),
        ]
        for answers, code, text, key in cases:
            with self.subTest(answers=answers, key=key):
                started = self.start("dotsmith")
                started.wait_until("the first prompt", lambda: "Приема" in started.screen())
                started.type(answers)
                # Read once the box is there and its icon drawn.
                report = started.wait_until("the message box", lambda: (lambda shown: shown if shown.get("icon") ==
                                                                        "stop 0" else None)(started.report()))
                self.assertEqual(report, {"title": "Error", "text": text, "buttons": "OK", "topmost": "1",
                                          "icon": "stop 0"})
                screen = started.screen()
                self.assertIn(answers.split("\r")[0], screen)
                self.assertNotIn("Runtime error", screen, "the console's own box was drawn too")
                self.assertIsNone(started.ended_within(0.3), "ended while the report was shown")
                self.desktop.ask("press", started.pid, key)
                self.assertEqual(started.ended_within(TIMEOUT), code)

    def test_keys_typed_just_before_a_break_do_not_close_the_inactive_window(self):
        # A break from outside the keys (Windows's Ctrl+Break, and what Wine
        # makes of SIGINT: the console's control event) with keys typed
        # during the conversion still waiting, or just taken: they were
        # typed before the break, and only a key pressed after it closes the
        # window.
        for number, before in enumerate(("x", "xyz\r")):
            with self.subTest(before=before):
                source, result = "endless%d.txt" % number, "endless%d.kml" % number
                feed = EndlessList(self.path(source), b"1 1 1\r\n")
                started = self.start("dotsmith")
                started.wait_until("the first prompt", lambda: "Приема" in started.screen())
                started.type("%s\r%s\r1" % (source, result))
                started.wait_until("the conversion", lambda: feed.records > 100000)
                process = self.desktop.unix_process("dotsmith.exe")
                started.type(before)
                os.kill(process, signal.SIGINT)
                self.assertIsNone(started.ended_within(0.5), "a key typed before the break closed the window")
                started.type("q")
                self.assertEqual(started.ended_within(TIMEOUT), 255)
                self.assertNotIn(b"</kml>", self.read_file(result), "the stopped run's document got its tail")

if __name__ == "__main__":
    unittest.main()
