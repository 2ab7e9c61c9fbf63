"""The Windows programs under Wine with the document's file as other
Windows programs meet it: a document or a list that another program holds
open is reported as in use, with Windows's own number and text, and a
document that cannot be replaced as a failed replace; the new document is
hidden while it is written, and a run ended without a word (TerminateProcess)
leaves nothing behind. file_holder.c, built here with the cross compiler,
plays the other program."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import expected
import wine
from work_folder import WorkFolder

TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "10")) * 6
COMPILER = "x86_64-w64-mingw32-gcc-posix"  # tools/install-deps installs it
FILE_ATTRIBUTE_HIDDEN = 0x2


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def dos_attributes(path):
    """The attributes Wine keeps for a file beyond what its Unix mode says
    (the extended attribute user.DOSATTRIB, "0x..."); 0 where it keeps none."""
    try:
        return int(os.getxattr(path, "user.DOSATTRIB").split(b"\0")[0], 16)
    except OSError:
        return 0


class WindowsFiles(WorkFolder, unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        wine.require_wine()
        if shutil.which(COMPILER) is None:
            raise unittest.SkipTest("%s is not installed" % COMPILER)
        cls.tools = tempfile.mkdtemp(prefix="windows-files-tools-")
        cls.holder = os.path.join(cls.tools, "file_holder.exe")
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "file_holder.c")
        subprocess.run([COMPILER, "-O2", "-Wall", "-municode", "-o", cls.holder, source],
                       check=True, capture_output=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tools, True)

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="windows-files-")
        self.addCleanup(shutil.rmtree, self.workdir, True)

    def system_text(self, number):
        """The system's text for an error, as the programs say it: Windows's
        own words, or Wine's where it says them otherwise."""
        done = subprocess.run(["wine", self.holder, "text", str(number)], env=wine.environment(),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT, check=True)
        return done.stdout.decode().rstrip("\r\n .")

    def run_windows(self, *arguments, **variables):
        return subprocess.run(wine.command("dotsmith", *arguments), cwd=self.workdir,
                              env=wine.environment(**variables), stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIMEOUT, start_new_session=True)

    def holding(self, share, name):
        """file_holder holding `name` open as `share` says, until the
        holder's input is closed."""
        holder = subprocess.Popen(["wine", self.holder, "hold", share, name], cwd=self.workdir,
                                  env=wine.environment(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, start_new_session=True)

        def release():
            holder.stdin.close()
            holder.wait(timeout=TIMEOUT)
            holder.stdout.close()
            holder.stderr.close()

        self.addCleanup(release)
        said = holder.stdout.readline()
        self.assertEqual(said, b"held\n", holder.stderr.read() if not said else said)
        return release

    def test_a_file_held_by_another_program_is_in_use_and_a_refused_replace_is_a_failed_replace(self):
        content, points = expected.LISTS["1"]
        old = b"the old document\r\n"
        in_use = self.system_text(32)  # ERROR_SHARING_VIOLATION
        self.assertTrue(in_use)
        # (what is held, how it is shared, the code, the line, the line in Bulgarian's words)
        cases = [
            ("list.kml", "none", 32,
             'dotsmith: cannot create "list.kml": %s (runtime error 32 at 0002:0001)\n' % in_use, None),
            # Opened for writing by the program as it is shared, but not to be
            # deleted or renamed over: the replace is what fails.
            ("list.kml", "rw", None, 'dotsmith: cannot replace "list.kml": ', 'dotsmith: неуспешна замяна на "list.kml": '),
            ("list.txt", "none", 32,
             'dotsmith: cannot open "list.txt": %s (runtime error 32 at 0001:0001)\n' % in_use, None),
        ]
        for held, share, code, line, bulgarian in cases:
            for language in ("C.UTF-8", "bg_BG.UTF-8") if bulgarian else ("C.UTF-8",):
                with self.subTest(held=held, share=share, language=language):
                    self.write_file("list.txt", content)
                    self.write_file("list.kml", old)
                    release = self.holding(share, held)
                    done = self.run_windows("list.txt", LANG=language)
                    release()
                    error = done.stderr.decode()
                    if code is not None:
                        self.assertEqual((done.returncode, error), (code, line))
                    else:
                        expected_start = bulgarian if language.startswith("bg") else line
                        self.assertTrue(error.startswith(expected_start), error)
                        # The system's reason and its number: Windows says 32
                        # (in use), Wine 5 (access denied).
                        at = " в " if language.startswith("bg") else " at "
                        self.assertTrue(error.endswith(" %d%s0002:0005)\n" % (done.returncode, at)), error)
                        self.assertIn(": %s (" % self.system_text(done.returncode), error)
                        self.assertNotEqual(done.returncode, 0)
                    self.assertEqual(done.stdout, b"")
                    # The old document stays, and nothing new is left beside it.
                    self.assertEqual(self.read_file("list.kml"), old)
                    self.assertEqual(self.names(), ["list.kml", "list.txt"])
        # Let go of: replaced.
        self.assertEqual(self.run_windows("list.txt").returncode, 0)
        self.assertEqual(self.read_file("list.kml"), expected.DOCUMENTS["dotsmith"](points))

    def test_the_new_document_is_hidden_and_a_killed_run_leaves_nothing(self):
        probe = self.write_file("probe", b"")
        try:
            os.setxattr(probe, "user.probe", b"1")
            xattrs = True
        except OSError:
            xattrs = False
        os.remove(probe)
        content, points = expected.LISTS["1"]
        record = content.splitlines(keepends=True)[0]
        for old in (None, b"the old document\r\n"):
            with self.subTest(old=old):
                for name in os.listdir(self.workdir):  # what a failed case before left
                    os.remove(self.path(name))
                if old is not None:
                    self.write_file("out.kml", old)
                line = '"%s" -q -o out.kml -' % windows_path(wine.exe("dotsmith"))
                run = subprocess.Popen(["wine", self.holder, "kill-on", "kill-now", line], cwd=self.workdir,
                                       env=wine.environment(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, start_new_session=True)
                try:
                    # A long list that has not ended: the run writes its
                    # document as the records come, and waits for more.
                    run.stdin.write(record * 5000)
                    run.stdin.flush()
                    deadline = time.monotonic() + TIMEOUT
                    staged = []
                    while not staged and time.monotonic() < deadline:
                        staged = [name for name in os.listdir(self.workdir) if name.startswith(".out.kml.")]
                        time.sleep(0.01)
                    self.assertEqual(len(staged), 1, os.listdir(self.workdir))
                    if xattrs:
                        self.assertTrue(dos_attributes(self.path(staged[0])) & FILE_ATTRIBUTE_HIDDEN,
                                        "the staged document is not hidden")
                    self.write_file("kill-now", b"")
                    # The list's pipe stays open until the kill is done: at
                    # its end the run would complete.
                    said = run.stdout.readline()
                    run.stdin.close()
                    run.wait(timeout=TIMEOUT)
                    complaint = run.stderr.read()
                finally:
                    if run.poll() is None:
                        run.kill()
                        run.wait()
                    run.stdout.close()
                    run.stderr.close()
                self.assertEqual((run.returncode, said, complaint), (0, b"killed\n", b""))
                # Wine's server closes the killed program's handles as it
                # notes the end: the staged file goes with the last of them.
                deadline = time.monotonic() + TIMEOUT
                while len(self.names()) > (1 if old is None else 2) and time.monotonic() < deadline:
                    time.sleep(0.01)
                self.assertEqual(self.names(), ["kill-now"] + ([] if old is None else ["out.kml"]))
                if old is not None:
                    self.assertEqual(self.read_file("out.kml"), old)
                os.remove(self.path("kill-now"))
                # A run that completes: a document that is not hidden, new or
                # replacing the old one.
                done = subprocess.run(wine.command("dotsmith", "-q", "-o", "out.kml", "-"), cwd=self.workdir,
                                      env=wine.environment(), input=content, capture_output=True, timeout=TIMEOUT)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(self.read_file("out.kml"), expected.DOCUMENTS["dotsmith"](points))
                self.assertEqual(self.names(), ["out.kml"])
                self.assertFalse(dos_attributes(self.path("out.kml")) & FILE_ATTRIBUTE_HIDDEN)
                os.remove(self.path("out.kml"))
        if not xattrs:
            self.skipTest("the folder keeps no extended attributes, where Wine keeps the hidden one: "
                          "the staged document's attribute was not looked at")


if __name__ == "__main__":
    unittest.main()
