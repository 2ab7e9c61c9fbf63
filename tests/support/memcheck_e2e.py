"""Runs end-to-end test modules with every program started under valgrind's
memcheck (see memcheck_pane_runner.py). For tools/check-hardened.

Usage: memcheck_e2e.py FOLDER MODULE...   with DOTSMITH, TRACESMITH and
MEMCHECK_COMMAND set. Exit 0 when every test passes, 1 otherwise; the
memcheck logs are judged by the caller.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # leave no cache files in the source tree

import harness  # noqa: E402


def main():
    missing = harness.missing_tools()
    if missing:
        print("memcheck run impossible: not installed: " + ", ".join(missing))
        return 1
    harness.RUNNER = os.path.join(HERE, "memcheck_pane_runner.py")
    sys.path.insert(0, os.path.abspath(sys.argv[1]))
    suite = unittest.defaultTestLoader.loadTestsFromNames(sys.argv[2:])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
