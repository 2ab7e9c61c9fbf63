"""Builds the Windows programs for the tests under Wine (tools/build-windows
into the test build's own folder), checks that each needs no library but
Windows's own, carries its manifest and version information, and that the
release ZIP holds the two programs, PROJ's data, README.txt and LICENSE.txt
(with CR LF line ends), and makes the Wine prefix they run in, fresh
for each run of the suite. Exit 77 (skipped), saying why, where the cross
compiler is missing; the build is made all the same where only Wine
is missing, and the tests that need Wine skip.

Usage: set_up.py SOURCE_DIR WINDOWS_BUILD_DIR
"""

import glob
import os
import shutil
import subprocess
import sys
import zipfile

sys.dont_write_bytecode = True  # leave no cache files in the source tree
import wine  # noqa: E402

SKIPPED = 77
# The libraries of Windows itself, there on every installation.
SYSTEM_LIBRARIES = {"kernel32.dll", "msvcrt.dll", "shell32.dll", "advapi32.dll", "user32.dll"}


def imported_libraries(exe):
    done = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True, text=True, check=True)
    return {line.split(":", 1)[1].strip().lower() for line in done.stdout.splitlines() if "DLL Name:" in line}


def resources_problem(exe, program):
    """What the program's resources lack, as the cross binutils read them
    back: a manifest that declares long paths and UTF-8 as the code page,
    and version information that names the program and its version."""
    done = subprocess.run(["x86_64-w64-mingw32-windres", "-i", exe, "-J", "coff", "-O", "rc"],
                          capture_output=True, text=True)
    if done.returncode != 0:
        return "its resources cannot be read: " + done.stderr.strip()
    wanted = ['<longPathAware xmlns=""http://schemas.microsoft.com/SMI/2016/WindowsSettings"">true</longPathAware>',
              '<activeCodePage xmlns=""http://schemas.microsoft.com/SMI/2019/WindowsSettings"">UTF-8</activeCodePage>',
              'VALUE "OriginalFilename", "%s.exe"' % program, 'VALUE "ProductVersion", "',
              "1 24 /* RT_MANIFEST */"]
    missing = [text for text in wanted if text not in done.stdout]
    if done.stdout.count("RT_MANIFEST") != 1:
        missing.append("one manifest only")
    return "its resources lack %s" % missing if missing else ""


def main():
    source, build = sys.argv[1:3]
    if shutil.which("x86_64-w64-mingw32-g++-posix") is None:
        print("SKIPPED: windows: the cross compiler x86_64-w64-mingw32-g++-posix is not installed")
        return SKIPPED
    # Two compile steps at once: the rest of the suite runs beside it.
    environment = dict(os.environ, WINDOWS_BUILD_DIR=build, JOBS=os.environ.get("WINDOWS_JOBS", "2"))
    done = subprocess.run([os.path.join(source, "tools", "build-windows")], env=environment)
    if done.returncode != 0:
        print("the Windows build failed")
        return 1
    for program in ("dotsmith", "tracesmith"):
        exe = os.path.join(build, "programs", program + ".exe")
        if not os.path.isfile(exe):
            print("the Windows build made no %s.exe" % program)
            return 1
        # Linked statically: nothing but what every Windows has.
        dlls = imported_libraries(exe)
        if dlls - SYSTEM_LIBRARIES:
            print("%s.exe needs libraries a bare Windows lacks: %s" % (program, sorted(dlls - SYSTEM_LIBRARIES)))
            return 1
    releases = glob.glob(os.path.join(build, "coordinate-kml-*-windows-x86_64.zip"))
    if len(releases) != 1:
        print("the Windows build made no single release ZIP: %s" % releases)
        return 1
    with zipfile.ZipFile(releases[0]) as release:
        # Each name without the release's own folder, which holds them all.
        names = {name.split("/", 1)[1]: name for name in release.namelist() if not name.endswith("/")}
        held = sorted(names)
        texts = {name: release.read(names[name]) for name in ("README.txt", "LICENSE.txt") if name in names}
    top = sorted({name.split("/")[0] for name in held})
    wanted = sorted(["dotsmith.exe", "tracesmith.exe", "README.txt", "LICENSE.txt", "proj"])
    if top != wanted or "proj/proj.db" not in held:
        print("the release holds %s, not %s with proj/proj.db" % (held, wanted))
        return 1
    # Windows's own text files: every line ends in CR LF.
    for name, text in texts.items():
        if not text.endswith(b"\r\n") or text.count(b"\n") != text.count(b"\r\n"):
            print("%s in the release has line ends other than CR LF" % name)
            return 1
    if b"dotsmith.exe" not in texts["README.txt"] or b"cmd.exe" not in texts["README.txt"]:
        print("README.txt says nothing of starting the programs")
        return 1
    for program in ("dotsmith", "tracesmith"):
        problem = resources_problem(os.path.join(build, "programs", program + ".exe"), program)
        if problem:
            print("%s.exe: %s" % (program, problem))
            return 1
    if shutil.which("wine") is None:
        print("wine is not installed: the Windows programs are built but not run")
        return 0
    prefix = os.environ["WINEPREFIX"]
    # A server left from an earlier run of the suite (stopped before its
    # end) is ended while its prefix is there to name it; else it would
    # live on beside the new one.
    if os.path.isdir(os.path.join(prefix, "drive_c")):
        wine.stop_server()
    shutil.rmtree(prefix, ignore_errors=True)
    environment = wine.environment()
    # The server that wineboot starts lives on after it, holding whatever
    # output it was given: it gets none, so that nothing waits for its end.
    done = subprocess.run(["wineboot", "-i"], env=environment, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=600)
    # wineboot may end before the prefix is quite done; the server's end says
    # it is.
    subprocess.run(["wineserver", "-w"], env=environment, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    if not os.path.isdir(os.path.join(prefix, "drive_c", "windows")):
        print("wineboot made no prefix in %s:\n%s" % (prefix, done.stderr))
        return 1
    # A server that stays between the runs until windows_done stops it: a run
    # then starts in a tenth of a second rather than in seconds.
    wine.start_server()
    return 0


if __name__ == "__main__":
    sys.exit(main())
