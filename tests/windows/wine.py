"""Running the Windows programs under Wine for the tests: the prefix the
set-up made, no window driver, no Wine chatter on standard error."""

import os
import shlex
import shutil
import subprocess
import unittest

PROGRAMS = {"dotsmith": "DOTSMITH_EXE", "tracesmith": "TRACESMITH_EXE"}


def environment(**overrides):
    """The caller's environment for a Windows program: the suite's prefix,
    no display, Wine quiet, English."""
    env = {k: v for k, v in os.environ.items()
           if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE", "DISPLAY", "WAYLAND_DISPLAY"))}
    env.update(LANG="C.UTF-8", WINEDEBUG="-all", WINEARCH="win64")
    env.update(overrides)
    return env


def start_server():
    """The Wine server of the suite's prefix, with Wine's own services, for
    as long as the suite runs: set_up.py starts it once the prefix is made,
    and windows_done stops it. A server that ended in between (an earlier
    one with a time limit ran out while the tests waited for their turn)
    would be started again by the next run on its own, with a persistence
    of none: each run would then start and end a server and Wine's services,
    seconds each, racing the next run's start. So every module makes sure
    of it here; a server already there stays, and this call gives up at
    once. The server lives on after the call, holding whatever output it was
    given: it gets none, so that nothing waits for its end."""
    quiet = dict(env=environment(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL, timeout=120)
    subprocess.run(["wineserver", "--persistent"], **quiet)
    # The first program of a new server starts Wine's own services, which
    # live on holding the program's output, and a test reading it to its
    # end would wait for them: they are started here, on no output.
    subprocess.run(["wine", exe("dotsmith"), "--version"], **quiet)


def stop_server():
    """Ends the prefix's server, and with it every program still running
    there, and waits for its end."""
    quiet = dict(env=environment(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL, timeout=120)
    subprocess.run(["wineserver", "-k"], **quiet)
    subprocess.run(["wineserver", "-w"], **quiet)


def require_wine():
    """Skips the test, saying why, where the Windows programs cannot run;
    else makes sure of the server."""
    if shutil.which("wine") is None:
        raise unittest.SkipTest("wine is not installed")
    prefix = os.environ.get("WINEPREFIX", "")
    if not os.path.isdir(os.path.join(prefix, "drive_c")):
        raise unittest.SkipTest("no Wine prefix at %r (the windows_build test makes it)" % prefix)
    for name, variable in PROGRAMS.items():
        path = os.environ.get(variable, "")
        if not os.path.isfile(path):
            raise unittest.SkipTest("%s is not built (%s=%r)" % (name, variable, path))
    start_server()


def exe(name):
    return os.path.abspath(os.environ[PROGRAMS[name]])


def command(name, *arguments):
    return ["wine", exe(name)] + list(arguments)


def shell_command(name, *arguments, **variables):
    """The command line, for a shell, that runs the Windows `name` with
    `arguments` and those the shell is given, `variables` set, with no display and Wine quiet as every
    other run here: the terminal harness passes the caller's own
    environment on, whatever display that names. The terminal's own locale
    stays, which Wine's console draws in."""
    settings = " ".join(shlex.quote("%s=%s" % item) for item in sorted(variables.items()))
    return "exec env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=-all WINEARCH=win64 %s wine %s \"$@\"" % \
        (settings, " ".join(shlex.quote(part) for part in (exe(name),) + arguments))
