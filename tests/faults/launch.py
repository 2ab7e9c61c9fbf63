"""Starts a program the way a fault test needs it and reports how it went.

Usage: launch.py [--rss FILE] [--file-size-limit BYTES] [--as-user NAME]
                 PROGRAM

The program inherits this process's terminal, standard streams and working
folder. Options:
  --rss FILE              write the program's peak resident size in KiB to FILE
  --file-size-limit N     the program may write files of at most N bytes
                          (what `ulimit -f` sets in a shell)
  --as-user NAME          run the program as that user, with its group and no
                          others (for permission faults while we are root)

This process ends with the program's exit status, or, when the program was
ended by a signal, by the same signal, so that whoever waits for it sees what
it would have seen of the program itself.
"""

import argparse
import os
import pwd
import resource
import signal
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rss")
    parser.add_argument("--file-size-limit", type=int)
    parser.add_argument("--as-user")
    parser.add_argument("program")
    options = parser.parse_args()

    user = pwd.getpwnam(options.as_user) if options.as_user else None

    # Passed on to the program, not acted on here: a signal meant for the
    # program reaches it through the group or the terminal anyway.
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
        signal.signal(signum, signal.SIG_IGN)

    # restore_signals (the default) gives the program the default handling of
    # SIGPIPE and SIGXFSZ, which Python ignores for itself; the ones ignored
    # just above are put back to the default by hand.
    def child_setup():
        for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            signal.signal(signum, signal.SIG_DFL)
        if options.file_size_limit is not None:
            limit = options.file_size_limit
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    child = subprocess.Popen(
        [options.program],
        preexec_fn=child_setup,
        user=user.pw_uid if user else None,
        group=user.pw_gid if user else None,
        extra_groups=[] if user else None,
    )
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = 0  # reaped here; keep Popen from waiting again

    if options.rss:
        with open(options.rss + ".part", "w") as file:
            file.write(str(usage.ru_maxrss))  # KiB on Linux
        os.replace(options.rss + ".part", options.rss)

    if os.WIFSIGNALED(status):
        signum = os.WTERMSIG(status)
        signal.signal(signum, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        os.kill(os.getpid(), signum)
    sys.exit(os.WEXITSTATUS(status))


if __name__ == "__main__":
    main()
