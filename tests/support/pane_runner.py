"""Runs one program in a tmux pane and records what the test cannot see from
outside: the program's exit status, its pid, and the terminal's modes
(`stty -g`) just before it starts and just after it ends.

Usage: pane_runner.py RUNDIR WORKDIR PROGRAM [--stdin FILE] [--stdout FILE]
                      [--keep-hangup]

The program runs in WORKDIR; this runner's own files go to RUNDIR.

This process is the pane's session leader. When tmux kills the pane the
kernel hangs up the terminal and sends SIGHUP to the session leader only, so
a plain `sh -c 'PROGRAM; echo $?'` would die with it and the status would be
lost. Here SIGHUP is caught instead: like an interactive shell whose window
closes, the runner passes it on to the program (unless --keep-hangup, where
the program only finds its terminal gone), then goes on waiting for the
program and writes its status to a file, which needs no terminal. Handlers
set here are reset to the default in the program when it is executed, so the
program sees ordinary signal dispositions.

Files written in RUNDIR: stty-before, pid, stderr (the program's standard
error), stty-after, and last of all status ("0".."255", or "signal N"), each
written whole and renamed into place so that a poller never reads half.
"""

import argparse
import os
import signal
import subprocess
import sys
import time

# What the pane shows, and the title it has, before the program starts: the
# test finds both again after the program has closed its window.
MAIN_SCREEN_MARKER = "e2e: main screen before the program"
TITLE_BEFORE = "e2e title before the program"
LINGER_SECONDS = 300


def write_whole(path, text):
    temporary = path + ".part"
    with open(temporary, "w", encoding="utf-8") as file:
        file.write(text)
    os.replace(temporary, path)


def terminal_modes():
    # stty reads the modes of its standard input, which is the pane's terminal.
    done = subprocess.run(["stty", "-g"], stdin=sys.stdin, capture_output=True, text=True)
    if done.returncode != 0:
        return "unavailable: " + done.stderr.strip()
    return done.stdout.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("rundir")
    parser.add_argument("workdir")
    parser.add_argument("program")
    parser.add_argument("--stdin")
    parser.add_argument("--stdout")
    parser.add_argument("--keep-hangup", action="store_true")
    options = parser.parse_args()
    rundir = options.rundir

    child = None
    hangups = []

    def on_hangup(signum, frame):
        hangups.append(signum)
        if child is not None and not options.keep_hangup:
            try:
                os.kill(child.pid, signal.SIGHUP)
            except ProcessLookupError:
                pass

    def ignore(signum, frame):
        pass

    signal.signal(signal.SIGHUP, on_hangup)
    # A break that reaches the foreground group as a signal (a program that
    # left the terminal's signal keys on) must stop the program, not this.
    for signum in (signal.SIGINT, signal.SIGQUIT):
        signal.signal(signum, ignore)

    sys.stdout.write(MAIN_SCREEN_MARKER + "\r\n")
    sys.stdout.write("\033]2;" + TITLE_BEFORE + "\007")
    sys.stdout.flush()
    write_whole(os.path.join(rundir, "stty-before"), terminal_modes())

    stdin = open(options.stdin, "rb") if options.stdin else None
    stdout = open(options.stdout, "wb") if options.stdout else None
    with open(os.path.join(rundir, "stderr"), "wb") as stderr:
        child = subprocess.Popen([options.program], cwd=options.workdir, stdin=stdin,
                                 stdout=stdout, stderr=stderr)
        write_whole(os.path.join(rundir, "pid"), str(child.pid))
        if hangups and not options.keep_hangup:
            os.kill(child.pid, signal.SIGHUP)
        returncode = child.wait()

    write_whole(os.path.join(rundir, "stty-after"), terminal_modes())
    status = str(returncode) if returncode >= 0 else "signal %d" % -returncode
    write_whole(os.path.join(rundir, "status"), status)

    # Keep the pane, so that the test can still read the screen and title the
    # program left behind (a dead pane is cleared). The test's kill-server
    # hangs up the terminal, which now ends this at once; the time limit
    # only stops a runner whose test never came back for it. After a hang-up
    # there is no pane left to keep.
    if not hangups:
        signal.signal(signal.SIGHUP, signal.SIG_DFL)
        time.sleep(LINGER_SECONDS)


if __name__ == "__main__":
    main()
