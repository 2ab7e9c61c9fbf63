"""A list on a serial line under Wine: the prefix's COM1 (and AUX, its other
name) mapped to a pseudo-terminal that the test holds, so that the test is
the device at the line's other end. A line that sends nothing keeps the
program waiting until a stop, which must end the wait in either mode as for
any other slow list; what the line does send is read whole and in order, up
to the Ctrl+Z that ends a list sent as text."""

import os
import select
import subprocess
import threading
import tty
import unittest

import expected
import wine
from dialogue import walk
from harness import TerminalRun, TerminalTestCase, wait_until

# Wine starts slower than a program of this system, and draws through its
# own console process.
TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "10")) * 3
CTRL_Z = b"\x1a"


def windows_path(path):
    return "Z:" + os.path.realpath(path).replace("/", "\\")


class SerialLine:
    """A pseudo-terminal in raw mode (bytes as they are, no echo, as a serial
    port passes them), its far end named by the prefix's COM1 for as long as
    the test runs."""

    def __init__(self, test):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.name = os.ttyname(self.slave)
        link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com1")
        former = os.readlink(link) if os.path.islink(link) else None
        if former is not None:
            os.remove(link)
        os.symlink(self.name, link)

        def put_back():
            os.remove(link)
            if former is not None:
                os.symlink(former, link)
            os.close(self.master)
            os.close(self.slave)
        test.addCleanup(put_back)

    def opened(self):
        """Whether a process other than the test's holds the line open: the
        program has opened its list."""
        for pid in os.listdir("/proc"):
            if not pid.isdigit() or int(pid) == os.getpid():
                continue
            folder = "/proc/%s/fd" % pid
            try:
                if any(os.readlink(os.path.join(folder, fd)) == self.name for fd in os.listdir(folder)):
                    return True
            except OSError:
                continue  # gone meanwhile, or not ours to look at
        return False

    def send(self, data):
        """Sends `data` from a thread of its own, in pieces, as a line passes
        it: a program that stops reading leaves the thread waiting, not the
        test."""
        def write():
            for start in range(0, len(data), 1000):
                os.write(self.master, data[start:start + 1000])
        threading.Thread(target=write, daemon=True).start()


class WindowsSerialLine(TerminalTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        wine.require_wine()

    def start_windows(self, *arguments):
        script = os.path.join(self.workdir + ".runs", "dotsmith.sh")
        with open(script, "w") as file:
            file.write("#!/bin/sh\n%s\n" % wine.shell_command("dotsmith", *arguments))
        os.chmod(script, 0o755)
        run = TerminalRun(script, self.workdir)
        self.runs.append(run)
        return run

    def test_the_seam_takes_the_line_for_a_serial_port(self):
        # os_check.exe's own checks of the line (see serialLine there): a
        # serial port, waited on by its queue, read as far as it holds.
        check = os.path.abspath(os.environ.get("OS_CHECK_EXE", ""))
        if not os.path.isfile(check):
            self.skipTest("os_check.exe is not built (OS_CHECK_EXE=%r)" % check)
        line = SerialLine(self)
        done = subprocess.Popen(["wine", check, "serial", "COM1"], cwd=self.workdir, env=wine.environment(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                start_new_session=True)
        self.addCleanup(done.wait)
        self.addCleanup(done.kill)
        # The line's wait comes at once; a seam that hangs before it is
        # caught here.
        if not select.select([done.stdout], [], [], TIMEOUT)[0]:
            self.fail("os_check.exe said nothing within %.0f s" % TIMEOUT)
        said = done.stdout.readline()
        if said.strip() != b"waiting":
            done.kill()
            self.fail(said + done.communicate()[0])
        line.send(b"12345")
        output, _ = done.communicate(timeout=TIMEOUT)
        self.assertEqual((done.returncode, output.strip()), (0, b"ok: 0 failed"))

    def start_on_line(self, name, mode):
        # A new line, and the program started on it in either mode, once it
        # holds the line open.
        line = SerialLine(self)
        if mode == "command line":
            run = self.start_windows("-q", "-o", "out.kml", name)
        else:
            run = self.start_windows()
            run.wait_for("source prompt", timeout=TIMEOUT)
            walk(run, name, "out.kml", "1")
        wait_until(line.opened, run.describe, timeout=TIMEOUT)
        return line, run

    def test_a_stop_ends_the_wait_on_a_line_that_sends_nothing(self):
        # The wait ends with the mode's stop: the command line's status and
        # no document; the dialogue's inactive window, and its status once a
        # key closes it. A hang is caught by the timeouts.
        inactive = "(Inactive %s)" % windows_path(wine.exe("dotsmith"))
        for name in ("COM1", "AUX"):
            for mode in ("command line", "dialogue"):
                with self.case(list=name, mode=mode):
                    line, run = self.start_on_line(name, mode)
                    self.assertTrue(run.still_running_after(0.3), "ended with nothing sent\n" + run.describe())
                    run.press("C-c")
                    if mode == "dialogue":
                        run.wait_for_title(inactive, timeout=TIMEOUT)
                        run.type_text("q")
                    self.assertEqual(run.wait_for_exit(timeout=TIMEOUT), 255, run.describe())
                    if mode == "command line":
                        self.assertEqual(self.names(), [], "the stopped run left a document")
                    else:
                        # Nothing came: not one whole block of the document.
                        self.assertEqual(self.read_file("out.kml"), b"")

    def test_what_the_line_sends_is_read_whole_and_in_order(self):
        # More than a serial port's queue holds at once, in pieces, ended by
        # a Ctrl+Z; the run ends by itself.
        points = [(str(n), "23.%06d" % n, "42.%06d" % (999999 - n)) for n in range(1, 2001)]
        content = b"".join(b"%s 42.%06d 23.%06d\r\n" % (name.encode(), 999999 - n, n)
                           for n, (name, _, _) in enumerate(points, 1))
        for name in ("COM1", "AUX"):
            for mode in ("command line", "dialogue"):
                with self.case(list=name, mode=mode):
                    line, run = self.start_on_line(name, mode)
                    line.send(content + CTRL_Z)
                    if mode == "dialogue":
                        run.wait_for("last wait", timeout=TIMEOUT)
                    else:
                        # Wine's console on the terminal is the program's
                        # own, as one that Explorer opens.
                        run.wait_for_text("Press a key to close this window.", timeout=TIMEOUT)
                    run.type_text("x")
                    self.assertEqual(run.wait_for_exit(timeout=TIMEOUT), 0, run.describe())
                    self.assertDocument("out.kml", expected.placemark_document(points))


if __name__ == "__main__":
    unittest.main()
