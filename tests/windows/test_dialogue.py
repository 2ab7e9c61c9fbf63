"""The Windows programs' dialogue under Wine, in a real 80x25 terminal: Wine
shows the console window of Windows on the terminal, so the same screens and
keys as on POSIX go through the console API of Windows instead."""

import os
import stat
import unittest

import expected
import wine
from dialogue import WAITS, walk
from harness import EndlessList, TerminalRun, TerminalTestCase, wait_until

PROGRAMS = ("dotsmith", "tracesmith")
# Wine starts slower than a program of this system, and draws through its
# own console process.
TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "10")) * 3


def windows_path(path):
    """The name Wine gives a file of this system: drive Z: is the root."""
    return "Z:" + os.path.realpath(path).replace("/", "\\")


class WindowsDialogue(TerminalTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        wine.require_wine()

    def start_windows(self, program, *arguments, **variables):
        """Starts the Windows `program` under Wine in a new 80x25 terminal,
        through a small script, as the harness starts a program by its path:
        in the same environment as every other run under Wine (no display,
        Wine quiet), not whatever display the caller had."""
        script = os.path.join(self.workdir + ".runs", "%s.sh" % program)
        with open(script, "w") as file:
            file.write("#!/bin/sh\n%s\n" % wine.shell_command(program, *arguments, **variables))
        os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR)
        run = TerminalRun(script, self.workdir)
        self.runs.append(run)
        return run

    def test_a_full_run_with_names_in_cyrillic(self):
        for program in PROGRAMS:
            for key in ("1", "3"):
                with self.case(program=program, form=key):
                    content, points = expected.LISTS[key]
                    source, result = "точки%s.txt" % key, "изход%s.kml" % key
                    self.write_file(source, content)
                    run = self.start_windows(program)
                    run.wait_for("source prompt", timeout=TIMEOUT)
                    self.assertEqual(run.title(), windows_path(wine.exe(program)), "the window's title")
                    walk(run, source, result, key, then_wait=True)
                    run.wait_for_screen(expected.final_screen(program, source, result, key, len(points)))
                    run.type_text("x")
                    self.assertEqual(run.wait_for_exit(timeout=TIMEOUT), 0, run.describe())
                    self.assertDocument(result, expected.DOCUMENTS[program](points))

    def test_ctrl_c_at_each_wait_is_the_break_and_a_second_has_no_effect(self):
        content, points = expected.LISTS["1"]
        answers = ("list.txt", "list.kml", "1")
        for moment in WAITS:
            with self.case(moment=moment):
                self.write_file("list.txt", content)
                run = self.start_windows("dotsmith")
                run.wait_for("source prompt", timeout=TIMEOUT)
                walk(run, *answers[:WAITS.index(moment)], then_wait=True)
                run.press("C-c")
                inactive = "(Inactive %s)" % windows_path(wine.exe("dotsmith"))
                run.wait_for_title(inactive, timeout=TIMEOUT)
                run.press("C-c")
                self.assertTrue(run.still_running_after(0.3), "a second break ended the run\n" + run.describe())
                self.assertEqual(run.title(), inactive)
                run.type_text("q")
                self.assertEqual(run.wait_for_exit(timeout=TIMEOUT), 255, run.describe())
                # The files as far as the run had got.
                self.assertEqual(self.read_file("list.txt"), content)
                if moment in ("source prompt", "result prompt"):
                    self.assertFalse(os.path.exists(self.path("list.kml")), "a document was created")
                elif moment == "form question":
                    self.assertEqual(self.read_file("list.kml"), b"")
                else:
                    self.assertDocument("list.kml", expected.placemark_document(points))

    def test_ctrl_c_during_the_conversion_of_a_list_that_never_ends(self):
        # A key typed during the run changes nothing; the break stops it, and
        # the document holds whole blocks of the beginning, without the tail.
        vertex = ("1", "1.000000", "1.000000")
        feed = EndlessList(self.path("endless.txt"), b"1 1 1\r\n")
        run = self.start_windows("tracesmith")
        run.wait_for("source prompt", timeout=TIMEOUT)
        walk(run, "endless.txt", "endless.kml", "1")
        wait_until(lambda: feed.records > 100000, run.describe, timeout=TIMEOUT)
        run.type_text("x")
        self.assertTrue(run.still_running_after(0.3), "a key ended the run\n" + run.describe())
        run.press("C-c")
        run.wait_for_title("(Inactive %s)" % windows_path(wine.exe("tracesmith")), timeout=TIMEOUT)
        run.type_text("q")
        self.assertEqual(run.wait_for_exit(timeout=TIMEOUT), 255, run.describe())
        written = self.read_file("endless.kml")
        self.assertEqual(len(written) % 128, 0, "not whole blocks")
        whole = expected.line_string_document([vertex] * (len(written) // len("1.000000,1.000000") + 1))
        self.assertTrue(whole.startswith(written), "the cut document is not a beginning of the whole")
        self.assertNotIn(b"</coordinates>", written, "the document got its tail")

    def test_the_report_of_a_failure_and_its_code(self):
        # A list that is missing (2), a name past the 126 characters a line
        # keeps (36), a token that is no number (106): each a report over the
        # window with the cursor hidden, as on POSIX, dismissed with Enter,
        # Space or Esc, and its code.
        cases = [
            ("missing", ("missing.txt",), 2, "Enter"),
            ("too long", ("x" * 130,), 36, "Escape"),
            ("bad token", ("bad.txt", "bad.kml", "1"), 106, "Space"),
        ]
        for name, answers, code, dismiss in cases:
            with self.case(failure=name):
                self.write_file("bad.txt", b"1 42,5 23\r\n")
                run = self.start_windows("dotsmith")
                run.wait_for("source prompt", timeout=TIMEOUT)
                walk(run, *answers)
                run.wait_for_text("Runtime error %d at" % code, timeout=TIMEOUT)
                self.assertIn("OK", run.screen(), run.describe())
                wait_until(lambda: not run.cursor_visible(), run.describe, timeout=TIMEOUT)
                self.assertIsNone(run.exit_status(), "ended before the report was dismissed")
                run.press(dismiss)
                self.assertEqual(run.wait_for_exit(timeout=TIMEOUT), code, run.describe())
                self.assertTrue(run.cursor_visible(), "the cursor stayed hidden\n" + run.describe())

    def test_messages_on_the_console_are_characters_whatever_its_code_page(self):
        # The terminal's Wine console reads bytes in code page 437 here:
        # the help in Bulgarian written as UTF-8 bytes would show
        # "╨ƒ╤Ç╨╕..." for "Примери" on its last screen.
        run = self.start_windows("dotsmith", "--help", LANGUAGE="bg")
        run.wait_for_text("Примери:", timeout=TIMEOUT)
        # Wine's console on the terminal is the program's alone, as one that
        # Explorer opens: it waits for a key before it goes.
        run.wait_for_text("Натиснете клавиш, за да затворите прозореца.", timeout=TIMEOUT)
        run.type_text("x")
        self.assertEqual(run.wait_for_exit(timeout=TIMEOUT), 0, run.describe())


if __name__ == "__main__":
    unittest.main()
