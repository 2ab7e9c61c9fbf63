"""Ends the Wine server of the suite's prefix, once the tests under Wine are
done, so that nothing of the run stays behind."""

import os
import shutil
import subprocess
import sys

if shutil.which("wineserver") and os.path.isdir(os.environ.get("WINEPREFIX", "")):
    # The server stays for as long as it is not told to end.
    subprocess.run(["wineserver", "-k"], capture_output=True, timeout=60)
sys.exit(0)
