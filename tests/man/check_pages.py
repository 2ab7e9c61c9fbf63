"""Checks each built manual page with the tools that read it: groff's man
macros with every warning on (the page must also name its own program in
its header and NAME section, and no sentence may begin with "and", as a
fragment of a passage filled in would), mandoc's lint (not one message, style notes
included: a date it cannot parse, a NAME line past 80 characters), and man
itself under the C locale, which renders to plain ASCII (not one troff
warning: the Cyrillic lines need their Latin fallback there). Exit 0 when
all pages pass, 1 when any fails, 77 (reported as skipped) when none of
groff, mandoc and man is installed; a tool that is missing is named on a
line of its own starting with "SKIPPED:".

Usage: check_pages.py PAGE...   each PAGE named PROGRAM.1
"""

import os
import re
import shutil
import subprocess
import sys

SKIPPED = 77


def render(groff, page):
    # -ww: every warning class; -Tutf8 draws the Cyrillic dialogue lines, so
    # a character the device lacks is reported too. -P-cbou: plain text, no
    # escape sequences or overstrikes for bold and underline.
    return subprocess.run([groff, "-man", "-Tutf8", "-ww", "-P-cbou", page],
                          capture_output=True, text=True,
                          env=dict(os.environ, LC_ALL="C.UTF-8"))


def mandoc_problems(mandoc, page):
    run = subprocess.run([mandoc, "-Tlint", page], capture_output=True, text=True)
    return (run.stdout + run.stderr).splitlines()  # each line starts "mandoc: "


def man_problems(man, page):
    # man-db's own rendering for a terminal of the C locale; its pager off.
    run = subprocess.run([man, "-l", page], capture_output=True, text=True,
                         env=dict(os.environ, LC_ALL="C", MANPAGER="cat", PAGER="cat", MANWIDTH="80"))
    found = ["man: " + line for line in run.stderr.splitlines()]
    if run.returncode != 0:
        found.append("man exited with %d" % run.returncode)
    if not run.stdout.isascii():
        found.append("man under the C locale wrote bytes beyond ASCII")
    return found


def groff_problems(groff, page):
    program = os.path.basename(page).removesuffix(".1")
    run = render(groff, page)
    found = []
    if run.returncode != 0:
        found.append("groff exited with %d" % run.returncode)
    found += ["groff: " + line for line in run.stderr.splitlines()]
    lines = run.stdout.splitlines()
    if not lines or not lines[0].startswith("%s(1)" % program.upper()):
        found.append("header is not %s(1): %r" % (program.upper(), lines[:1]))
    # The line after the NAME heading: "program - summary", justified.
    name_line = next((lines[i + 1] for i, line in enumerate(lines[:-1])
                      if line == "NAME"), "")
    if not re.match(r"\s*%s +[-\u2212] +\S" % re.escape(program), name_line):
        found.append("NAME does not begin with %s: %r" % (program, name_line))
    # A passage a program fills in must make whole sentences with the page
    # around it: none begins with a joining word, as a fragment would.
    text = " ".join(" ".join(lines).split())
    for fragment in re.findall(r"\w\.\s+(?:and|or|but)\s\S+\s\S+", text):
        found.append("a sentence begins with a joining word: %r" % fragment)
    return found


CHECKS = [("groff", groff_problems), ("mandoc", mandoc_problems), ("man", man_problems)]


def main():
    found_tools = [(name, shutil.which(name), check) for name, check in CHECKS]
    for name, path, _ in found_tools:
        if path is None:
            print("SKIPPED: the manual pages' %s check: %s is not installed" % (name, name))
    present = [(path, check) for _, path, check in found_tools if path is not None]
    if not present:
        return SKIPPED
    failed = False
    for page in sys.argv[1:]:
        found = [problem for path, check in present for problem in check(path, page)]
        print("%s: %s" % (page, "; ".join(found) if found else "ok"))
        failed = failed or bool(found)
    return 1 if failed or len(sys.argv) < 2 else 0


if __name__ == "__main__":
    sys.exit(main())
