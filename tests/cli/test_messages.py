"""The messages of the command-line mode: English, in Bulgarian under a
Bulgarian locale through the installed catalogue, a catalogue that covers
every message of the sources, and the progress line on a terminal only."""

import os
import pty
import select
import re
import shutil
import subprocess
import tempfile
import time

import support
from support import CommandLineTestCase

SOURCE = os.environ.get("PROJECT_SOURCE_DIR",
                        os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


class Bulgarian(CommandLineTestCase):
    def setUp(self):
        super().setUp()
        if not support.locale_available(support.BULGARIAN):
            self.skipTest("the locale %s is not there (tools/install-deps makes it)" % support.BULGARIAN)
        self.bulgarian = support.plain_environment(LANG=support.BULGARIAN)

    def test_usage_errors_and_failures_in_bulgarian(self):
        done = self.run_program("dotsmith", "-f", "9", "a.txt", env=self.bulgarian)
        self.assertRan(done, 64, "dotsmith: неправилен вариант на записа „9“: вариантите са 1, 2 и 3\n"
                                 "Употреба: dotsmith [ОПЦИЯ]... СПИСЪК...\n"
                                 "Вижте „dotsmith --help“ за повече информация.\n")
        self.write_file("points.txt", b"7 42.5 23.25\n8 42,5 23.25\n")
        done = self.run_program("tracesmith", "points.txt", env=self.bulgarian)
        self.assertRan(done, 106, "points.txt:2:3: tracesmith: „42,5“ не е число "
                                  "(грешка при изпълнение 106 в 0001:0011)\n")
        self.write_file("one.txt", b"7 95 23.25\n")
        done = self.run_program("tracesmith", "one.txt", env=self.bulgarian)
        self.assertRan(done, 0, "one.txt:1: tracesmith: географската ширина 95.000000 е извън -90..90: "
                                "да не са разменени колоните?\n"
                                "tracesmith: one.txt: списъкът има 1 точка, а начупената линия иска поне две\n")
        done = self.run_program("dotsmith", "-t", "xml", "a.txt", env=self.bulgarian)
        self.assertEqual(done.stderr.decode().splitlines()[0],
                         "dotsmith: неизвестен формат на документа „xml“: форматите са kml, kmz, geojson и gpx")
        done = self.run_program("dotsmith", "-t", "gpx", "--color=ff0000", "one.txt", env=self.bulgarian)
        self.assertRan(done, 0, "dotsmith: GPX няма стилове: --color се пренебрегва\n"
                                "one.txt:1: dotsmith: географската ширина 95.000000 е извън -90..90: "
                                "да не са разменени колоните?\n")
        done = self.run_program("dotsmith", "--help", env=self.bulgarian)
        self.assertEqual(done.returncode, 0)
        self.assertTrue(done.stdout.decode().startswith("Употреба: dotsmith [ОПЦИЯ]... СПИСЪК...\n"))

    def test_only_the_messages_follow_the_locale(self):
        # LC_ALL=C outranks LANG: English.
        done = self.run_program("dotsmith", "-x", "a.txt", env=support.plain_environment(
            LANG=support.BULGARIAN, LC_ALL="C"))
        self.assertEqual(done.stderr.decode().splitlines()[0], "dotsmith: invalid option -- 'x'")
        # A Bulgarian number convention alone changes nothing.
        done = self.run_program("dotsmith", "-x", "a.txt", env=support.plain_environment(
            LC_NUMERIC=support.BULGARIAN))
        self.assertEqual(done.stderr.decode().splitlines()[0], "dotsmith: invalid option -- 'x'")

    def test_installed_the_catalogue_serves_the_installed_programs(self):
        build = os.path.dirname(os.path.dirname(support.program_path("dotsmith")))
        prefix = tempfile.mkdtemp(prefix="cli-prefix-")
        self.addCleanup(shutil.rmtree, prefix, True)
        done = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        for path in ("bin/dotsmith", "share/locale/bg/LC_MESSAGES/coordinate-kml.mo",
                     "share/bash-completion/completions/dotsmith",
                     "share/bash-completion/completions/tracesmith"):
            self.assertTrue(os.path.exists(os.path.join(prefix, path)), path)
        done = subprocess.run([os.path.join(prefix, "bin", "dotsmith"), "-q"], capture_output=True,
                              env=self.bulgarian, stdin=subprocess.DEVNULL, timeout=support.TIMEOUT)
        self.assertEqual(done.returncode, 64)
        self.assertEqual(done.stderr.decode().splitlines()[0], "dotsmith: не е даден списък")


class Catalogue(CommandLineTestCase):
    def msgids(self, path):
        """The message ids of a .po or .pot, each with its plural."""
        text = open(path, encoding="utf-8").read()
        entries = set()
        for block in text.split("\n\n"):
            ids = re.findall(r'^msgid(?:_plural)? ((?:".*"\n?)+)', block + "\n", re.M)
            joined = tuple("".join(re.findall(r'"(.*)"', part)) for part in ids)
            if joined and joined != ("",):
                entries.add(joined)
        return entries

    def test_the_template_and_the_translation_cover_every_message(self):
        xgettext = shutil.which("xgettext")
        msgcmp = shutil.which("msgcmp")
        if not xgettext or not msgcmp:
            self.skipTest("xgettext or msgcmp is missing (package gettext)")
        fresh = self.path("fresh.pot")
        sources = sorted(os.path.join("command_line", name) for name in os.listdir(os.path.join(SOURCE, "command_line"))
                         if name.endswith(".cpp"))
        subprocess.run([xgettext, "--language=C++", "--from-code=UTF-8", "--keyword=tr", "--keyword=trLater", "--keyword=trPlural:1,2",
                        "--output=" + fresh] + sources, cwd=SOURCE, check=True)
        self.assertEqual(self.msgids(os.path.join(SOURCE, "po", "coordinate-kml.pot")), self.msgids(fresh),
                         "po/coordinate-kml.pot is not the sources' (cmake --build BUILD --target pot)")
        done = subprocess.run([msgcmp, os.path.join(SOURCE, "po", "bg.po"), fresh], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, "po/bg.po lacks translations:\n" + done.stderr)
        done = subprocess.run(["msgfmt", "--check", "--output-file=/dev/null", os.path.join(SOURCE, "po", "bg.po")],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)


class Progress(CommandLineTestCase):
    """The list comes through a FIFO in two parts with a pause between them
    longer than the redraw interval, so the line is due whatever the
    machine's speed."""

    FIRST = b"".join(b"%d 42.5 23.25\n" % n for n in range(1, 5001))
    SECOND = b"".join(b"%d 42.5 23.25\n" % n for n in range(5001, 10001))

    def convert_in_two_parts(self, stderr, *options):
        os.mkfifo(self.path("list.txt"))
        program = subprocess.Popen([support.program_path("dotsmith")] + list(options) + ["list.txt"],
                                   cwd=self.workdir, env=support.plain_environment(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stderr, start_new_session=True)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        with open(self.path("list.txt"), "wb") as fifo:
            fifo.write(self.FIRST)
            fifo.flush()
            time.sleep(0.3)
            fifo.write(self.SECOND)
        return program

    def test_a_progress_line_on_a_terminal_cleared_at_the_end(self):
        controller, terminal = pty.openpty()
        self.addCleanup(os.close, controller)
        program = self.convert_in_two_parts(terminal)
        os.close(terminal)
        self.assertEqual(program.wait(timeout=support.TIMEOUT), 0)
        shown = b""
        while True:
            try:
                piece = os.read(controller, 4096)
            except OSError:  # the terminal's other end is closed: all read
                break
            if not piece:
                break
            shown += piece
        self.assertRegex(shown, rb"^(\r[^\r\n]*\x1b\[K)+$")
        # Drawn from the wait on the silent list: the first part's count.
        self.assertIn(b"\rdotsmith: list.txt: 5000 records\x1b[K", shown)
        self.assertTrue(shown.endswith(b"\r\x1b[K"), "cleared at the end")
        self.assertEqual(self.read_file("list.kml").count(b"<Placemark>"), 10000)

    def test_shown_while_a_short_list_stalls_at_most_ten_times_a_second(self):
        # Three records, then the writer stays silent: the line comes from the
        # wait and its timer, not from a count of records. Over the stall it
        # is redrawn at most ten times a second.
        controller, terminal = pty.openpty()
        self.addCleanup(os.close, controller)
        os.mkfifo(self.path("list.txt"))
        program = subprocess.Popen([support.program_path("dotsmith"), "list.txt"], cwd=self.workdir,
                                   env=support.plain_environment(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=terminal, start_new_session=True)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        os.close(terminal)
        shown = b""
        with open(self.path("list.txt"), "wb") as fifo:
            fifo.write(b"1 42.5 23.25\n2 42.5 23.25\n3 42.5 23.25\n")
            fifo.flush()
            started = time.monotonic()
            deadline = started + support.TIMEOUT
            while b"list.txt: 3 records" not in shown:
                self.assertLess(time.monotonic(), deadline, "no progress line while the list stalls: %r" % shown)
                ready, _, _ = select.select([controller], [], [], 0.05)
                if ready:
                    shown += os.read(controller, 4096)
            time.sleep(1.0)
            os.set_blocking(controller, False)
            try:
                shown += os.read(controller, 65536)
            except BlockingIOError:
                pass
            stalled = time.monotonic() - started
        self.assertEqual(program.wait(timeout=support.TIMEOUT), 0)
        draws = shown.count(b"records\x1b[K")
        self.assertLessEqual(draws, 10 * stalled + 1, "%d redraws in %.2f s" % (draws, stalled))
        self.assertGreater(draws, 1, "redrawn while the list stays silent")

    def test_nothing_of_it_elsewhere_or_with_quiet(self):
        for stderr, options in ((subprocess.PIPE, ()), ("terminal", ("-q",))):
            with self.subTest(options=options):
                self.setUp()
                if stderr == "terminal":
                    controller, terminal = pty.openpty()
                    self.addCleanup(os.close, controller)
                    program = self.convert_in_two_parts(terminal, *options)
                    os.close(terminal)
                    self.assertEqual(program.wait(timeout=support.TIMEOUT), 0)
                    os.set_blocking(controller, False)
                    try:
                        shown = os.read(controller, 4096)
                    except (BlockingIOError, OSError):
                        shown = b""
                    self.assertEqual(shown, b"")
                else:
                    program = self.convert_in_two_parts(stderr, *options)
                    self.assertEqual(program.communicate(timeout=support.TIMEOUT)[1], b"")
                    self.assertEqual(program.returncode, 0)
