"""What the fault tests share: the end-to-end terminal harness, a launcher
that measures the program or runs it as another user or under a file size
limit, and the ends of a dialogue: a document or a report."""

import itertools
import os
import pwd
import resource
import shlex
import shutil
import stat
import sys
import tempfile

import expected
import harness
from harness import TerminalRun

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = os.path.join(HERE, "launch.py")
# Peak resident size allowed for a run on any of the hostile inputs; the
# reader works in fixed blocks, so a list of any size fits in this. A build
# with the address checks keeps shadow memory and a quarantine on top, and
# says so through the environment.
RSS_LIMIT_MIB = int(os.environ.get("FAULTS_RSS_LIMIT_MIB", "32"))
# A run on 100 MB of input ends well within this on a loaded two-core machine.
LONG_RUN_SECONDS = float(os.environ.get("FAULTS_LONG_RUN_SECONDS", "120"))


def unprivileged_ids():
    """The user and group that a program runs as, when the tests run as root,
    for its permission bits to count: nobody's where there is such a user,
    else the ids the kernel itself uses for an unknown owner."""
    try:
        entry = pwd.getpwnam("nobody")
        return entry.pw_uid, entry.pw_gid
    except KeyError:
        return 65534, 65534


def reachable_as(ids, program, folder):
    """Whether a process with `ids` can run `program` and work in `folder`:
    tried in a child that takes those ids, since every folder above either
    must let it through."""
    pid = os.fork()
    if pid == 0:
        try:
            os.setgroups([])
            os.setgid(ids[1])
            os.setuid(ids[0])
            ok = os.access(program, os.X_OK) and os.access(folder, os.R_OK | os.W_OK | os.X_OK)
            os._exit(0 if ok else 1)
        finally:
            os._exit(2)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status) == 0


class FaultTestCase(harness.TerminalTestCase):

    def fresh_workdir(self):
        super().fresh_workdir()
        # An unprivileged program must be able to work in the folder.
        os.chmod(self.workdir, 0o777)

    # --- starting ---------------------------------------------------------------

    def start_launched(self, name, rss=False, file_size_limit=None, unprivileged=False, launch=(),
                       **options):
        """Starts program `name` through launch.py, with the further options
        `launch` of launch.py. Returns the run and the path of the file that
        will hold its peak resident size (KiB). With
        `unprivileged`, the program runs as a user for whom permission bits
        count: ourselves, or when we are root another user, who runs a copy
        of the program from a folder of its own (the checkout may lie where
        that user cannot go); the test is skipped, saying why, where that
        user cannot reach the copy or the working folder."""
        arguments = [sys.executable, LAUNCHER] + list(launch)
        program = harness.program_path(name)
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
            ids = unprivileged_ids()
            program = self.copy_for_others(program)
            if not reachable_as(ids, program, self.workdir):
                self.skipTest("user %d cannot reach the program copied to %s or the folder %s"
                              % (ids[0], os.path.dirname(program), self.workdir))
            arguments += ["--as", "%d:%d" % ids]
        arguments.append(program)
        handle, script = tempfile.mkstemp(prefix="launch-", dir=self.workdir + ".runs")
        with os.fdopen(handle, "w") as file:
            file.write("#!/bin/sh\nexec %s\n" % " ".join(shlex.quote(a) for a in arguments))
        os.chmod(script, 0o755)
        os.chmod(self.workdir + ".runs", 0o755)
        run = TerminalRun(script, self.workdir, **options)
        self.runs.append(run)
        return run, rss_file

    def copy_for_others(self, program):
        """A copy of `program` in a new folder that anyone may enter, removed
        when the test ends."""
        folder = tempfile.mkdtemp(prefix="program-")
        self.addCleanup(shutil.rmtree, folder, True)
        os.chmod(folder, 0o755)
        copy = os.path.join(folder, os.path.basename(program))
        shutil.copyfile(program, copy)
        os.chmod(copy, 0o755)
        return copy

    def leave_no_descriptor(self, run):
        """Lowers the running program's limit of open files to the descriptors
        it has open, so that the next file it opens fails with EMFILE."""
        if "UBSAN_OPTIONS" in os.environ:
            # Set by tools/check-hardened for its sanitized build.
            self.skipTest("the undefined-behaviour checks test memory through a pipe of their own, "
                          "which a program with no file descriptor left cannot make")
        pid = run.program_pid()
        try:
            used = {int(entry) for entry in os.listdir("/proc/%d/fd" % pid)}
        except OSError as error:
            self.skipTest("cannot see the program's open files: %s" % error)
        lowest_free = next(n for n in itertools.count() if n not in used)
        _, hard = resource.prlimit(pid, resource.RLIMIT_NOFILE)
        resource.prlimit(pid, resource.RLIMIT_NOFILE, (lowest_free, hard))

    # --- the end of the dialogue ---------------------------------------------------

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
