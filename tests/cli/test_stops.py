"""SIGINT and SIGTERM in the middle of a list: the run ends with 255, as the
dialogue does, and leaves no document and no new file; a document that was
there before stays as it was. The list comes through a FIFO, so that the
test decides where "the middle" is, whatever the machine's speed."""

import os
import signal
import subprocess
import time

import support
from support import CommandLineTestCase

RECORDS = b"".join(b"%d 42.5 23.25\n" % n for n in range(1, 2001))


def waits_for_a_fifos_other_end(pid):
    """Whether process `pid` sleeps in the open of a FIFO, as Linux names the
    place where it waits (its wchan)."""
    try:
        with open("/proc/%d/wchan" % pid) as wchan:
            return wchan.read() == "wait_for_partner"
    except OSError:
        return False


class Stops(CommandLineTestCase):
    def wait_for(self, condition, what):
        deadline = time.monotonic() + support.TIMEOUT
        while not condition():
            if time.monotonic() > deadline:
                self.fail("timed out waiting for " + what)
            time.sleep(0.01)

    def stop_in_the_middle(self, signum, arguments, document_name):
        os.mkfifo(self.path("big.txt"))
        program = subprocess.Popen([support.program_path("dotsmith")] + arguments, cwd=self.workdir,
                                   env=support.plain_environment(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        with open(self.path("big.txt"), "wb") as fifo:
            fifo.write(RECORDS)
            fifo.flush()
            first = b""
            if document_name:
                # The document's new file has had blocks written to it.
                self.wait_for(lambda: any(size > 0 for size in support.staged_sizes(program.pid, self.workdir)),
                              "the document's new file")
            else:
                # Blocks have reached standard output.
                first = program.stdout.read(64)
            program.send_signal(signum)
            # More of the list arrives after the stop: none of it may count.
            try:
                fifo.write(RECORDS)
            except BrokenPipeError:
                pass
        stdout, stderr = program.communicate(timeout=support.TIMEOUT)
        return program.returncode, first + stdout, stderr

    def test_a_stop_leaves_no_document_and_keeps_the_one_before(self):
        for signum in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=signum.name):
                self.setUp()
                self.write_file("big.kml", b"the document of an earlier run\n")
                code, stdout, stderr = self.stop_in_the_middle(signum, ["big.txt"], "big.kml")
                self.assertEqual((code, stdout, stderr), (255, b"", b""))
                self.assertEqual(self.read_file("big.kml"), b"the document of an earlier run\n")
                self.assertEqual(self.names(), ["big.kml", "big.txt"])

    def test_a_stop_leaves_no_kmz_and_keeps_the_one_before(self):
        self.write_file("big.kmz", b"the document of an earlier run\n")
        code, stdout, stderr = self.stop_in_the_middle(signal.SIGTERM, ["-t", "kmz", "big.txt"], "big.kmz")
        self.assertEqual((code, stdout, stderr), (255, b"", b""))
        self.assertEqual(self.read_file("big.kmz"), b"the document of an earlier run\n")
        self.assertEqual(self.names(), ["big.kmz", "big.txt"])

    def test_every_ending_signal_takes_a_kmz_on_standard_output_back(self):
        # The stops end the run with 255; every other signal that ends a
        # program ends it as itself. Either way the zip on standard output, a
        # file, is taken back to nothing: a cut zip is no document.
        cases = [(signal.SIGINT, 255), (signal.SIGTERM, 255), (signal.SIGHUP, 255), (signal.SIGQUIT, -signal.SIGQUIT),
                 (signal.SIGUSR1, -signal.SIGUSR1), (signal.SIGALRM, -signal.SIGALRM),
                 (signal.SIGRTMIN, -signal.SIGRTMIN)]
        for signum, code in cases:
            with self.subTest(signal=signum.name):
                self.setUp()
                os.mkfifo(self.path("big.txt"))
                with open(self.path("out.kmz"), "wb") as out:
                    program = subprocess.Popen([support.program_path("dotsmith"), "-q", "-t", "kmz", "-o", "-",
                                                "big.txt"], cwd=self.workdir, env=support.plain_environment(),
                                               stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE,
                                               start_new_session=True)
                self.addCleanup(lambda p=program: p.poll() is None and p.kill())
                with open(self.path("big.txt"), "wb") as fifo:
                    # Enough for the zip to have bytes on standard output.
                    fifo.write(RECORDS * 100)
                    fifo.flush()
                    self.wait_for(lambda: os.path.getsize(self.path("out.kmz")) > 0, "the zip's first bytes")
                    program.send_signal(signum)
                    try:
                        fifo.write(RECORDS)
                    except BrokenPipeError:
                        pass
                _, stderr = program.communicate(timeout=support.TIMEOUT)
                self.assertEqual((program.returncode, stderr), (code, b""))
                self.assertEqual(self.read_file("out.kmz"), b"")

    def test_a_signal_while_the_system_is_opened_ends_the_program_by_that_signal(self):
        # PROJ's database is a FIFO here that nobody writes, so that the
        # opening of the system waits in PROJ, in the FIFO's open, for as
        # long as the test likes: no run is under way yet, and the program
        # ends as the signal ends any program.
        from test_crs import skip_without_proj
        skip_without_proj(self)
        data = self.path("proj-data")
        os.mkdir(data)
        os.mkfifo(os.path.join(data, "proj.db"))
        self.write_file("p.txt", b"1 500000 4700000\n")
        env = support.plain_environment(PROJ_DATA=data, PROJ_LIB=data)
        for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1):
            with self.subTest(signal=signum.name):
                program = subprocess.Popen([support.program_path("dotsmith"), "-q", "-c", "EPSG:32635", "p.txt"],
                                           cwd=self.workdir, env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
                self.addCleanup(lambda p=program: p.poll() is None and p.kill())
                self.wait_for(lambda: waits_for_a_fifos_other_end(program.pid), "PROJ's open of its database")
                program.send_signal(signum)
                stdout, stderr = program.communicate(timeout=support.TIMEOUT)
                self.assertEqual((program.returncode, stdout, stderr), (-signum, b"", b""))
                self.assertEqual(self.names(), ["p.txt", "proj-data"])

    def test_a_stop_ends_the_batch(self):
        good, _ = support.document_of("dotsmith", "1")
        self.write_file("after.txt", good)
        code, _, _ = self.stop_in_the_middle(signal.SIGTERM, ["big.txt", "after.txt"], "big.kml")
        self.assertEqual(code, 255)
        self.assertEqual(self.names(), ["after.txt", "big.txt"])

    def test_on_standard_output_what_was_written_stays(self):
        code, stdout, _ = self.stop_in_the_middle(signal.SIGINT, ["-o", "-", "big.txt"], None)
        self.assertEqual(code, 255)
        self.assertTrue(stdout.startswith(b'<?xml version="1.0"'))
        self.assertNotIn(b"</kml>", stdout)

    def test_a_stop_is_seen_while_the_list_or_the_document_waits(self):
        # A list on standard input whose writer sent half a record and then
        # nothing, and a document on standard output whose reader never
        # reads: the program waits in each, and a stop must end it all the
        # same, with 255 and no document.
        for waits_on in ("list", "document"):
            for signum in (signal.SIGINT, signal.SIGTERM):
                with self.subTest(waits_on=waits_on, signal=signum.name):
                    self.setUp()
                    read_end, write_end = os.pipe()
                    if waits_on == "list":
                        arguments, stdin, stdout, kept = ["-o", "out.kml", "-"], read_end, subprocess.DEVNULL, write_end
                        os.write(write_end, b"1 42.5")
                    else:
                        self.write_file("big.txt", RECORDS * 50)
                        arguments, stdin, stdout, kept = ["-o", "-", "big.txt"], subprocess.DEVNULL, write_end, read_end
                    program = subprocess.Popen([support.program_path("dotsmith"), "-q"] + arguments,
                                               cwd=self.workdir, env=support.plain_environment(), stdin=stdin,
                                               stdout=stdout, stderr=subprocess.PIPE, start_new_session=True)
                    # The test keeps the other end open and silent.
                    os.close(read_end if kept == write_end else write_end)
                    self.addCleanup(os.close, kept)
                    self.addCleanup(lambda p=program: p.poll() is None and p.kill())
                    # Whether or not the program has reached its wait yet, the
                    # stop must end it.
                    time.sleep(0.2)
                    program.send_signal(signum)
                    program.wait(timeout=support.TIMEOUT)
                    program.stderr.close()
                    self.assertEqual(program.returncode, 255)
                    self.assertNotIn("out.kml", self.names())
