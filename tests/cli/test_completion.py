"""The completion file in an interactive bash, and in zsh with its
completion system and bashcompinit loaded, each in tmux: the options as the program's --help lists them
(one it has that the file never names included), the forms after -f,
--form= and a group such as -qf, every file after -o, the *.txt files and
the folders first for a list, and no options after "--"."""

import os
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

import support

SOURCE = os.environ.get("PROJECT_SOURCE_DIR",
                        os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
COMPLETION = os.path.join(SOURCE, "completion", "coordinate-kml.bash")
# Typed after a Tab to know that the completion is over: a letter no case
# completes to, which neither shell takes off a suffix for.
MARKER = "Q"
PROMPT = "ready> "

# A later tracesmith, with options this completion file does not name.
NEWER_HELP = """Usage: tracesmith [OPTION]... LIST...

  -f, --form=N           the angle form
  -o, --output=DOCUMENT  the document
  -t, --to=FORMAT        the document's format:
                           kml      KML
                           csv      comma-separated values
      --crs=CRS          the lists' reference system
  -q, --quiet            no progress line and no warnings
      --version          show the version and end
"""

# What both shells are to make of a line and one Tab.
CASES = [
    # (typed, after one Tab)
    ("dotsmith --fo", "dotsmith --form="),
    ("dotsmith --form=", "dotsmith --form="),             # three forms: the line waits
    ("dotsmith --q", "dotsmith --quiet "),
    ("tracesmith --ver", "tracesmith --version "),
    ("dotsmith -qf2", "dotsmith -qf2 "),
    ("dotsmith poi", "dotsmith points.txt "),             # not points.pdf while a list fits
    ("dotsmith ro", "dotsmith road.CSV "),                # delimited lists are lists too
    ("dotsmith s", "dotsmith sites/"),                    # a folder before survey.kml
    ("dotsmith -f 2 su", "dotsmith -f 2 survey.kml "),    # no .txt, no folder: every file
    ("dotsmith -o su", "dotsmith -o survey.kml "),
    ("dotsmith -o poi", "dotsmith -o points."),           # a document: every file
    ("dotsmith --output=su", "dotsmith --output=survey.kml "),
    ("dotsmith -- --q", "dotsmith -- --q"),               # after "--", only lists
    ("dotsmith -t ge", "dotsmith -t geojson "),           # the formats after -t
    ("dotsmith --to=g", "dotsmith --to=g"),               # geojson and gpx: the line waits
    ("dotsmith --to=kmz", "dotsmith --to=kmz "),
    ("tracesmith --wi", "tracesmith --width="),
    ("/nowhere/dotsmith --q", "/nowhere/dotsmith --quiet "),  # no program to ask: the known options
]


class CompletionInShell:
    """Runs the cases in one shell; the subclasses name it and how it takes
    the completion file."""
    shell = None

    def start_command(self):
        raise NotImplementedError

    def load_completion(self):
        raise NotImplementedError

    def setUp(self):
        for tool in ("tmux", self.shell):
            if shutil.which(tool) is None:
                self.skipTest("%s is not installed" % tool)
        self.folder = tempfile.mkdtemp(prefix="cli-completion-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        for name in ("points.txt", "pairs.txt", "points.pdf", "road.CSV", "road.pdf", "survey.kml"):
            open(os.path.join(self.folder, name), "w").close()
        os.mkdir(os.path.join(self.folder, "sites"))
        # The built programs under their own names, found on PATH as
        # installed ones are, and a newer one with more options.
        programs = os.path.join(self.folder, ".bin")
        os.mkdir(programs)
        for program in support.PROGRAMS:
            os.symlink(support.program_path(program), os.path.join(programs, program))
        newer = os.path.join(self.folder, "newer")
        os.mkdir(newer)
        script = os.path.join(newer, "tracesmith")
        with open(script, "w") as out:
            out.write("#!/bin/sh\ncat <<'EOF'\n%sEOF\n" % NEWER_HELP)
        os.chmod(script, stat.S_IRWXU)
        self.socket = os.path.join(self.folder, ".tmux")
        environment = {"PATH": "%s:/usr/bin:/bin" % programs, "HOME": self.folder, "TERM": "xterm",
                       "PS1": PROMPT, "LANG": "C.UTF-8"}
        command = "exec env -i %s %s" % (" ".join("%s='%s'" % item for item in environment.items()),
                                         self.start_command())
        self.tmux("new-session", "-d", "-x", "120", "-y", "10", "-c", self.folder, command)
        self.addCleanup(self.tmux, "kill-server")
        self.wait_for(lambda: self.last_line().endswith(("$ ", "% ", "# ", "> ")), "the shell")
        self.tmux("send-keys", "-l", self.load_completion() + "; clear")
        self.tmux("send-keys", "Enter")
        self.wait_for_prompt()

    def tmux(self, *arguments):
        # The pane's command runs through /bin/sh, whatever login shell the
        # user has (a system account's may refuse every login).
        return subprocess.run(["tmux", "-S", self.socket] + list(arguments), capture_output=True, text=True,
                              env=dict(os.environ, SHELL="/bin/sh"), timeout=support.TIMEOUT).stdout

    def last_line(self):
        """The line the cursor is on, up to the cursor: a completed word is
        followed by the blank that the shell adds after it."""
        cursor = self.tmux("display-message", "-p", "#{cursor_x} #{cursor_y}").split()
        if len(cursor) != 2:
            return ""  # the pane is not there yet
        x, y = (int(n) for n in cursor)
        lines = self.tmux("capture-pane", "-p", "-N").split("\n")
        return lines[y][:x] if y < len(lines) else ""

    def wait_for(self, condition, what):
        deadline = time.monotonic() + support.TIMEOUT
        while not condition():
            if time.monotonic() > deadline:
                self.fail("timed out waiting for %s; the pane shows:\n%s" % (what, self.tmux("capture-pane", "-p")))
            time.sleep(0.02)

    def wait_for_prompt(self):
        self.wait_for(lambda: self.last_line() == PROMPT, "the prompt")

    def after_completion(self):
        """The line up to the cursor once the completion has run. The shell
        takes its keys in order and completes before it reads the next, so a
        marker typed after the Tab shows only once the completion is done,
        however slowly the program answers (a sanitized build under load);
        the line is given without it."""
        self.tmux("send-keys", "-l", MARKER)
        self.wait_for(lambda: self.last_line().endswith(MARKER), "the completion")
        return self.last_line()[: -len(MARKER)]

    def drop_line(self):
        self.tmux("send-keys", "C-u")
        self.tmux("send-keys", "C-l")
        self.wait_for_prompt()

    def completed(self, typed, tabs=1):
        """The command line after typing `typed` and Tab, then the line is
        dropped (Ctrl+U) for the next case."""
        self.tmux("send-keys", "-l", typed)
        self.wait_for(lambda: self.last_line().endswith(typed.rstrip()), "the typed text")
        for _ in range(tabs):
            self.tmux("send-keys", "Tab")
        line = self.after_completion()
        self.drop_line()
        return line[len(PROMPT):] if line.startswith(PROMPT) else line

    def offered(self, typed):
        """The pane after typing `typed` and Tab twice: the list of what may
        follow."""
        self.tmux("send-keys", "-l", typed)
        self.wait_for(lambda: self.last_line().endswith(typed), "the typed text")
        self.tmux("send-keys", "Tab", "Tab")
        self.after_completion()
        pane = self.tmux("capture-pane", "-p")
        self.drop_line()
        return pane

    def test_options_forms_and_file_names(self):
        for typed, expected in CASES:
            with self.subTest(typed=typed):
                self.assertEqual(self.completed(typed), expected)

    def test_options_are_read_from_the_program(self):
        # --crs and --to are nowhere in the completion file, nor the format csv.
        self.assertEqual(self.completed("newer/tracesmith --cr"), "newer/tracesmith --crs=")
        self.assertEqual(self.completed("newer/tracesmith --t"), "newer/tracesmith --to=")
        self.assertEqual(self.completed("newer/tracesmith -t c"), "newer/tracesmith -t csv ")
        self.assertEqual(self.completed("newer/tracesmith --to=c"), "newer/tracesmith --to=csv ")
        self.assertRegex(self.offered("newer/tracesmith -t "), r"(?m)^csv\s+kml\s*$")
        pane = self.offered("newer/tracesmith --")
        for option in ("--crs=", "--to=", "--form=", "--quiet", "--version"):
            self.assertIn(option, pane)
        self.assertNotIn("--help", pane)  # this one has none

    def test_the_forms_are_offered_after_f_and_in_a_group(self):
        self.assertRegex(self.offered("dotsmith -f "), r"(?m)^1\s+2\s+3\s*$")
        self.assertRegex(self.offered("dotsmith -qf"), r"(?m)^-qf1\s+-qf2\s+-qf3\s*$")


class KnownOptions(unittest.TestCase):
    """The options the file falls back on when no program answers are those
    the programs list, values included."""

    def listed(self, program):
        script = "source '%s'; _coordinate_kml_options '%s'" % (COMPLETION, program)
        done = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], capture_output=True, text=True,
                              timeout=support.TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)
        return [line.split() for line in done.stdout.splitlines()]

    def test_the_fallback_is_what_the_programs_list(self):
        if shutil.which("bash") is None:
            self.skipTest("bash is not installed")
        fallback = self.listed("/nowhere/dotsmith")
        self.assertIn(["t", "--to", "FORMAT", "kml", "kmz", "geojson", "gpx"], fallback)
        for program in support.PROGRAMS:
            with self.subTest(program=program):
                self.assertEqual(self.listed(support.program_path(program)), fallback)


class BashCompletion(CompletionInShell, unittest.TestCase):
    shell = "bash"

    def start_command(self):
        return "bash --norc --noprofile"

    def load_completion(self):
        return "source '%s'" % COMPLETION


class ZshCompletion(CompletionInShell, unittest.TestCase):
    shell = "zsh"
    # The same answers as in bash, through zsh's own completion system.
    def start_command(self):
        return "zsh -f"

    def load_completion(self):
        # The prompt is set here: zsh -f does not take PS1 from the
        # environment on every system.
        return ("PS1='%s'; autoload -U compinit bashcompinit; compinit -u -D; bashcompinit; source '%s'"
                % (PROMPT, COMPLETION))
