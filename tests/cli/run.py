"""Runs one module of the command-line mode's tests for CTest: exit 0 when
they pass, 1 when any fails, 77 (reported as skipped) when the programs'
paths are not given.

Usage: run.py MODULE   with DOTSMITH and TRACESMITH naming the built programs
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# The end-to-end tests' expected documents and terminal harness.
sys.path.insert(1, os.path.join(os.path.dirname(HERE), "e2e"))

SKIPPED = 77


def main():
    unset = [v for v in ("DOTSMITH", "TRACESMITH") if not os.environ.get(v)]
    if unset:
        print("command-line tests skipped: %s not set (the paths of the built programs)" % ", ".join(unset))
        return SKIPPED
    suite = unittest.defaultTestLoader.loadTestsFromName(sys.argv[1])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if result.wasSuccessful() and result.testsRun > 0 and len(result.skipped) == result.testsRun:
        return SKIPPED
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
