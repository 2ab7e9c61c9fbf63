"""The error and warning lines as the editors read them: the programs' own
standard error, saved to a file, is loaded by vim (its quickfix list with
the default errorformat) and by Emacs (its compilation mode), both headless,
and each must find the list, the line and the column of every located line
and take no other line for a place."""

import os
import shutil
import subprocess

import support
from support import CommandLineTestCase

# vim, with no vimrc and its defaults: the quickfix entries as file|line|col|valid.
VIM_SCRIPT = r"""
cgetfile errors.txt
call writefile(map(getqflist(), {_, e -> (e.valid ? bufname(e.bufnr) : '') . '|' . e.lnum . '|' . e.col . '|' . e.valid}), 'vim.out')
qall!
"""

# Emacs: each line of the buffer in compilation mode, as file|line|col of
# the message on it, or "-" for a line it takes for no place.
EMACS_SCRIPT = r"""
(require 'compile)
(with-temp-buffer
  (insert-file-contents "errors.txt")
  (compilation-mode)
  (compilation--ensure-parse (point-max))
  (goto-char (point-min))
  (let ((lines nil))
    (while (not (eobp))
      (let ((found nil) (p (line-beginning-position)))
        (while (and (not found) (< p (line-end-position)))
          (setq found (get-text-property p 'compilation-message))
          (setq p (1+ p)))
        (push (if found
                  (let ((loc (compilation--message->loc found)))
                    (format "%s|%s|%s" (caar (compilation--loc->file-struct loc))
                            (compilation--loc->line loc) (or (compilation--loc->col loc) 0)))
                "-")
              lines))
      (forward-line 1))
    (with-temp-file "emacs.out"
      (insert (mapconcat #'identity (nreverse lines) "\n") "\n"))))
"""


class Editors(CommandLineTestCase):
    def setUp(self):
        super().setUp()
        # One list with a bad token, one with warnings (dotsmith), one that
        # is not there: the located lines and one with no place.
        self.write_file("survey/bad.txt", b"1 42.5 23.25\n2 42,5 23.25\n")
        self.write_file("warned.txt", b"1 95 0\n2 1 1\n3 1 -200\n")
        done = self.run_program("dotsmith", "survey/bad.txt", "warned.txt", "nothere.txt")
        self.assertEqual(done.returncode, 106)
        self.write_file("errors.txt", done.stderr)
        self.lines = done.stderr.decode().splitlines()
        self.assertEqual(len(self.lines), 4, self.lines)
        # Where each line points: (list, line, column), column 0 for none;
        # None for the line with no place.
        self.expected = [("survey/bad.txt", 2, 3), ("warned.txt", 1, 0), ("warned.txt", 3, 0), None]

    def run_editor(self, command, output):
        done = subprocess.run(command, cwd=self.workdir, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=support.TIMEOUT * 3,
                              env=support.plain_environment(HOME=self.workdir, TERM="dumb"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path(output)) as result:
            return result.read().splitlines()

    def test_vim_finds_each_place(self):
        if shutil.which("vim") is None:
            self.skipTest("vim is not installed")
        self.write_file("places.vim", VIM_SCRIPT)
        entries = self.run_editor(["vim", "-es", "-u", "NONE", "-i", "NONE", "-N", "-S", "places.vim"], "vim.out")
        found = []
        for entry in entries:
            name, line, column, valid = entry.split("|")
            found.append((name, int(line), int(column)) if valid == "1" else None)
        self.assertEqual(list(zip(self.lines, found)), list(zip(self.lines, self.expected)))

    def test_emacs_finds_each_place(self):
        if shutil.which("emacs") is None:
            self.skipTest("emacs is not installed")
        self.write_file("places.el", EMACS_SCRIPT)
        entries = self.run_editor(["emacs", "--batch", "-Q", "-l", "places.el"], "emacs.out")
        found = []
        for entry in entries:
            if entry == "-":
                found.append(None)
                continue
            name, line, column = entry.split("|")
            found.append((name, int(line), int(column)))
        self.assertEqual(list(zip(self.lines, found)), list(zip(self.lines, self.expected)))
