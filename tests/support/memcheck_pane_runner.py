"""The end-to-end pane runner, with the program started under valgrind's
memcheck. Same arguments as pane_runner.py; the memcheck options come from
MEMCHECK_COMMAND (the command words before the program, shell-quoted), set
by tools/check-hardened.

Only the start of the program itself changes: the runner's own commands
(stty) run as before. Memcheck runs the program in the same process, so the
pid, the signals and the exit status are still the program's, and so is the
path the program finds for itself.
"""

import os
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import pane_runner  # noqa: E402


def main():
    prefix = shlex.split(os.environ["MEMCHECK_COMMAND"])
    program = os.path.abspath(sys.argv[3])
    plain_popen = subprocess.Popen

    def popen(arguments, *rest, **options):
        if list(arguments) == [program] or list(arguments) == [sys.argv[3]]:
            arguments = prefix + [program]
        return plain_popen(arguments, *rest, **options)

    pane_runner.subprocess.Popen = popen
    pane_runner.main()


if __name__ == "__main__":
    main()
