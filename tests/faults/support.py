"""What the fault tests share: the end-to-end terminal harness, a launcher
that measures the program or runs it as another user or under a file size
limit, and the steps of a dialogue that ends in a document or a report."""

import os
import shlex
import stat
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

import expected  # noqa: E402
import harness  # noqa: E402
from harness import TerminalRun  # noqa: E402

LAUNCHER = os.path.join(HERE, "launch.py")
# The unprivileged user that permission faults run as when the tests run as
# root, for whom no permission bit counts.
UNPRIVILEGED_USER = "nobody"
# Peak resident size allowed for a run on any of the hostile inputs; the
# reader works in fixed blocks, so a list of any size fits in this. A build
# with the address checks keeps shadow memory and a quarantine on top, and
# says so through the environment.
RSS_LIMIT_MIB = int(os.environ.get("FAULTS_RSS_LIMIT_MIB", "32"))
# A run on 100 MB of input ends well within this on a loaded two-core machine.
LONG_RUN_SECONDS = float(os.environ.get("FAULTS_LONG_RUN_SECONDS", "120"))


def can_run_unprivileged():
    """Whether permission bits can be made to count: we are not root, or we
    are root and can start a program as the unprivileged user."""
    if os.geteuid() != 0:
        return True, None
    try:
        import pwd
        pwd.getpwnam(UNPRIVILEGED_USER)
    except KeyError:
        return False, "no user %r to drop the root privileges to" % UNPRIVILEGED_USER
    return True, None


class FaultTestCase(harness.TerminalTestCase):

    def fresh_workdir(self):
        super().fresh_workdir()
        # An unprivileged program must be able to work in the folder.
        os.chmod(self.workdir, 0o777)

    # --- starting ---------------------------------------------------------------

    def start_launched(self, name, rss=False, file_size_limit=None, unprivileged=False, **options):
        """Starts program `name` through launch.py. Returns the run and the
        path of the file that will hold its peak resident size (KiB)."""
        arguments = [sys.executable, LAUNCHER]
        rss_file = None
        if rss:
            # Written by the program's side, which may be unprivileged.
            folder = tempfile.mkdtemp(prefix="rss-", dir=self.workdir + ".runs")
            os.chmod(folder, 0o777)
            rss_file = os.path.join(folder, "peak")
            arguments += ["--rss", rss_file]
        if file_size_limit is not None:
            arguments += ["--file-size-limit", str(file_size_limit)]
        if unprivileged and os.geteuid() == 0:
            arguments += ["--as-user", UNPRIVILEGED_USER]
        arguments.append(harness.program_path(name))
        script = tempfile.mktemp(prefix="launch-", dir=self.workdir + ".runs")
        with open(script, "w") as file:
            file.write("#!/bin/sh\nexec %s\n" % " ".join(shlex.quote(a) for a in arguments))
        os.chmod(script, 0o755)
        os.chmod(self.workdir + ".runs", 0o755)
        run = TerminalRun(script, self.workdir, **options)
        self.runs.append(run)
        return run, rss_file

    def require_unprivileged(self):
        possible, reason = can_run_unprivileged()
        if not possible:
            self.skipTest(reason)

    # --- the dialogue ---------------------------------------------------------------

    def give_source(self, run, source):
        self.wait_for_source_prompt(run)
        run.type_text(source)
        run.press("Enter")

    def give_result(self, run, result):
        self.wait_for_result_prompt(run)
        run.type_text(result)
        run.press("Enter")

    def answer_until_conversion(self, run, source, result, key="1"):
        self.give_source(run, source)
        self.give_result(run, result)
        self.wait_for_question(run)
        run.type_text(key)

    def wait_for_end_of_conversion(self, run, timeout=harness.TIMEOUT):
        """Waits until the run shows its closing line or a report; returns
        None for the closing line, else the report's text."""
        def seen():
            screen = run.screen()
            if "Runtime error" in screen:
                return "report"
            if expected.FINISHED.strip() in screen:
                return "finished"
            if run.exit_status() is not None:
                return "ended"
            return None
        what = harness.wait_until(seen, lambda: "waiting for the end of the conversion\n" + run.describe(),
                                  timeout)
        if what == "report":
            # The report may still be being drawn: wait for it whole.
            harness.wait_until(lambda: expected.REPORT.search(run.screen()),
                               lambda: "an unfinished report\n" + run.describe())
            return expected.REPORT.search(run.screen()).group(0)
        if what == "ended":
            self.fail("the program ended without a closing line or report\n" + run.describe())
        return None

    def assertReport(self, run, code):
        """Waits for the report with `code`, dismisses it, and checks the exit
        code, the same line on standard error and the terminal."""
        report = self.wait_for_end_of_conversion(run)
        self.assertIsNotNone(report, "no report, the run finished\n" + run.describe())
        found = expected.REPORT.search(report)
        self.assertEqual(int(found.group(1)), code, "the report's code\n" + run.describe())
        self.assertIsNone(run.exit_status(), "ended before the report was dismissed\n" + run.describe())
        run.press("Enter")
        self.assertEqual(run.wait_for_exit(), code, run.describe())
        self.assertIn(report, run.stderr(), "the report line is not on standard error")
        self.assertTerminalRestored(run)
        return report

    def assertFinished(self, run, timeout=harness.TIMEOUT):
        """Waits for the closing line, ends the run with a key and checks
        exit code 0 and the terminal."""
        report = self.wait_for_end_of_conversion(run, timeout)
        self.assertIsNone(report, "the run stopped with a report\n" + run.describe())
        run.type_text("x")
        self.assertEqual(run.wait_for_exit(), 0, run.describe())
        self.assertTerminalRestored(run)

    def assertPeakMemoryBounded(self, rss_file):
        with open(rss_file) as file:
            kib = int(file.read().split()[-1])
        self.assertLess(kib, RSS_LIMIT_MIB * 1024,
                        "peak resident size %.1f MiB, more than %d MiB" % (kib / 1024, RSS_LIMIT_MIB))

    # --- files ---------------------------------------------------------------------

    def snapshot(self, name):
        """The bytes and the status of a file, to show it was not touched."""
        path = self.path(name)
        info = os.lstat(path)
        content = self.read_file(name) if stat.S_ISREG(info.st_mode) else None
        return content, info.st_mode, info.st_size, info.st_mtime_ns, info.st_ino

    def assertCutDocument(self, name, program, points):
        """The result holds at most a beginning of the document for `points`,
        never its tail."""
        written = self.read_file(name)
        most = expected.DOCUMENTS[program](points, tail=False)
        self.assertTrue(most.startswith(written),
                        "%s is not a beginning of the document (%d bytes): %r..."
                        % (name, len(written), written[:200]))
