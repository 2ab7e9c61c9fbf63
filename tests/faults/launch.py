"""Starts a program the way a fault test needs it.

Usage: launch.py [--rss FILE] [--file-size-limit BYTES] [--as UID:GID]
                 [--close-standard] [--after-typing] [--term NAME]
                 [--no-core-file] PROGRAM

The program inherits this process's terminal, standard streams and working
folder. Options:
  --rss FILE              write the program's peak resident size in KiB to
                          FILE (its last line)
  --file-size-limit N     the program may write files of at most N bytes
                          (what `ulimit -f` sets in a shell)
  --as UID:GID            run the program as that user and group, with no
                          other groups (for permission faults while we are
                          root)
  --close-standard        start the program with descriptors 0, 1 and 2 closed
  --after-typing          start the program only once a whole line has been
                          typed at the terminal (still in line mode), so that
                          the keys are typed ahead of the program
  --term NAME             start the program with TERM=NAME
  --no-core-file          a signal that dumps core writes no core file

Without --rss this process becomes the program (exec), so its pid, exit
status and signals are the program's own. With --rss the program runs under
/usr/bin/time, which passes on its exit status; a peak measured by a fork of
this Python process would count the interpreter's memory too.
"""

import argparse
import os
import resource
import select
import signal
import subprocess
import sys

TIME = "/usr/bin/time"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rss")
    parser.add_argument("--file-size-limit", type=int)
    parser.add_argument("--as", dest="ids")
    parser.add_argument("--close-standard", action="store_true")
    parser.add_argument("--after-typing", action="store_true")
    parser.add_argument("--term")
    parser.add_argument("--no-core-file", action="store_true")
    parser.add_argument("program")
    options = parser.parse_args()

    if options.file_size_limit is not None:
        limit = options.file_size_limit
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    if options.ids:
        uid, gid = (int(part) for part in options.ids.split(":"))
        os.setgroups([])
        os.setgid(gid)
        os.setuid(uid)
    # Python ignores these for itself; the program must meet the default, and
    # a disposition set to the default stays so across exec.
    for signum in (signal.SIGPIPE, signal.SIGXFSZ):
        signal.signal(signum, signal.SIG_DFL)

    if options.term is not None:
        os.environ["TERM"] = options.term
    if options.no_core_file:
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    if options.after_typing:
        # In line mode the terminal reads as ready once a line is complete.
        select.select([0], [], [])
    if options.close_standard:
        for fd in (0, 1, 2):
            os.close(fd)

    if not options.rss:
        os.execv(options.program, [options.program])
    if os.access(TIME, os.X_OK):
        os.execv(TIME, [TIME, "-f", "%M", "-o", options.rss, options.program])

    # No time program: measure here, the interpreter's few MiB included.
    child = subprocess.Popen([options.program])
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = 0  # reaped here; keep Popen from waiting again
    with open(options.rss, "w") as file:
        file.write("%d\n" % usage.ru_maxrss)  # KiB on Linux
    if os.WIFSIGNALED(status):
        signal.signal(os.WTERMSIG(status), signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        os.kill(os.getpid(), os.WTERMSIG(status))
    sys.exit(os.WEXITSTATUS(status))


if __name__ == "__main__":
    main()
