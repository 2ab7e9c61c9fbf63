"""Runs one module of the end-to-end or fault tests for CTest: exit 0 when
they pass, 1 when any fails, 77 (reported as skipped) when there is nothing
they can run here: the terminal tools are not installed, the programs'
paths are not given, or every test skipped. Each skipped test or case is
listed at the end with its reason, on a line of its own that starts with
"SKIPPED:" (tools/test gathers these lines).

Usage: run_module.py FOLDER MODULE   with DOTSMITH and TRACESMITH naming the
                                     built programs
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # leave no cache files in the source tree

import harness  # noqa: E402

SKIPPED = 77


def main():
    folder, module = sys.argv[1:3]
    missing = harness.missing_tools()
    if missing:
        print("SKIPPED: %s: not installed: %s" % (module, ", ".join(missing)))
        return SKIPPED
    unset = [v for v in harness.PROGRAM_VARIABLES.values() if not os.environ.get(v)]
    if unset:
        print("SKIPPED: %s: %s not set (the paths of the built programs)" % (module, ", ".join(unset)))
        return SKIPPED
    sys.path.insert(0, os.path.abspath(folder))
    suite = unittest.defaultTestLoader.loadTestsFromName(module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    for test, reason in result.skipped:
        print("SKIPPED: %s: %s" % (test, reason))
    if not result.wasSuccessful():
        return 1
    if not result.testsRun and not result.skipped:
        print("%s holds no tests" % module)
        return 1
    # A case skipped within a test leaves the rest of the test to count.
    whole = [test for test, _ in result.skipped if not isinstance(test, unittest.case._SubTest)]
    return SKIPPED if len(whole) >= result.testsRun else 0


if __name__ == "__main__":
    sys.exit(main())
