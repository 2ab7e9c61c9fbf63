#!/usr/bin/env python3
"""The house as drawn: every #include of a room's sources names only the
rooms that README.md's Layout table says it may know.

  check_layering.py ROOT         check the tree at ROOT against its README
  check_layering.py --self-test  check that an include upward is caught

The table's last column is read as it is written: the rooms named in
backquotes; "and below" adds everything those rooms may know in turn;
"everything above" is every room of the rows before; "nothing" is none; a
clause "never ..." names rooms that must not be allowed, which the check
holds the rest of the row to; words in parentheses explain and are left
out. A room whose row says "everything", or "the layers they exercise",
(the tests, the fuzz targets, the benchmark) is not checked. A folder with
sources that the table does not draw is an error too, and so is a table
whose rooms know each other round in a circle.
"""

import os
import re
import shutil
import sys
import tempfile

SOURCE_ENDINGS = (".c", ".cc", ".cpp", ".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
ROOM = re.compile(r"`([A-Za-z0-9_.-]+)/`")
EXEMPT = ("everything", "the layers they exercise")
TABLE_HEAD = "| folder | what it holds | what it may know |"


def layout_rows(readme):
    """The Layout table's rows as (rooms, rule) in the table's order."""
    section = readme.split("\n## Layout", 1)
    if len(section) < 2:
        raise ValueError("README.md has no Layout section")
    lines = section[1].split("\n## ", 1)[0].splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.strip() == TABLE_HEAD)
    except StopIteration:
        raise ValueError(f"the Layout section has no table headed {TABLE_HEAD!r}")
    rows = []
    for line in lines[start + 2:]:
        line = line.strip()
        if not line.startswith("|"):
            break
        # The first and the last cell; the middle one may hold anything.
        inner = line[1:-1] if line.endswith("|") else line[1:]
        first, rule = inner.split("|", 1)[0], inner.rsplit("|", 1)[-1]
        rooms = ROOM.findall(first)
        if not rooms:
            raise ValueError(f"a Layout row names no folder: {line[:60]}")
        rows.append((rooms, rule.strip()))
    return rows


def allowed_rooms(rows):
    """Each room's allowed rooms, or None for a room that is not checked;
    and the rooms each row says it must never know."""
    direct, below, never, exempt = {}, {}, {}, set()
    seen = []
    for rooms, rule in rows:
        text = re.sub(r"\([^)]*\)", "", rule).strip()
        known, downward, forbidden = set(), set(), set()
        if any(text == word or text.startswith(word) for word in EXEMPT):
            exempt.update(rooms)
        else:
            for clause in (part.strip() for part in text.split(";")):
                if not clause or clause == "nothing" or clause.startswith("nothing of"):
                    continue
                if clause.startswith("never"):
                    forbidden.update(ROOM.findall(clause))
                elif clause == "everything above":
                    known.update(seen)
                elif ROOM.search(clause):
                    named = ROOM.findall(clause)
                    known.update(named)
                    if "and below" in clause:
                        downward.update(named)
                else:
                    raise ValueError(f"cannot read the rule {rule!r} of {rooms}")
        for room in rooms:
            direct[room], below[room], never[room] = known, downward, forbidden
        seen.extend(rooms)
    for room, known in direct.items():
        for other in sorted(known - direct.keys()):
            raise ValueError(f"{room}/ may know {other}/, which the table does not draw")

    allowed = {}

    def resolve(room, path):
        if room in allowed:
            return allowed[room] or set()
        if room in path:
            raise ValueError("the table's rooms know each other in a circle: " + " -> ".join(path + [room]))
        known = set(direct[room])
        for other in below[room]:
            known |= resolve(other, path + [room])
        allowed[room] = known
        return known

    for room in direct:
        resolve(room, [])
    for room in exempt:
        allowed[room] = None
    return allowed, never


def table_problems(allowed, never):
    problems = []
    for room, known in allowed.items():
        if known is None:
            continue
        for other in sorted(known & never[room]):
            problems.append(f"the table lets {room}/ know {other}/, which its row says it never knows")
    # A circle among the rooms that are checked.
    state = {}

    def visit(room, path):
        state[room] = "open"
        for other in sorted(allowed.get(room) or ()):
            if state.get(other) == "open":
                problems.append("the table's rooms know each other in a circle: " +
                                " -> ".join(path + [room, other]))
            elif other not in state:
                visit(other, path + [room])
        state[room] = "done"

    for room in allowed:
        if room not in state:
            visit(room, [])
    return problems


def sources_of(root, room):
    for folder, dirs, files in os.walk(os.path.join(root, room)):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.join(folder, name)


def has_sources(root, folder):
    return next(sources_of(root, folder), None) is not None


def tree_problems(root, allowed):
    problems = []
    for entry in sorted(os.listdir(root)):
        path = os.path.join(root, entry)
        if entry.startswith(".") or entry.startswith("build") or not os.path.isdir(path):
            continue
        if entry not in allowed and has_sources(root, entry):
            problems.append(f"{entry}/ holds sources but the Layout table does not draw it")
    for room, known in allowed.items():
        if known is None:
            continue
        for path in sources_of(root, room):
            with open(path, encoding="utf-8", errors="replace") as source:
                text = source.read()
            for match in INCLUDE.finditer(text):
                included = match.group(1)
                target = included.split("/", 1)[0] if "/" in included else None
                if target is None or target == room or target not in allowed:
                    continue
                if target not in known:
                    line = text.count("\n", 0, match.start()) + 1
                    problems.append(f"{os.path.relpath(path, root)}:{line}: {room}/ includes "
                                    f'"{included}", but {room}/ may know only '
                                    f"{', '.join(sorted(r + '/' for r in known)) or 'nothing'}")
    return problems


def check(root):
    with open(os.path.join(root, "README.md"), encoding="utf-8") as readme:
        rows = layout_rows(readme.read())
    allowed, never = allowed_rooms(rows)
    return table_problems(allowed, never) + tree_problems(root, allowed)


def self_test(root):
    """A copy of the README and two sources: one include downward, which
    passes, and one upward, which must be the one problem found."""
    work = tempfile.mkdtemp(prefix="layering-")
    try:
        shutil.copy(os.path.join(root, "README.md"), work)
        for name, text in {"numbers/down.h": '#include "errors/run_error.h"\n',
                           "source/up.cpp": '#include "source/down.h"\n#include "run/program.h"\n',
                           "source/down.h": '#include "numbers/down.h"\n'}.items():
            os.makedirs(os.path.join(work, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(work, name), "w") as source:
                source.write(text)
        problems = check(work)
        if len(problems) != 1 or not problems[0].startswith("source/up.cpp:2: source/ includes"):
            print("the upward include of source/up.cpp was not the one problem found:", *problems, sep="\n  ")
            return 1
        print("caught:", problems[0])
        return 0
    finally:
        shutil.rmtree(work)


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    if argv[1:2] == ["--self-test"]:
        return self_test(root)
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(argv[1])
    for problem in problems:
        print(problem)
    if not problems:
        print("every include points down the Layout table")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
