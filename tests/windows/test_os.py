"""The platform seam's own checks on Windows (os_check.exe, built beside the
programs): the write loop, files, the staging of a document and the waits,
run under Wine in an empty folder of their own."""

import os
import shutil
import subprocess
import tempfile
import unittest

import wine

# A Wine process that has to start its server may take a few seconds.
TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "10")) * 6


class WindowsSeam(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine.require_wine()
        cls.check = os.path.abspath(os.environ.get("OS_CHECK_EXE", ""))
        if not os.path.isfile(cls.check):
            raise unittest.SkipTest("os_check.exe is not built (OS_CHECK_EXE=%r)" % cls.check)

    def test_every_check_of_the_seam_holds(self):
        folder = tempfile.mkdtemp(prefix="windows-os-")
        self.addCleanup(shutil.rmtree, folder, True)
        done = subprocess.run(["wine", self.check], cwd=folder, env=wine.environment(), capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=TIMEOUT, start_new_session=True)
        output = done.stdout.decode("utf-8", "replace")
        self.assertEqual(done.returncode, 0, output + done.stderr.decode("utf-8", "replace"))
        self.assertTrue(output.endswith("ok: 0 failed\n") or output.endswith("ok: 0 failed\r\n"), output)
        # Nothing left behind but what the checks made and named.
        self.assertEqual(sorted(os.listdir(folder)), ["f.txt", "points.kml"])


if __name__ == "__main__":
    unittest.main()
