"""Running the Windows programs under Wine for the tests: the prefix the
set-up made, no window driver, no Wine chatter on standard error."""

import os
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
    """A Wine server for the prefix that stays between the runs, so that a
    run starts in a tenth of a second rather than in one; it ends five
    minutes after the last run, or when windows_done stops it. A server
    already there stays, and this one gives up at once. The server lives on
    after the call, holding whatever output it was given: it gets none, so
    that nothing waits for its end."""
    quiet = dict(env=environment(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL, timeout=120)
    subprocess.run(["wineserver", "-p300"], **quiet)
    # The first program of a new server starts Wine's own services, which
    # live on holding the program's output, and a test reading it to its
    # end would wait for them: they are started here, on no output.
    subprocess.run(["wine", exe("dotsmith"), "--version"], **quiet)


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
