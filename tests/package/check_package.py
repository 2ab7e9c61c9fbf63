"""Makes the Debian package of a build with cpack, into a folder of its own,
and checks it: lintian reports no error and no warning; the package holds
the licence as its copyright file, a compressed changelog and compressed
manual pages, each compressed without a name or time stamp; a description
that names every format the programs write; and both
programs carry the distribution's hardening (position-independent, bound at
start with read-only relocations, the stack protector, the checked buffer
calls). Exit 0 when it passes, 1 when anything fails, 77 (skipped, with
"SKIPPED:" and the reason) when cpack, dpkg-deb, lintian or readelf is
missing.

Usage: check_package.py BUILD_FOLDER
"""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
PACKAGE = "coordinate-kml"
PROGRAMS = ("dotsmith", "tracesmith")


def run(command, **keywords):
    return subprocess.run(command, capture_output=True, text=True, **keywords)


def make_package(build, folder):
    done = run(["cpack", "-G", "DEB", "-B", folder, "--config", os.path.join(build, "CPackConfig.cmake")],
               cwd=build)
    debs = [name for name in os.listdir(folder) if name.endswith(".deb")]
    if done.returncode != 0 or len(debs) != 1:
        raise SystemExit("cpack failed (%d):\n%s%s" % (done.returncode, done.stdout, done.stderr))
    return os.path.join(folder, debs[0])


def lintian_problems(deb):
    done = run(["lintian", "--no-tag-display-limit", deb])
    # Errors and warnings are the lines "E: ..." and "W: ..."; lintian's own
    # remarks (running as root) go to standard error and are no finding.
    return [line for line in done.stdout.splitlines() if line[:2] in ("E:", "W:")]


def gzip_problems(path, shown):
    with open(path, "rb") as packed:
        header = packed.read(10)
    found = []
    if header[:2] != b"\x1f\x8b":
        return ["%s is not gzip-compressed" % shown]
    flags, mtime = header[3], int.from_bytes(header[4:8], "little")
    if flags & 0x08 or mtime != 0:
        found.append("%s keeps a name or a time stamp (not gzip -n)" % shown)
    if header[8] != 2:
        found.append("%s is not compressed at the best level (gzip -9)" % shown)
    return found


def content_problems(root, source):
    doc = os.path.join(root, "usr/share/doc", PACKAGE)
    found = []
    copyright_file = os.path.join(doc, "copyright")
    with open(os.path.join(source, "LICENSE"), "rb") as licence:
        if not os.path.isfile(copyright_file) or open(copyright_file, "rb").read() != licence.read():
            found.append("usr/share/doc/%s/copyright is not the LICENSE" % PACKAGE)
    changelog = os.path.join(doc, "changelog.gz")
    if not os.path.isfile(changelog):
        found.append("no usr/share/doc/%s/changelog.gz" % PACKAGE)
    else:
        found += gzip_problems(changelog, "changelog.gz")
        with open(os.path.join(source, "changelog"), "rb") as plain:
            if gzip.open(changelog).read() != plain.read():
                found.append("changelog.gz is not the changelog")
    for program in PROGRAMS:
        page = os.path.join(root, "usr/share/man/man1", program + ".1.gz")
        if not os.path.isfile(page):
            found.append("no usr/share/man/man1/%s.1.gz" % program)
        else:
            found += gzip_problems(page, program + ".1.gz")
    return found


def hardening_problems(binary, name):
    found = []
    header = run(["readelf", "-hW", binary]).stdout
    dynamic = run(["readelf", "-dW", binary]).stdout
    segments = run(["readelf", "-lW", binary]).stdout
    symbols = run(["readelf", "--dyn-syms", "-W", binary]).stdout
    if "DYN (Position-Independent Executable" not in header and "PIE" not in dynamic:
        found.append("%s is not position-independent" % name)
    if "BIND_NOW" not in dynamic and " NOW" not in dynamic:
        found.append("%s is not bound at start (-z now)" % name)
    if "GNU_RELRO" not in segments:
        found.append("%s has no read-only relocations (-z relro)" % name)
    if "__stack_chk_fail" not in symbols:
        found.append("%s has no stack protector" % name)
    if "_chk@" not in symbols.replace("__stack_chk_fail@", ""):
        found.append("%s calls no checked buffer function (_FORTIFY_SOURCE)" % name)
    return found


def description_problems(deb):
    """The package's description names every format the programs write."""
    done = run(["dpkg-deb", "-f", deb, "Description"])
    return ["the description does not name %s" % title for title in ("KML", "KMZ", "GeoJSON", "GPX")
            if title not in done.stdout]


def main():
    build = os.path.abspath(sys.argv[1])
    # A build configured without the hardening flags (the sanitized one) has
    # nothing of them to show; the rest of the package is checked all the same.
    hardened = len(sys.argv) < 3 or sys.argv[2] == "1"
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    missing = [tool for tool in ("cpack", "dpkg-deb", "lintian", "readelf") if shutil.which(tool) is None]
    if missing:
        print("SKIPPED: the Debian package check: not installed: %s" % ", ".join(missing))
        return SKIPPED
    folder = tempfile.mkdtemp(prefix="package-check-")
    try:
        deb = make_package(build, folder)
        root = os.path.join(folder, "root")
        extracted = run(["dpkg-deb", "-x", deb, root])
        if extracted.returncode != 0:
            raise SystemExit("dpkg-deb -x failed: %s" % extracted.stderr)
        found = lintian_problems(deb) + content_problems(root, source) + description_problems(deb)
        if hardened:
            for program in PROGRAMS:
                found += hardening_problems(os.path.join(root, "usr/bin", program), program)
        else:
            print("SKIPPED: the programs' hardening: this build is configured with HARDENING=OFF")
    finally:
        shutil.rmtree(folder, True)
    for problem in found:
        print(problem)
    print("%s: %s" % (os.path.basename(deb), "%d problems" % len(found) if found else "ok"))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
