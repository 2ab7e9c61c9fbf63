"""Runs one module of the end-to-end (or fault) tests for CTest: exit 0 when
they pass, 1 when any fails, 77 (reported as skipped) when the terminal tools
are not installed or the programs' paths are not given.

Usage: run.py MODULE   with DOTSMITH and TRACESMITH naming the built programs
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402

SKIPPED = 77


def main():
    missing = harness.missing_tools()
    if missing:
        print("end-to-end tests skipped: not installed: " + ", ".join(missing))
        return SKIPPED
    unset = [v for v in harness.PROGRAM_VARIABLES.values() if not os.environ.get(v)]
    if unset:
        print("end-to-end tests skipped: %s not set (the paths of the built programs)"
              % ", ".join(unset))
        return SKIPPED
    suite = unittest.defaultTestLoader.loadTestsFromName(sys.argv[1])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
