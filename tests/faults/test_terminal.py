"""Terminals of other sizes than 80x25: resized during the dialogue, and
smaller from the start. The program shows what fits, at the top left, and
repaints the whole 80x25 screen when there is room again. Keys typed before
the program opens its window, and a terminal that cannot show the window."""

import os
import unittest

import expected
import harness
from support import FaultTestCase

CONTENT, POINTS = expected.LISTS["1"]


def cropped(rows, columns, lines):
    """What a terminal of columns x lines shows of the 25 rows, top left."""
    return [row[:columns].rstrip() for row in rows[:lines]]


class TerminalSizeTest(FaultTestCase):

    def resize(self, run, columns, lines):
        run.tmux("resize-window", "-x", str(columns), "-y", str(lines))

    def wait_for_view(self, run, rows, columns, lines):
        """Waits until the terminal of columns x lines shows that part of `rows`."""
        want = cropped(rows, columns, lines)

        def differences():
            shown = run.trimmed_rows()[:lines]
            return ["row %d: shown %r, expected %r" % (n + 1, a, b)
                    for n, (a, b) in enumerate(zip(shown, want)) if a != b]
        harness.wait_until(
            lambda: not differences(),
            lambda: "waiting for the %dx%d view\n%s\n%s" % (columns, lines, "\n".join(differences()),
                                                          run.describe()))

    def screen_so_far(self, *lines):
        rows = [""] * 25
        for number, text in lines:
            rows[number - 1] = text.rstrip()
        return rows

    def test_resized_during_the_dialogue(self):
        self.write_file("list.txt", CONTENT)
        run = self.start("dotsmith")
        run.wait_for("source prompt")
        # Smaller while the name is typed: the prompt is cut at the edge.
        self.resize(run, 50, 15)
        run.type_text("list.txt")
        self.wait_for_view(run, self.screen_so_far((3, expected.SOURCE_PROMPT + "list.txt")), 50, 15)
        run.press("Enter")
        # Larger than the screen at the second prompt: all of it at the top left.
        self.resize(run, 100, 30)
        rows = self.screen_so_far((3, expected.SOURCE_PROMPT + "list.txt"), (4, expected.RESULT_PROMPT))
        self.wait_for_view(run, rows + [""] * 5, 100, 30)
        run.type_text("list.kml")
        run.press("Enter")
        run.wait_for("form question")
        # Back to the screen's own size: everything repainted.
        self.resize(run, 80, 25)
        run.type_text("1")
        run.wait_for_screen(expected.final_screen("dotsmith", "list.txt", "list.kml", "1", len(POINTS)))
        run.type_text("x")
        self.assertEqual(run.wait_for_exit(), 0, run.describe())
        self.assertTerminalRestored(run)
        self.assertDocument("list.kml", expected.placemark_document(POINTS))

    def test_smaller_than_the_screen_throughout(self):
        columns, lines = 40, 10
        self.write_file("list.txt", CONTENT)
        run = self.start("tracesmith")
        self.resize(run, columns, lines)
        self.wait_for_view(run, self.screen_so_far((3, expected.SOURCE_PROMPT)), columns, lines)
        # The echo of the name lies beyond the right edge; the question and
        # the count below the bottom: the dialogue goes on all the same.
        run.type_text("list.txt")
        run.press("Enter")
        self.wait_for_view(run, self.screen_so_far((3, expected.SOURCE_PROMPT + "list.txt"),
                                                   (4, expected.RESULT_PROMPT)), columns, lines)
        run.type_text("list.kml")
        run.press("Enter")
        run.type_text("1")
        final = expected.final_screen("tracesmith", "list.txt", "list.kml", "1", len(POINTS))
        document = expected.line_string_document(POINTS)
        # The document is created once the key is taken: until then, not yet.
        harness.wait_until(lambda: self.read_file("list.kml") == document,
                           lambda: "waiting for the document\n" + run.describe())
        self.wait_for_view(run, final, columns, lines)
        self.assertIsNone(run.exit_status(), "ended before the last key\n" + run.describe())
        self.resize(run, 80, 25)
        run.wait_for_screen(final)
        run.type_text("x")
        self.assertEqual(run.wait_for_exit(), 0, run.describe())
        self.assertTerminalRestored(run)
        self.assertDocument("list.kml", document)



class TerminalKindTest(FaultTestCase):

    def test_keys_typed_before_the_window_opens(self):
        # The whole dialogue typed while the terminal is still in line mode,
        # which turns each Enter into a line feed: the keys wait, and answer
        # the questions as typed.
        self.write_file("list.txt", CONTENT)
        run, _ = self.start_launched("dotsmith", launch=["--after-typing"])
        # In one go, long before the program can start.
        run.tmux("send-keys", "-l", "list.txt", ";", "send-keys", "Enter", ";",
                 "send-keys", "-l", "list.kml", ";", "send-keys", "Enter", ";", "send-keys", "-l", "1")
        run.wait_for_screen(expected.final_screen("dotsmith", "list.txt", "list.kml", "1", len(POINTS)))
        run.type_text("x")
        self.assertEqual(run.wait_for_exit(), 0, run.describe())
        self.assertTerminalRestored(run)
        self.assertDocument("list.kml", expected.placemark_document(POINTS))

    def test_a_terminal_that_cannot_move_its_cursor(self):
        for program in ("dotsmith", "tracesmith"):
            with self.case(program=program):
                run, _ = self.start_launched(program, launch=["--term", "dumb"])
                self.assertEqual(run.wait_for_exit(), 1, run.describe())
                self.assertIn("TERM=dumb", run.stderr())
                self.assertEqual(run.modes("after"), run.modes("before"))
                self.assertFalse(run.alternate_screen(), "the window was opened\n" + run.describe())
                self.assertEqual(os.listdir(self.workdir), [])


if __name__ == "__main__":
    unittest.main()
