"""Full runs of both programs in a real terminal: the dialogue on screen, the
document byte for byte, and the terminal as it was afterwards."""

import os
import unittest

import expected
from dialogue import walk
from harness import TerminalTestCase

PROGRAMS = ("dotsmith", "tracesmith")


class FullRunTest(TerminalTestCase):

    def finish_run(self, run):
        """The last key closes the window and the run ends with 0."""
        run.type_text("x")
        self.assertEqual(run.wait_for_exit(), 0, run.describe())
        self.assertTerminalRestored(run)

    def test_each_program_in_each_form(self):
        for program in PROGRAMS:
            for key, (content, points) in sorted(expected.LISTS.items()):
                with self.case(program=program, form=key):
                    source, result = "form%s.txt" % key, "%s%s.kml" % (program, key)
                    self.write_file(source, content)
                    run = self.start(program)
                    run.wait_for("source prompt")
                    self.assertEqual(run.title(), os.path.realpath(run.program), "the window's title")
                    walk(run, source, result, key, then_wait=True)
                    run.wait_for_screen(expected.final_screen(program, source, result, key, len(points)))
                    self.finish_run(run)
                    self.assertDocument(result, expected.DOCUMENTS[program](points))
                    self.assertEqual(self.read_file(source), content, "the source was changed")

    def test_empty_list_gives_no_record_and_the_count_0(self):
        for program in PROGRAMS:
            for content in (b"", b"  \r\n\r\n\t\n"):
                with self.case(program=program, content=content):
                    self.write_file("empty.txt", content)
                    run = self.start(program)
                    walk(run, "empty.txt", "empty.kml", "1", then_wait=True)
                    run.wait_for_screen(expected.final_screen(program, "empty.txt", "empty.kml", "1", 0))
                    self.finish_run(run)
                    self.assertDocument("empty.kml", expected.DOCUMENTS[program]([]))

    def test_empty_names_read_standard_input_and_write_standard_output(self):
        # As in `dotsmith < list.txt > list.kml`: the dialogue stays on the terminal.
        content, points = expected.LISTS["1"]
        for program in PROGRAMS:
            with self.case(program=program):
                self.write_file("list.txt", content)
                run = self.start(program, stdin=self.path("list.txt"), stdout=self.path("list.kml"))
                walk(run, "", "", "1", then_wait=True)
                run.wait_for_screen(expected.final_screen(program, "", "", "1", len(points)))
                self.finish_run(run)
                self.assertDocument("list.kml", expected.DOCUMENTS[program](points))

    def test_list_typed_into_the_window_ends_at_ctrl_z(self):
        # An empty source name with the terminal as standard input: the list
        # is typed into the console window, line by line, up to Ctrl+Z.
        run = self.start("dotsmith")
        walk(run, "", "typed.kml", "1")
        for line in ("7 42.5 23.25", "-3 42.75 23.5"):
            run.type_text(line)
            run.press("Enter")
        run.press("C-z")
        run.wait_for_text(expected.FINISHED.strip())
        self.finish_run(run)
        self.assertDocument("typed.kml", expected.placemark_document(expected.LISTS["1"][1][:2]))

    def test_document_written_to_the_window(self):
        # An empty result name with the terminal as standard output: the
        # document goes through the console's own writing, into the window.
        content, points = expected.LISTS["1"]
        self.write_file("list.txt", content)
        run = self.start("tracesmith")
        walk(run, "list.txt", "", "1")
        run.wait_for_text(expected.FINISHED.strip())
        for text in ("</LineString>", "</kml>"):
            self.assertIn(text, run.screen(), run.describe())
        self.finish_run(run)

    def test_key_not_offered_asks_again(self):
        content, points = expected.LISTS["2"]
        self.write_file("list.txt", content)
        run = self.start("dotsmith")
        walk(run, "list.txt", "list.kml", then_wait=True)
        for typed, named in (("7", None), (None, "Enter"), (None, "BSpace"), ("x", None), ("0", None)):
            if typed:
                run.type_text(typed)
            else:
                run.press(named)
            key = typed or named
            # Asked afresh: the question with its blank, the cursor in it.
            run.wait_for("form question")
            self.assertIsNone(run.exit_status(), "the run ended on key %r\n%s" % (key, run.describe()))
        self.assertFalse(self.read_file("list.kml"), "a key not offered started the document")
        run.type_text("2")
        run.wait_for_screen(expected.final_screen("dotsmith", "list.txt", "list.kml", "2", len(points)))
        self.finish_run(run)
        self.assertDocument("list.kml", expected.placemark_document(points))

    def test_typed_ahead_answers_the_question_and_the_last_wait(self):
        # Everything typed at once, as pasted: the names, the key, and the
        # last key, which then closes the window without waiting.
        content, points = expected.LISTS["3"]
        self.write_file("list.txt", content)
        run = self.start("tracesmith")
        run.wait_for("source prompt")
        run.type_text("list.txt\rlist.kml\r3x")
        self.assertEqual(run.wait_for_exit(), 0, run.describe())
        self.assertTerminalRestored(run)
        self.assertDocument("list.kml", expected.line_string_document(points))

    def test_names_are_the_bytes_typed(self):
        # Names typed on this UTF-8 terminal in other encodings reach the file
        # system as the very bytes typed, not as replacement characters.
        content, points = expected.LISTS["1"]
        cases = [
            ("Latin-1", b"l\xe9.txt", b"r\xe9sultat.kml"),
            ("CP1251", b"\xf2\xee\xf7\xea\xe8.txt", b"\xea\xe0\xf0\xf2\xe0.kml"),
        ]
        for encoding, source, result in cases:
            with self.case(encoding=encoding):
                with open(os.path.join(os.fsencode(self.workdir), source), "wb") as file:
                    file.write(content)
                run = self.start("dotsmith")
                walk(run, os.fsdecode(source), os.fsdecode(result), "1", then_wait=True)
                self.finish_run(run)
                self.assertEqual(sorted(os.listdir(os.fsencode(self.workdir))), sorted([source, result]))
                self.assertDocument(os.fsdecode(result), expected.placemark_document(points))

    def test_long_names_with_cyrillic_and_blanks(self):
        # 40 characters: with the prompt's 42 the echo fills row 3 and wraps,
        # so every later line of the dialogue stands one row lower, while the
        # key echo keeps to column 45 of row 12 and the count to row 14.
        source = "координати от снимката на терена 123.txt"
        self.assertEqual(len(source), 40)
        result = "резултат с интервал.kml"
        content, points = expected.LISTS["1"]
        self.write_file(source, content)
        run = self.start("dotsmith")
        run.wait_for("source prompt")
        run.type_text(source)
        run.press("Enter")
        run.wait_for_row(5, expected.RESULT_PROMPT.rstrip())
        run.type_text(result)
        run.press("Enter")
        run.wait_for_row(13, expected.QUESTION.rstrip())
        run.wait_for_cursor(expected.KEY_COLUMN, expected.KEY_ROW)
        run.type_text("1")
        rows = [""] * 25
        split = 80 - len(expected.SOURCE_PROMPT)
        rows[2] = expected.SOURCE_PROMPT + source[:split]
        rows[3] = source[split:]
        rows[4] = expected.RESULT_PROMPT + result
        rows[6] = expected.FORMS_HEADING.rstrip()
        rows[8:11] = [line.rstrip() for line in expected.FORM_LINES]
        rows[11] = " " * (expected.KEY_COLUMN - 1) + "1"
        rows[12] = expected.QUESTION.rstrip()
        rows[13] = " " * (expected.COUNT_COLUMN - 1) + expected.COUNT_LABELS["dotsmith"] + str(len(points))
        rows[15] = expected.FINISHED.rstrip()
        run.wait_for_screen(rows)
        self.finish_run(run)
        self.assertDocument(result, expected.placemark_document(points))


if __name__ == "__main__":
    unittest.main()
