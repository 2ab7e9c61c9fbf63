"""Hostile lists: control bytes, a token or a line of 100 MB, ten million
blank lines, every byte value, a lone byte 26. Each ends with the document
its bytes call for, or with a clear code, within bounded memory and time."""

import os
import unittest

import expected
import support
from dialogue import walk
from support import FaultTestCase

MB = 1000 * 1000
RECORD = (b"1 42.5 23.25", [("1", "23.250000", "42.500000")])


class HostileInputTest(FaultTestCase):

    def convert(self, program, content, outcome, key="1"):
        """Converts `content` with `program`; `outcome` is the list of points
        the document must hold, or the code the run must stop with."""
        self.write_file("list.txt", content)
        run, rss_file = self.start_launched(program, rss=True)
        walk(run, "list.txt", "list.kml", key)
        if isinstance(outcome, int):
            report = self.wait_for_end_of_conversion(run, support.LONG_RUN_SECONDS)
            self.assertIsNotNone(report, "the run finished instead of stopping with %d\n%s"
                                 % (outcome, run.describe()))
            self.assertEqual(int(expected.REPORT.search(report).group(1)), outcome, run.describe())
            run.press("Enter")
            self.assertEqual(run.wait_for_exit(), outcome, run.describe())
            self.assertIn(report, run.stderr())
        else:
            self.assertFinished(run, support.LONG_RUN_SECONDS)
            self.assertDocument("list.kml", expected.DOCUMENTS[program](outcome))
        self.assertTerminalRestored(run)
        self.assertPeakMemoryBounded(rss_file)
        self.assertEqual(self.read_file("list.txt"), content, "the source changed")
        os.unlink(self.path("list.txt"))

    def test_small_hostile_lists(self):
        every_byte = bytes(range(256))
        cases = [
            # Every byte from 0 to 32 separates, whatever it is.
            ("control bytes as separators", "dotsmith",
             b"\x001\x01\x0242.5\x07\x08\x09\x1b23.25\x0b\x0c\x1f\r\n\x00\x00",
             RECORD[1]),
            ("NUL bytes only", "tracesmith", b"\x00" * 1000, []),
            # DEL and bytes above 127 belong to tokens, so the number fails.
            ("DEL inside a number", "dotsmith", b"1 42.5\x7f 23.25\r\n", 106),
            ("a byte above 127 inside a number", "tracesmith", b"1 42.5 23.2\xe95\r\n", 106),
            # In ascending order every byte before 26 separates and 26 ends
            # the list: nothing but separators, no record.
            ("every byte value, ascending", "dotsmith", every_byte, []),
            # Descending, bytes 255 down to 33 form one token: not a number.
            ("every byte value, descending", "dotsmith", every_byte[::-1], 106),
            ("one byte 26", "dotsmith", b"\x1a", []),
            ("one byte 26", "tracesmith", b"\x1a", []),
            ("byte 26 before the record", "dotsmith", b"\x1a" + RECORD[0] + b"\r\n", []),
            # A list saved with a UTF-8 byte order mark: skipped at the very
            # start, a byte of a token anywhere else.
            ("a byte order mark before the first record", "dotsmith", b"\xef\xbb\xbf" + RECORD[0] + b"\r\n",
             RECORD[1]),
            ("a byte order mark after a blank", "tracesmith", b" \xef\xbb\xbf" + RECORD[0] + b"\r\n", 106),
        ]
        for what, program, content, outcome in cases:
            with self.case(what=what, program=program):
                self.convert(program, content, outcome)

    def test_token_of_100_mb(self):
        cases = [
            # Leading zeros of any number: the token is read whole, the value
            # is the digits at its end.
            ("an id", b"0" * (100 * MB) + b"7 42.5 23.25\r\n", [("7", "23.250000", "42.500000")]),
            ("an angle", b"1 " + b"0" * (100 * MB) + b"42.5 23.25\r\n", RECORD[1]),
            ("not a number", b"1 42.5 " + b"x" * (100 * MB) + b"\r\n", 106),
        ]
        for what, content, outcome in cases:
            with self.case(token=what):
                self.convert("dotsmith", content, outcome)

    def test_line_of_100_mb_without_a_line_end(self):
        # The record, then 50 million further tokens on the same line, which
        # has no end: they are skipped to the end of the list.
        self.convert("dotsmith", RECORD[0] + b" 9" * (50 * MB), RECORD[1])

    def test_ten_million_blank_lines(self):
        # Blank lines of each line end, before and after the only record.
        blank = b"\r\n" * (4 * MB) + b"\n" * (3 * MB) + b"\r" * (3 * MB)
        self.convert("tracesmith", blank + RECORD[0] + b"\r\n" + blank, RECORD[1])


if __name__ == "__main__":
    unittest.main()
