"""Where a failure lies: the error line names the list, the line and the
column of the token for a bad token in each form and for a list that ends
inside a record, shows a garbage token short and harmless, and the
dialogue's line on standard error names the same place."""

import harness
from dialogue import walk
from support import CommandLineTestCase


def error_line(program, place, what, code, location):
    return "%s: %s: %s (runtime error %d at %s)\n" % (place, program, what, code, location)


class Places(CommandLineTestCase):
    def test_a_bad_token_in_each_form_and_a_list_cut_short(self):
        cases = [
            # (form, list, place, what is wrong, code, location)
            ("1", b"7 42.5 23.25\r\n8 42,5 23.25\r\n", "2:3", '"42,5" is not a number', 106, "0001:0011"),
            # A header: the line says what to try.
            ("1", b"id lat lon\n7 42.5 23.25\n", "1:1",
             '"id" is not an id (a whole number of 32 bits, decimal or $ and hexadecimal); if the list is '
             'delimited text, try --from=csv', 106, "0001:0010"),
            ("2", b"1 42 30 23 15\n\n2 -23 30 -43 6O\n", "3:14", '"6O" is not a number', 106, "0001:0011"),
            ("3", b"1 42 41 54.72 23 19 12.5\r2 115 28 16.275 -0 30 O\r", "2:23", '"O" is not a number',
             106, "0001:0011"),
            ("3", b"1 42 41 54.72\n   23 19 1e39\n", "2:10", '"1e39" is too large to hold (1.7E38 and beyond)',
             205, "0001:0012"),
            # An angle too large once composed: its last part is quoted.
            ("2", b"1 2 3 4 5\n7 1.7E38 6E37 0 0\n", "2:10",
             'the angle that ends with "6E37" is too large to hold (1.7E38 and beyond)', 205, "0001:0013"),
            ("3", b"1 2 3 4 5 6 7\r\n7 0 0 0 -1.7E38 1E37 1\r\n", "2:22",
             'the angle that ends with "1" is too large to hold (1.7E38 and beyond)', 205, "0001:0013"),
            ("2", b"1 42 30 23 15\n2 42 30\n", "2:1", "the list ends inside a record", 106, "0001:0014"),
            ("1", b"1 42.5 23.25\n\n   2 42.5", "3:4", "the list ends inside a record", 106, "0001:0014"),
        ]
        for program in ("dotsmith", "tracesmith"):
            for form, text, place, what, code, location in cases:
                with self.subTest(program=program, list=text):
                    self.write_file("points.txt", text)
                    done = self.run_program(program, "-f", form, "points.txt")
                    self.assertRan(done, code, error_line(program, "points.txt:" + place, what, code, location))
                    self.assertEqual(self.names(), ["points.txt"], "no document")
                    # The same from standard input, to standard output.
                    done = self.run_program(program, "-f", form, "-", stdin=text)
                    self.assertRan(done, code,
                                   error_line(program, "(standard input):" + place, what, code, location))

    def test_a_garbage_token_is_shown_short_and_harmless(self):
        # DEL, a C1 control (CSI) and Cyrillic; bytes below 33 would end it.
        garbage = b"5\x7f]0;x\x9b2J" + b"\xd0\x9f" * 30
        self.write_file("points.txt", b"1 " + garbage + b" 1\n")
        done = self.run_program("dotsmith", "points.txt")
        self.assertEqual(done.returncode, 106)
        line = done.stderr.decode("ascii")  # nothing but ASCII reaches the terminal
        # Escapes are whole or left out: the cut falls after 35 characters.
        shown = '"5\\x7F]0;x\\x9B2J' + "\\xD0\\x9F" * 2 + '\\xD0..."'
        self.assertEqual(line, error_line("dotsmith", "points.txt:1:3", shown + " is not a number", 106,
                                          "0001:0011"))
        self.assertLessEqual(len(shown) - 2, 40)


class DialoguePlace(harness.TerminalTestCase):
    def test_the_dialogues_line_on_standard_error_names_the_place(self):
        self.write_file("list.txt", b"7 42.5 23.25\n8 4x2.5 23.25\n")
        run = self.start("dotsmith")
        walk(run, "list.txt", "out.kml", "1")
        run.wait_for_text("Runtime error 106 at 0001:0011.")
        run.press("Enter")
        self.assertEqual(run.wait_for_exit(), 106, run.describe())
        self.assertEqual(run.stderr(), "list.txt:2:3: Runtime error 106 at 0001:0011.\n")
