"""The bash completion file in an interactive bash in tmux: the options, the
forms after -f and --form=, file names after -o and for the lists, and no
options after "--"."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import support

SOURCE = os.environ.get("PROJECT_SOURCE_DIR",
                        os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
COMPLETION = os.path.join(SOURCE, "completion", "coordinate-kml.bash")
PROMPT = "ready> "


class Completion(unittest.TestCase):
    def setUp(self):
        for tool in ("tmux", "bash"):
            if shutil.which(tool) is None:
                self.skipTest("%s is not installed" % tool)
        self.folder = tempfile.mkdtemp(prefix="cli-completion-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        for name in ("points.txt", "pairs.txt", "survey.kml"):
            open(os.path.join(self.folder, name), "w").close()
        self.socket = os.path.join(self.folder, ".tmux")
        environment = {"PATH": "/usr/bin:/bin", "HOME": self.folder, "TERM": "xterm", "PS1": PROMPT,
                       "LANG": "C.UTF-8"}
        command = "exec env -i %s bash --norc --noprofile" % " ".join(
            "%s='%s'" % item for item in environment.items())
        self.tmux("new-session", "-d", "-x", "120", "-y", "10", "-c", self.folder, command)
        self.addCleanup(self.tmux, "kill-server")
        self.wait_for_prompt()
        self.tmux("send-keys", "-l", "source '%s'; clear" % COMPLETION)
        self.tmux("send-keys", "Enter")
        self.wait_for_prompt()

    def tmux(self, *arguments):
        # The pane's command runs through /bin/sh, whatever login shell the
        # user has (a system account's may refuse every login).
        return subprocess.run(["tmux", "-S", self.socket] + list(arguments), capture_output=True, text=True,
                              env=dict(os.environ, SHELL="/bin/sh"), timeout=support.TIMEOUT).stdout

    def last_line(self):
        """The line the cursor is on, up to the cursor: a completed word is
        followed by the blank that bash adds after it."""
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

    def completed(self, typed, tabs=1):
        """The command line after typing `typed` and Tab, then the line is
        dropped (Ctrl+U) for the next case."""
        self.tmux("send-keys", "-l", typed)
        self.wait_for(lambda: self.last_line().endswith(typed.rstrip()), "the typed text")
        for _ in range(tabs):
            self.tmux("send-keys", "Tab")
        # The completion has run once the line stops changing.
        seen, steady = None, 0
        while steady < 5:
            time.sleep(0.02)
            now = self.tmux("capture-pane", "-p")
            steady = steady + 1 if now == seen else 0
            seen = now
        line = self.last_line()
        self.tmux("send-keys", "C-u")
        self.tmux("send-keys", "C-l")
        self.wait_for_prompt()
        return line[len(PROMPT):] if line.startswith(PROMPT) else line

    def test_options_forms_and_file_names(self):
        cases = [
            ("dotsmith --fo", "dotsmith --form="),
            ("dotsmith --form=", "dotsmith --form="),       # three forms: the line waits
            ("dotsmith --q", "dotsmith --quiet "),
            ("tracesmith --ver", "tracesmith --version "),
            ("dotsmith -f 2 su", "dotsmith -f 2 survey.kml "),
            ("dotsmith -o su", "dotsmith -o survey.kml "),
            ("dotsmith --output=su", "dotsmith --output=survey.kml "),
            ("dotsmith -q poi", "dotsmith -q points.txt "),
            ("dotsmith -- --q", "dotsmith -- --q"),          # after "--", only lists
        ]
        for typed, expected in cases:
            with self.subTest(typed=typed):
                self.assertEqual(self.completed(typed), expected)

    def test_the_forms_are_offered_after_f(self):
        self.tmux("send-keys", "-l", "dotsmith -f ")
        self.tmux("send-keys", "Tab", "Tab")
        self.wait_for(lambda: "1  2  3" in self.tmux("capture-pane", "-p"), "the three forms")
