"""The Windows programs under Wine in the command-line mode: the documents
byte for byte, the standard streams as bytes, the failures as the POSIX
programs report them, names in Cyrillic, and Windows's own error codes."""

import io
import os
import re
import subprocess
import tempfile
import shutil
import unittest
import zipfile

import expected
import wine
from work_folder import WorkFolder

PROGRAMS = ("dotsmith", "tracesmith")
# A Wine process that has to start its server may take a few seconds.
TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "10")) * 6
def windows_path(path):
    """The name Wine gives a file of this system: drive Z: is the root."""
    return "Z:" + os.path.realpath(path).replace("/", "\\")


def zip_entries(data):
    """Each entry of a zip: its name, method, sizes, CRC, flags and the
    bytes it holds as stored, all but its time."""
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        entries = []
        for info in archive.infolist():
            header = data[info.header_offset:info.header_offset + 30]
            start = info.header_offset + 30 + int.from_bytes(header[26:28], "little") + \
                int.from_bytes(header[28:30], "little")
            entries.append((info.filename, info.compress_type, info.file_size, info.compress_size, info.CRC,
                            info.flag_bits, info.create_system, info.extract_version, info.extra,
                            data[start:start + info.compress_size]))
        return entries


TAIL = re.compile(rb"\(runtime error (\d+) at ([0-9A-F]{4}:[0-9A-F]{4})\)\n$")


class WindowsCommandLine(WorkFolder, unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        wine.require_wine()

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="windows-cli-")
        self.addCleanup(shutil.rmtree, self.workdir, True)

    def run_windows(self, program, *arguments, stdin=b"", cwd=None):
        return subprocess.run(wine.command(program, *arguments), input=stdin, cwd=cwd or self.workdir,
                              env=wine.environment(), capture_output=True, timeout=TIMEOUT,
                              start_new_session=True)

    def run_posix(self, program, *arguments, stdin=b"", cwd=None, env=None):
        path = os.environ[{"dotsmith": "DOTSMITH", "tracesmith": "TRACESMITH"}[program]]
        return subprocess.run([path] + list(arguments), input=stdin, cwd=cwd or self.workdir,
                              env=env or wine.environment(), capture_output=True, timeout=TIMEOUT,
                              start_new_session=True)

    def assertFailed(self, done, code, site, text=b""):
        """One error line on standard error ending with the code and site."""
        found = TAIL.search(done.stderr)
        self.assertIsNotNone(found, done.stderr)
        self.assertEqual((done.returncode, int(found.group(1)), found.group(2).decode()), (code, code, site),
                         done.stderr)
        self.assertIn(text, done.stderr)
        self.assertEqual(done.stderr.count(b"\n"), 1, done.stderr)

    def test_each_program_in_each_form_writes_the_document_byte_for_byte(self):
        for program in PROGRAMS:
            for key, (content, points) in sorted(expected.LISTS.items()):
                with self.subTest(program=program, form=key):
                    self.write_file("form%s.txt" % key, content)
                    done = self.run_windows(program, "-q", "-f", key, "-o", "named.kml", "form%s.txt" % key)
                    self.assertEqual((done.returncode, done.stderr), (0, b""))
                    self.assertEqual(self.read_file("named.kml"), expected.DOCUMENTS[program](points))
                    # Without -o the document goes beside the list.
                    done = self.run_windows(program, "-q", "-f", key, "form%s.txt" % key)
                    self.assertEqual((done.returncode, done.stderr), (0, b""))
                    self.assertEqual(self.read_file("form%s.kml" % key), expected.DOCUMENTS[program](points))
                    self.assertEqual(self.read_file("form%s.txt" % key), content, "the list was changed")

    def test_standard_input_and_output_are_bytes_as_on_posix(self):
        # No line end is translated, a byte 26 ends the list, a byte order
        # mark is skipped: the same bytes as the POSIX program's.
        lists = {
            "crlf": b"1 42.5 23.25\r\n2 -0.5 -179.999999\r\n",
            "lf": b"1 42.5 23.25\n2 -0.5 -179.999999\n",
            "cr": b"1 42.5 23.25\r2 -0.5 -179.999999\r",
            "bom and ctrl-z": b"\xef\xbb\xbf7 1 2\r\n\x1a8 3 4\r\n",
            "empty": b"",
        }
        for program in PROGRAMS:
            for name, content in lists.items():
                with self.subTest(program=program, list=name):
                    windows = self.run_windows(program, "-q", "-", stdin=content)
                    posix = self.run_posix(program, "-q", "-", stdin=content)
                    self.assertEqual((windows.returncode, windows.stderr), (0, b""))
                    self.assertEqual(windows.stdout, posix.stdout)
                    self.assertIn(b"\r\n", windows.stdout)
                    self.assertNotIn(b"\r\r\n", windows.stdout)

    def test_failures_in_the_list_are_reported_as_on_posix(self):
        # The code, the place and the words of each error line, and the
        # document of a failed list never in place: the one there before
        # stays as it was, and no new file is left beside it.
        lists = {
            "decimal comma": b"1 42.5 23.25\r\n2 42,5 23\r\n",
            "bad id": b"x1 42.5 23.25\r\n",
            "too large": b"1 1.8E38 0\r\n",
            "cut short": b"1 42.5 23.25\r\n2 42.5\r\n",
            "garbled token": b"1 4\x1b[2J 5\r\n",
        }
        for program in PROGRAMS:
            for name, content in lists.items():
                with self.subTest(program=program, list=name):
                    self.write_file("list.txt", content)
                    self.write_file("list.kml", b"the document before")
                    windows = self.run_windows(program, "list.txt")
                    self.assertEqual(self.read_file("list.kml"), b"the document before")
                    self.assertEqual(self.names(), ["list.kml", "list.txt"])
                    posix = self.run_posix(program, "list.txt")
                    self.assertEqual((windows.returncode, windows.stderr), (posix.returncode, posix.stderr))
                    self.assertIn(windows.returncode, (106, 205))

    def test_names_in_cyrillic_are_passed_as_typed(self):
        content, points = expected.LISTS["1"]
        self.write_file("точки.txt", content)
        done = self.run_windows("dotsmith", "-q", "точки.txt")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.read_file("точки.kml"), expected.DOCUMENTS["dotsmith"](points))
        done = self.run_windows("tracesmith", "-q", "-o", "папка/път.kml", "точки.txt")
        self.assertFailed(done, 3, "0002:0001", 'cannot create "папка/път.kml"'.encode())
        done = self.run_windows("tracesmith", "липсва.txt")
        self.assertFailed(done, 2, "0001:0001", 'cannot open "липсва.txt"'.encode())

    def test_the_platforms_own_codes_for_files(self):
        content, _ = expected.LISTS["1"]
        self.write_file("list.txt", content)
        os.mkdir(self.path("folder"))
        os.link(self.path("list.txt"), self.path("other name.txt"))
        cases = [
            (("missing.txt",), 2, "0001:0001"),
            (("no folder/list.txt",), 3, "0001:0001"),
            (("list.txt/list.txt",), 3, "0001:0001"),
            (("folder",), 5, "0001:0001"),
            (("-o", "no folder/list.kml", "list.txt"), 3, "0002:0001"),
            (("-o", "folder", "list.txt"), 5, "0002:0001"),
            (("-o", "list.txt", "list.txt"), 5, "0002:0004"),
            # The same file under another name: the identities are compared.
            (("-o", "other name.txt", "list.txt"), 5, "0002:0004"),
        ]
        for arguments, code, site in cases:
            with self.subTest(arguments=arguments):
                done = self.run_windows("dotsmith", *arguments)
                self.assertFailed(done, code, site)
                self.assertEqual(self.read_file("list.txt"), content)
        self.assertEqual(self.names(), ["folder", "list.txt", "other name.txt"])

    def test_arguments_that_cannot_be_used_and_help(self):
        self.write_file("list.txt", expected.LISTS["1"][0])
        self.write_file("other.txt", expected.LISTS["1"][0])
        # The document of one list is another list under a second name: the
        # files are told apart by their identities, as on POSIX.
        os.link(self.path("other.txt"), self.path("list.kml"))
        clashes = (("list.txt", "./list.txt"), ("list.txt", "other.txt"))
        for arguments in (("--frobnicate", "list.txt"), ("-f", "4", "list.txt"), ()) + clashes:
            with self.subTest(arguments=arguments):
                windows = self.run_windows("dotsmith", "-q", *arguments) if arguments else \
                    self.run_windows("dotsmith", "-q")
                posix = self.run_posix("dotsmith", "-q", *arguments)
                self.assertEqual((windows.returncode, windows.stderr), (64, posix.stderr))
        # The help is the POSIX one but for how a run is stopped and the
        # examples, which are the console's keys and cmd.exe's (in Bulgarian
        # as well).
        for language in ("C", "bg"):
            with self.subTest(language=language):
                windows = subprocess.run(wine.command("tracesmith", "--help"), cwd=self.workdir,
                                         env=wine.environment(LANGUAGE=language), capture_output=True,
                                         timeout=TIMEOUT, start_new_session=True)
                posix = self.run_posix("tracesmith", "--help", env=wine.environment(LANGUAGE=language))
                self.assertEqual(windows.returncode, 0)
                cut = posix.stdout.index(b"  255  ")
                self.assertEqual(windows.stdout[:cut], posix.stdout[:cut])
                stops = windows.stdout[cut:].split(b"\n", 1)[0]
                self.assertIn(b"Ctrl+C", stops)
                self.assertIn(b"Ctrl+Break", stops)
                self.assertNotIn(b"SIGINT", windows.stdout)
                self.assertIn(b"for %f in (*.txt) do @tracesmith -q \"%f\"", windows.stdout)
                self.assertIn(b"tracesmith -q lists\\*.txt", windows.stdout)
                self.assertNotIn(b"gunzip", windows.stdout)

    def run_both(self, program, *arguments, stdin=b"", document=None):
        """The program's run on each platform in a folder of its own, the
        same list in each: the exit code, the two streams, and the document
        `document` (None where there is none)."""
        runs = []
        for platform, run in (("windows", self.run_windows), ("posix", self.run_posix)):
            folder = self.path(platform)
            os.makedirs(folder, exist_ok=True)
            for name in os.listdir(self.workdir):
                if os.path.isfile(self.path(name)):
                    shutil.copyfile(self.path(name), os.path.join(folder, name))
            done = run(program, *arguments, stdin=stdin, cwd=folder)
            written = None
            if document and os.path.exists(os.path.join(folder, document)):
                with open(os.path.join(folder, document), "rb") as file:
                    written = file.read()
            runs.append((done.returncode, done.stdout, done.stderr, written))
            shutil.rmtree(folder)
        return runs

    def test_coordinate_systems_through_proj_as_on_posix(self):
        # Grids of the country and others, a system whose transformation
        # takes one of the grids of PROJ's data (BETA2007.gsb for the German
        # DHDN: without it the sixth decimal differs), a compound system, a
        # PROJ string, WGS 84 named, heights, the other formats, and the
        # failures and warnings: the documents, the messages and the codes
        # byte for byte.
        self.write_file("bulgaria.txt", b"1 4730000 320000 12.5\r\n2 4690000.25 450000 0\r\n3 48.85 2.35 -1\r\n")
        self.write_file("utm.txt", b"1 300000 4700000\r\n2 520000.5 4800000\r\n")
        self.write_file("heights.txt", b"1 300000 4700000 10\r\n2 520000.5 4800000 -2.5\r\n")
        self.write_file("germany.txt", b"1 5500000 3500000\r\n2 5600000 3450000\r\n")
        self.write_file("degrees.txt", b"1 42 30 15.5 23 19 20\r\n")
        self.write_file("wgs.txt", expected.LISTS["1"][0])
        self.write_file("domain.txt", b"1 2500000 5500000\r\n2 1E30 1E30\r\n")
        cases = [
            ("dotsmith", "-z", "-c", "EPSG:7801", "-o", "out", "bulgaria.txt"),
            ("tracesmith", "-z", "-c", "EPSG:7801", "-t", "gpx", "-o", "out", "bulgaria.txt"),
            ("dotsmith", "-q", "-c", "EPSG:32635", "-t", "geojson", "-o", "out", "utm.txt"),
            ("tracesmith", "-q", "-c", "+proj=utm +zone=35 +datum=WGS84", "-t", "gpx", "-o", "out", "utm.txt"),
            ("dotsmith", "-q", "-c", "EPSG:31467", "-o", "out", "germany.txt"),
            ("dotsmith", "-q", "-z", "-c", "EPSG:32635+3855", "-o", "out", "heights.txt"),
            ("dotsmith", "-q", "-f", "3", "-c", "EPSG:4258", "-o", "out", "degrees.txt"),
            ("dotsmith", "-q", "-c", "EPSG:4326", "-o", "out", "wgs.txt"),
            ("dotsmith", "-c", "EPSG:3035", "-o", "out", "domain.txt"),
            ("dotsmith", "-c", "EPSG:99999", "-o", "out", "utm.txt"),
            ("dotsmith", "-c", "EPSG:4978", "-o", "out", "utm.txt"),
            ("dotsmith", "-f", "2", "-c", "EPSG:7801", "-o", "out", "utm.txt"),
        ]
        for program, *arguments in cases:
            with self.subTest(program=program, arguments=arguments):
                windows, posix = self.run_both(program, *arguments, document="out")
                self.assertEqual(windows, posix)
                self.assertIn(windows[0], (0, 64, 207), windows[2])
        # The cases that succeed wrote their documents.
        self.assertIsNotNone(self.run_both("dotsmith", "-q", "-c", "EPSG:31467", "-o", "out", "germany.txt",
                                           document="out")[0][3])

    def test_proj_data_is_found_beside_the_program_wherever_it_lies_or_where_proj_data_says(self):
        # The programs and their proj folder copied to a folder of another
        # name, started from elsewhere; the folder named by PROJ_DATA wins
        # over the one beside the program.
        self.write_file("utm.txt", b"1 300000 4700000\r\n")
        posix = self.run_posix("dotsmith", "-q", "-c", "EPSG:32635", "-o", "-", "utm.txt")
        self.assertEqual(posix.returncode, 0, posix.stderr)
        unpacked = self.path("разархивирано тук")
        os.mkdir(unpacked)
        shutil.copy(wine.exe("dotsmith"), unpacked)
        shutil.copytree(os.path.join(os.path.dirname(wine.exe("dotsmith")), "proj"), os.path.join(unpacked, "proj"))
        moved = ["wine", os.path.join(unpacked, "dotsmith.exe"), "-q", "-c", "EPSG:32635", "-o", "-", "utm.txt"]

        def run_moved(**environment):
            return subprocess.run(moved, cwd=self.workdir, env=wine.environment(**environment),
                                  capture_output=True, timeout=TIMEOUT, start_new_session=True)

        done = run_moved()
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, posix.stdout, b""))
        # An empty folder named by PROJ_DATA leaves the program without data.
        os.mkdir(self.path("empty"))
        self.assertEqual(run_moved(PROJ_DATA=windows_path(self.path("empty"))).returncode, 64)
        # The data moved away: none beside the program, and PROJ_DATA finds it.
        os.rename(os.path.join(unpacked, "proj"), self.path("data"))
        done = run_moved()
        self.assertEqual(done.returncode, 64)
        self.assertIn(b"PROJ's data (proj.db) is not found: it comes in the folder proj beside the program", done.stderr)
        done = run_moved(PROJ_DATA=windows_path(self.path("data")))
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, posix.stdout, b""))

    def test_kmz_as_on_posix(self):
        # The same entry, deflated to the same bytes; only the entry's time
        # (the local time now) may differ.
        content, _ = expected.LISTS["2"]
        self.write_file("list.txt", content)
        for program in PROGRAMS:
            with self.subTest(program=program):
                windows, posix = self.run_both(program, "-q", "-f", "2", "-t", "kmz", "-o", "out.kmz", "list.txt",
                                               document="out.kmz")
                self.assertEqual(windows[:3], (0, b"", b""))
                self.assertEqual(posix[:3], (0, b"", b""))
                self.assertEqual(zip_entries(windows[3]), zip_entries(posix[3]))

    def test_the_other_formats_as_on_posix(self):
        content, _ = expected.LISTS["2"]
        self.write_file("list.txt", content)
        for program in PROGRAMS:
            for form in ("geojson", "gpx"):
                with self.subTest(program=program, format=form):
                    windows, posix = self.run_both(program, "-q", "-f", "2", "-t", form, "-o", "out", "list.txt",
                                                   document="out")
                    self.assertEqual(windows, posix)
                    self.assertEqual(windows[:3], (0, b"", b""))

    def test_messages_in_the_users_language_as_on_posix(self):
        # The same catalogue texts, chosen by the same rule: LC_ALL, then
        # LC_MESSAGES, then LANG, with LANGUAGE's list in their place; the
        # usage, version, error lines, warnings and their plural forms (the
        # help, whose stops and examples are Windows's own, has its test).
        done = subprocess.run(["locale", "-a"], capture_output=True, text=True)
        if "bg_BG.utf8" not in done.stdout.split():
            self.skipTest("the locale bg_BG.UTF-8 is not installed for the POSIX programs")
        content, _ = expected.LISTS["1"]
        self.write_file("list.txt", content)
        self.write_file("one.txt", b"1 42.5 23.25\r\n")
        self.write_file("comma.txt", b"1 42,5 23.25\r\n")
        self.write_file("far.txt", b"".join(b"%d 95 200\r\n" % i for i in range(12)))
        runs = [
            ("dotsmith", "--frobnicate", "list.txt"),
            ("tracesmith", "--version"),
            ("dotsmith", "comma.txt"),
            ("dotsmith", "-o", "out", "far.txt"),
            ("tracesmith", "-o", "out", "one.txt"),
            ("dotsmith", "-c", "EPSG:99999", "list.txt"),
        ]
        settings = [
            {"LANG": "bg_BG.UTF-8"},
            {"LC_ALL": "bg_BG.UTF-8", "LANG": "C"},
            {"LC_MESSAGES": "bg_BG.UTF-8"},
            {"LANG": "bg_BG.UTF-8", "LC_ALL": "C"},
            {"LANGUAGE": "bg"},
            {"LANG": "bg_BG.UTF-8", "LANGUAGE": "en"},
            {"LANG": "bg_BG.UTF-8", "LANGUAGE": "en:bg"},
        ]
        bulgarian = 0
        for setting in settings:
            for program, *arguments in runs:
                with self.subTest(setting=setting, program=program, arguments=arguments):
                    windows = subprocess.run(wine.command(program, *arguments), cwd=self.workdir,
                                             env=wine.environment(**setting), capture_output=True,
                                             timeout=TIMEOUT, start_new_session=True)
                    posix = self.run_posix(program, *arguments, env=wine.environment(**setting))
                    self.assertEqual((windows.returncode, windows.stdout, windows.stderr),
                                     (posix.returncode, posix.stdout, posix.stderr))
                    # A Cyrillic letter in UTF-8: D0 or D1, then a continuation byte.
                    bulgarian += re.search(rb"[\xd0\xd1][\x80-\xbf]", windows.stdout + windows.stderr) is not None
        # Each setting but the two of English chose Bulgarian for every run.
        self.assertEqual(bulgarian, (len(settings) - 2) * len(runs))

    def test_names_as_windows_takes_them(self):
        # Windows's file systems hold a name's letters in any case, and drop
        # the dots and blanks at a name's end: two lists whose documents
        # differ only so share one document, a clash (64) before anything is
        # opened, as equal names are on POSIX; "a.txt." is a.txt.
        content, points = expected.LISTS["1"]
        for name in ("survey.txt", "SURVEY.csv", "точки.txt", "ТОЧКИ.csv", "a.txt", "list.txt"):
            self.write_file(name, content)
        clashes = [("survey.txt", "SURVEY.csv"), ("точки.txt", "ТОЧКИ.csv"), ("LIST.TXT", "list.txt"),
                   ("a.txt", "A.TXT. ")]
        for lists in clashes:
            with self.subTest(lists=lists):
                done = self.run_windows("dotsmith", *lists)
                self.assertEqual(done.returncode, 64, done.stderr)
                self.assertIn(('the lists "%s" and "%s" have one document' % lists).encode(), done.stderr)
                self.assertEqual(self.names(), ["SURVEY.csv", "a.txt", "list.txt", "survey.txt", "ТОЧКИ.csv",
                                                "точки.txt"])
        done = self.run_windows("dotsmith", "-q", "a.txt.")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.read_file("a.kml"), expected.DOCUMENTS["dotsmith"](points))
        # A device's name takes any extension: the document named after the
        # list nul.txt is NUL itself, not a file, and is refused before
        # anything is opened; named with -o, NUL is written to as asked.
        for typed in ("nul.txt", "Nul.CSV"):
            with self.subTest(typed=typed):
                done = self.run_windows("dotsmith", "a.txt", typed)
                self.assertEqual(done.returncode, 64, done.stderr)
                self.assertIn(('the document of "%s" would be "%s", a device and not a file: name the document '
                               'with -o' % (typed, typed[:-4] + ".kml")).encode(), done.stderr)
        done = self.run_windows("dotsmith", "-q", "-o", "NUL", "a.txt")
        self.assertEqual((done.returncode, done.stderr), (0, b""))

    def test_help_asked_the_windows_way_and_wildcards_expanded_by_the_program(self):
        # cmd.exe passes "*.txt" on as typed: the program expands a list's
        # wildcards, files only, in the order of their names in any case;
        # a name that matches nothing is reported as Windows reports it.
        helped = self.run_windows("tracesmith", "--help")
        for asking in ("/?", "-?"):
            with self.subTest(asking=asking):
                done = self.run_windows("tracesmith", asking, "list.txt")
                self.assertEqual((done.returncode, done.stdout, done.stderr), (0, helped.stdout, b""))
        content, points = expected.LISTS["1"]
        for name in ("b.txt", "A.txt", "c.csv", "в папка/д.txt", "в папка/Г.txt"):
            self.write_file(name, content)
        os.mkdir(self.path("folder.txt"))
        done = self.run_windows("dotsmith", "-o", "-", "*.txt", "c.csv")
        self.assertEqual(done.returncode, 64, done.stderr)  # -o with several lists: they were expanded
        for pattern, documents in (("*.txt", ["A.kml", "b.kml"]), ("в папка\\?.TXT", ["в папка/Г.kml", "в папка/д.kml"]),
                                   ("в папка/*", ["в папка/Г.kml", "в папка/д.kml"])):
            with self.subTest(pattern=pattern):
                done = self.run_windows("dotsmith", "-q", pattern)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                for document in documents:
                    self.assertEqual(self.read_file(document), expected.DOCUMENTS["dotsmith"](points))
                    os.remove(self.path(document))
        self.assertEqual(self.names(), ["A.txt", "b.txt", "c.csv", "folder.txt", "в папка"])
        done = self.run_windows("dotsmith", "-q", "none*.txt")
        self.assertFailed(done, 123, "0001:0001", b'cannot open "none*.txt"')

    def test_a_full_disk_is_101_and_leaves_no_document(self):
        small = self.path("small")
        os.mkdir(small)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0777", "tmpfs", small],
                              capture_output=True, text=True)
        if done.returncode != 0:
            self.skipTest("cannot mount a small file system here: " + done.stderr.strip())
        self.addCleanup(subprocess.run, ["umount", "-l", small], capture_output=True)
        self.write_file("big.txt", b"".join(b"%d 42.5 23.25\r\n" % i for i in range(5000)))
        done = self.run_windows("dotsmith", "-o", "small/big.kml", "big.txt")
        self.assertFailed(done, 101, "0002:0002")
        self.assertEqual(os.listdir(small), [])


if __name__ == "__main__":
    unittest.main()
