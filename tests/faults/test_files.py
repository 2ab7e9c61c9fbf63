"""Faults of the files: a result that cannot take the document, sources and
results that cannot be opened, a result that is the source under another
name, and a result pipe whose reader has gone. Each checks the exit code,
the report and what became of the files."""

import errno
import os
import subprocess
import threading
import unittest

import expected
import harness
from dialogue import walk
from support import FaultTestCase

RECORD_COUNT = 3000
LIST = b"".join(b"%d 42.5 23.25\r\n" % n for n in range(1, RECORD_COUNT + 1))
POINTS = [(str(n), "23.250000", "42.500000") for n in range(1, RECORD_COUNT + 1)]


class FullResultTest(FaultTestCase):
    """The result cannot take the whole document: the run stops with 101,
    the result holds a beginning of the document, the source is untouched."""

    def test_file_size_limit_reached(self):
        # One limit inside a 128-byte block (a write puts only part of its
        # bytes on the medium), one on a block boundary (a write puts none).
        for limit in (10000, 128 * 128):
            with self.case(limit=limit):
                self.write_file("list.txt", LIST)
                before = self.snapshot("list.txt")
                run, _ = self.start_launched("dotsmith", file_size_limit=limit)
                walk(run, "list.txt", "list.kml", "1")
                self.assertReport(run, 101)
                self.assertEqual(self.snapshot("list.txt"), before, "the source changed")
                self.assertLessEqual(os.path.getsize(self.path("list.kml")), limit)
                self.assertCutDocument("list.kml", "dotsmith", POINTS)

    def test_disk_full(self):
        mount_point = self.path("small")
        os.mkdir(mount_point)
        # 64 KiB holds about 600 of the 3000 placemarks.
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0777", "tmpfs", mount_point],
                              capture_output=True, text=True)
        if done.returncode != 0:
            self.skipTest("cannot mount a small file system here: " + done.stderr.strip())
        self.addCleanup(subprocess.run, ["umount", "-l", mount_point], capture_output=True)
        # The cleanups run last first: end the runs before unmounting.
        self.addCleanup(self.finish_runs)
        for program in ("dotsmith", "tracesmith"):
            result = "small/%s.kml" % program
            with self.subTest(program=program):
                self.write_file("list.txt", LIST * (8 if program == "tracesmith" else 1))
                before = self.snapshot("list.txt")
                run = self.start(program)
                walk(run, "list.txt", result, "1")
                self.assertReport(run, 101)
                self.finish_runs()
                self.assertEqual(self.snapshot("list.txt"), before, "the source changed")
                self.assertCutDocument(result, program,
                                       POINTS * (8 if program == "tracesmith" else 1))
                os.unlink(self.path(result))

    def test_character_device_that_is_full(self):
        # Not a disk file: the system's own reason, ENOSPC, is the code.
        self.write_file("list.txt", LIST)
        before = self.snapshot("list.txt")
        run = self.start("dotsmith")
        walk(run, "list.txt", "/dev/full", "1")
        self.assertReport(run, errno.ENOSPC)
        self.assertEqual(self.snapshot("list.txt"), before)


class PipeResultTest(FaultTestCase):

    def test_reader_of_the_result_pipe_gone(self):
        # An empty result name writes to standard output, here a pipe whose
        # only reader opens it and goes at once: the write fails with EPIPE,
        # which must be reported, not end the program by SIGPIPE.
        self.write_file("list.txt", LIST)
        fifo = self.path("pipe")
        os.mkfifo(fifo)
        reader = threading.Thread(target=lambda: open(fifo, "rb").close())
        reader.start()
        run = self.start("dotsmith", stdout=fifo)
        reader.join(harness.TIMEOUT)
        self.assertFalse(reader.is_alive(), "the pipe was never opened for writing")
        walk(run, "list.txt", "", "1")
        self.assertReport(run, errno.EPIPE)
        self.assertEqual(self.read_file("list.txt"), LIST)


class OpenFaultTest(FaultTestCase):
    """Sources and results that cannot be opened end the run with the mapped
    code, before the next step of the dialogue, and touch no file. Only the
    cases of permission bits run as a user for whom they count."""

    def start_at(self, wait, how):
        """Starts dotsmith, takes it to `wait` (the source's name on list.txt
        given before the result prompt), and brings about `how`: None, or
        "unprivileged" (the run is started as such), or "no descriptor left"
        (the program's every file descriptor is in use from now on)."""
        run, _ = self.start_launched("dotsmith", unprivileged=how == "unprivileged")
        walk(run, *(["list.txt"] if wait == "result prompt" else []), then_wait=True)
        if how == "no descriptor left":
            self.leave_no_descriptor(run)
        return run

    def test_source_that_cannot_be_read(self):
        # (what is wrong, the name typed, the code, how it is brought about)
        cases = [
            ("no read permission", "locked.txt", 5, "unprivileged"),
            ("a directory", "folder", 5, None),
            ("a missing directory on the path", "nowhere/list.txt", 3, None),
            ("a file used as a directory", "list.txt/list.txt", 3, None),
            ("too many open files", "list.txt", 4, "no descriptor left"),
        ]
        for what, name, code, how in cases:
            with self.case(what=what):
                self.write_file("list.txt", LIST)
                self.write_file("locked.txt", LIST)
                os.chmod(self.path("locked.txt"), 0)
                os.mkdir(self.path("folder"))
                listing = sorted(os.listdir(self.workdir))
                run = self.start_at("source prompt", how)
                run.type_text(name + "\r")
                self.assertReport(run, code)
                self.assertNotIn(expected.RESULT_PROMPT.strip(), run.screen(),
                                 "the second prompt was shown")
                self.assertEqual(sorted(os.listdir(self.workdir)), listing, "files were created")

    def test_result_that_cannot_be_created(self):
        # (what is wrong, the name typed, the code, how it is brought about)
        cases = [
            ("a folder without write permission", "shut/list.kml", 5, "unprivileged"),
            ("an existing file without write permission", "readonly.kml", 5, "unprivileged"),
            ("a directory", "folder", 5, None),
            ("a missing directory on the path", "nowhere/list.kml", 3, None),
            ("a file used as a directory", "list.txt/list.kml", 3, None),
            ("too many open files", "list.kml", 4, "no descriptor left"),
        ]
        for what, name, code, how in cases:
            with self.case(what=what):
                self.write_file("list.txt", LIST)
                self.write_file("readonly.kml", b"keep me\r\n")
                os.chmod(self.path("readonly.kml"), 0o444)
                os.mkdir(self.path("folder"))
                os.mkdir(self.path("shut"))
                os.chmod(self.path("shut"), 0o555)
                before = {name: self.snapshot(name) for name in ("list.txt", "readonly.kml")}
                listing = sorted(os.listdir(self.workdir))
                run = self.start_at("result prompt", how)
                run.type_text(name + "\r")
                self.assertReport(run, code)
                self.assertNotIn(expected.QUESTION.strip(), run.screen(),
                                 "the form question was shown")
                self.assertEqual({name: self.snapshot(name) for name in before}, before,
                                 "a file was changed")
                self.assertEqual(sorted(os.listdir(self.workdir)), listing, "files were created")
                self.assertEqual(os.listdir(self.path("shut")), [])
                self.assertEqual(os.listdir(self.path("folder")), [])


class OwnDescriptorTest(FaultTestCase):
    """A list or a document named /dev/fd/N, N a descriptor that the program
    opened for itself (its terminal, its wake pipe), is not found (2): no
    name the user types can mean a descriptor the program was not started
    with. The command line's own test does the same for N not open at all."""

    def own_descriptors(self, run):
        """The descriptors the running program opened for itself: those it
        holds close-on-exec, which no descriptor it was started with is."""
        pid = run.program_pid()
        own = []
        for n in sorted(int(n) for n in os.listdir("/proc/%d/fd" % pid)):
            with open("/proc/%d/fdinfo/%d" % (pid, n)) as info:
                flags = next(int(line.split()[1], 8) for line in info if line.startswith("flags:"))
            if flags & os.O_CLOEXEC:
                own.append(n)
        return own

    def test_a_descriptor_of_the_programs_own_is_not_found(self):
        self.write_file("list.txt", LIST)
        run = self.start("dotsmith")
        walk(run, then_wait=True)
        own = self.own_descriptors(run)
        self.finish_runs()
        self.assertGreaterEqual(len(own), 3, "the terminal and the wake pipe's two ends")
        for fd in own:
            for where in ("list", "document"):
                with self.case(fd=fd, where=where):
                    self.write_file("list.txt", LIST)
                    listing = sorted(os.listdir(self.workdir))
                    run = self.start("dotsmith")
                    name = "/dev/fd/%d" % fd
                    walk(run, *([name] if where == "list" else ["list.txt", name]))
                    self.assertReport(run, 2)
                    self.assertEqual(sorted(os.listdir(self.workdir)), listing, "files were created")


class StandardStreamsTest(FaultTestCase):

    def test_started_with_the_standard_streams_closed(self):
        # Descriptors 0, 1 and 2 closed: the program opens them on the null
        # device before anything else, so an empty name still means standard
        # input or output, and none of its own files is taken for one.
        content, points = expected.LISTS["1"]
        # (what is left empty, the names typed, the document and its file)
        cases = [
            ("the list name", "", "list.kml", expected.placemark_document([]), "list.kml"),
            ("the document name", "list.txt", "", None, None),
        ]
        for what, source, result, document, name in cases:
            with self.case(empty=what):
                self.write_file("list.txt", content)
                run, _ = self.start_launched("dotsmith", launch=["--close-standard"])
                walk(run, source, result, "1")
                self.assertFinished(run)
                self.assertEqual(run.stderr(), "", "standard error was written")
                self.assertEqual(self.read_file("list.txt"), content)
                if name:
                    self.assertDocument(name, document)
                self.assertEqual(sorted(os.listdir(self.workdir)), sorted(["list.txt"] + ([name] if name else [])),
                                 "a file was made")


class ResultIsSourceTest(FaultTestCase):
    """Ways of naming the open source as the result besides those of the
    end-to-end tests: the run refuses with 5 before the result is created or
    emptied, and the source stays as it was, bit for bit and in its status."""

    def test_other_names_of_the_source(self):
        # (how the result names the source, source name typed, result typed)
        cases = [
            ("a dot folder before the name", "list.txt", "./list.txt"),
            ("a folder and back", "list.txt", "sub/../list.txt"),
            ("a symbolic link to its folder", "list.txt", "folder-link/list.txt"),
            ("a hard link in another folder", "list.txt", "sub/hard.kml"),
            ("the real name, the source opened through a link", "link.txt", "list.txt"),
            ("a doubled slash", "sub/../list.txt", ".//list.txt"),
        ]
        for how, source, result in cases:
            with self.case(how=how):
                self.write_file("list.txt", LIST)
                os.mkdir(self.path("sub"))
                os.symlink(".", self.path("folder-link"))
                os.symlink("list.txt", self.path("link.txt"))
                os.link(self.path("list.txt"), self.path("sub/hard.kml"))
                before = self.snapshot("list.txt")
                run = self.start("dotsmith")
                walk(run, source, result)
                self.assertReport(run, 5)
                self.assertEqual(self.snapshot("list.txt"), before, "the source changed")


class LinkedResultTest(FaultTestCase):
    """A result name that is a link follows the command line's rule: a link
    to nothing yet creates its target, as the shell's `>` does, and in a
    folder that is sticky and writable by all, a link owned by neither the
    user nor the folder's owner is refused with 5, whether or not the
    system is set to refuse it itself."""

    def test_links_as_results(self):
        # (what, the link's owner, what it points at, the code)
        cases = [
            ("a link to nothing yet", None, "real/made.kml", 0),
            ("another user's link in a shared folder", 65534, "important", 5),
        ]
        for what, owner, target, code in cases:
            with self.case(what=what):
                if owner is not None and os.geteuid() != 0:
                    self.skipTest("only root can make a link owned by another user here")
                self.write_file("list.txt", LIST)
                self.write_file("important", b"important\r\n")
                os.mkdir(self.path("real"))
                os.mkdir(self.path("shared"))
                os.chmod(self.path("shared"), 0o1777)
                os.symlink(self.path(target), self.path("shared/doc.kml"))
                if owner is not None:
                    os.lchown(self.path("shared/doc.kml"), owner, owner)
                run = self.start("dotsmith")
                # A refusal comes before the form question.
                walk(run, "list.txt", "shared/doc.kml", *([] if code else ["1"]))
                if code:
                    self.assertReport(run, code)
                    self.assertEqual(self.read_file("important"), b"important\r\n")
                else:
                    self.assertFinished(run)
                    self.assertTrue(self.read_file(target).endswith(b"</kml>\r\n"))
                self.assertTrue(os.path.islink(self.path("shared/doc.kml")))


if __name__ == "__main__":
    unittest.main()
