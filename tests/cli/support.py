"""Running the built programs the way a script runs them: arguments, no
terminal (each run in a session of its own, standard input from /dev/null
unless given), English messages unless a test asks for a locale."""

import os
import shutil
import subprocess
import tempfile
import unittest

import expected
from work_folder import WorkFolder

PROGRAMS = {"dotsmith": "DOTSMITH", "tracesmith": "TRACESMITH"}
TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "10"))
# The locale the Bulgarian messages are tested in; tools/install-deps makes it.
BULGARIAN = "bg_BG.UTF-8"


def program_path(name):
    return os.path.abspath(os.environ[PROGRAMS[name]])


def plain_environment(**overrides):
    """The caller's environment with every locale variable removed, then
    LANG=C.UTF-8 and `overrides`."""
    environment = {k: v for k, v in os.environ.items()
                   if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE"))}
    environment["LANG"] = "C.UTF-8"
    environment.update(overrides)
    return environment


def locale_available(name):
    done = subprocess.run(["locale", "-a"], capture_output=True, text=True)
    wanted = name.lower().replace("-", "")
    return any(line.strip().lower().replace("-", "") == wanted for line in done.stdout.splitlines())


def document_of(program, key):
    """The list of form `key` from the end-to-end tests' table, and the
    bytes of `program`'s document of it."""
    text, points = expected.LISTS[key]
    return text, expected.DOCUMENTS[program](points)


def staged_sizes(pid, folder):
    """The sizes of the new files that process `pid` is writing in `folder`:
    every regular file it holds open there other than a list, named or
    unnamed (an unnamed one shows as "#inode (deleted)")."""
    sizes = []
    fds = "/proc/%d/fd" % pid
    try:
        numbers = os.listdir(fds)
    except OSError:
        return sizes
    for number in numbers:
        try:
            target = os.readlink(os.path.join(fds, number))
            if os.path.dirname(target) != os.path.realpath(folder) or target.endswith(".txt"):
                continue
            if not os.path.basename(target).startswith((".", "#")):
                continue
            sizes.append(os.stat(os.path.join(fds, number)).st_size)
        except OSError:
            continue
    return sizes


class CommandLineTestCase(WorkFolder, unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="cli-")
        self.addCleanup(shutil.rmtree, self.workdir, True)

    def run_program(self, program, *arguments, stdin=None, env=None, prefix=()):
        """Runs `program` with `arguments` in the test's folder, in a new
        session (no controlling terminal); `stdin` is bytes, a path, or None
        for /dev/null. Returns the CompletedProcess (stdout and stderr bytes)."""
        command = list(prefix) + [program_path(program)] + list(arguments)
        environment = env if env is not None else plain_environment()
        if isinstance(stdin, bytes):
            return subprocess.run(command, input=stdin, cwd=self.workdir, env=environment,
                                  capture_output=True, timeout=TIMEOUT, start_new_session=True)
        with open(stdin if stdin else os.devnull, "rb") as source:
            return subprocess.run(command, stdin=source, cwd=self.workdir, env=environment,
                                  capture_output=True, timeout=TIMEOUT, start_new_session=True)

    def assertRan(self, done, code, stderr=b"", stdout=None):
        self.assertEqual((done.returncode, done.stderr.decode("utf-8", "replace")),
                         (code, stderr.decode("utf-8", "replace") if isinstance(stderr, bytes) else stderr))
        if stdout is not None:
            self.assertEqual(done.stdout, stdout)
