"""Renders each built manual page with groff's man macros, every warning
switched on, and fails when groff complains or the page does not name its
own program in its header and NAME section. Exit 0 when all pages pass, 1
when any fails, 77 (reported as skipped) when groff is not installed.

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


def problems(groff, page):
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
    return found


def main():
    groff = shutil.which("groff")
    if groff is None:
        print("manual page check skipped: groff is not installed")
        return SKIPPED
    failed = False
    for page in sys.argv[1:]:
        found = problems(groff, page)
        print("%s: %s" % (page, "; ".join(found) if found else "ok"))
        failed = failed or bool(found)
    return 1 if failed or len(sys.argv) < 2 else 0


if __name__ == "__main__":
    sys.exit(main())
