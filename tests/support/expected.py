"""What the programs must show and write, written out independently of the
programs' own code: the dialogue texts with their screen places, and the two
documents built line by line from their rules."""

import re

# Dialogue texts, as characters (one screen cell each).
SOURCE_PROMPT = "  Приема (id lat lon) от файл (*.txt) ? : "
RESULT_PROMPT = "  Записва KML Script във файл (*.kml) ? : "
FORMS_HEADING = "  Варианти на записа :" + " " * 25
FORM_LINES = [
    "   - градуси с десетични части от градуса  (1) ",
    "   - градуси, минути с десетични части     (2) ",
    "   - градуси, минути, секунди с дес. ч-ти  (3) ",
]
QUESTION = " " * 19 + "Кой е вашият вариант ?  ( ) "
FINISHED = "  Списъка - завършен ... "
COUNT_LABELS = {"dotsmith": "Брой точки: ", "tracesmith": "Брой върхове: "}

KEY_COLUMN, KEY_ROW = 45, 12      # the blank between the question's parentheses
COUNT_COLUMN, COUNT_ROW = 17, 14

# "Runtime error %d at %04X:%04X."
REPORT = re.compile(r"Runtime error (-?\d+) at [0-9A-F]{4}:[0-9A-F]{4}\.")


def final_screen(program, source_name, result_name, key, count):
    """The 25 rows (trailing blanks removed) at the last wait of a full run,
    for names short enough to fit their rows."""
    rows = [""] * 25

    def put(row, text):
        rows[row - 1] = text.rstrip()

    put(3, SOURCE_PROMPT + source_name)
    put(4, RESULT_PROMPT + result_name)
    put(6, FORMS_HEADING)
    for offset, line in enumerate(FORM_LINES):
        put(8 + offset, line)
    put(KEY_ROW, QUESTION[:KEY_COLUMN - 1] + key + QUESTION[KEY_COLUMN:])
    put(COUNT_ROW, " " * (COUNT_COLUMN - 1) + COUNT_LABELS[program] + str(count))
    put(16, FINISHED)
    return rows


# The namespaces that the KML 2.1 and KML 2.2 standards define.
KML_21_NAMESPACE = "http://earth.google.com/kml/2.1"
KML_22_NAMESPACE = "http://www.opengis.net/kml/2.2"


def lines(*texts):
    return "".join(text + "\r\n" for text in texts).encode("ascii")


def placemark_document(points, tail=True):
    """dotsmith's document; `points` are (name, lon, lat) as the texts they
    must print as. Without `tail`, what a run cut short may have written at
    most."""
    head = lines('<?xml version="1.0" encoding="UTF-8"?>',
                 '<kml xmlns="%s">' % KML_21_NAMESPACE,
                 "<Document>",
                 "")
    body = b"".join(lines("<Placemark>",
                          "<name>%s</name>" % name,
                          "<Point>",
                          "<coordinates>%s,%s,0" % (lon, lat),
                          "</coordinates>",
                          "</Point>",
                          "</Placemark>",
                          "") for name, lon, lat in points)
    return head + body + (lines("</Document></kml>") if tail else b"")


def line_string_document(points, tail=True):
    """tracesmith's document; `points` are (name, lon, lat) like above, the
    name unused since the vertices have none."""
    head = lines('<?xml version="1.0" encoding="UTF-8"?>',
                 '<kml xmlns="%s">' % KML_22_NAMESPACE,
                 "<Document>",
                 "<Placemark>",
                 "<LineString>",
                 "<coordinates>",
                 "")
    body = b"".join(lines("%s,%s" % (lon, lat)) for _, lon, lat in points)
    return head + body + (lines("</coordinates>",
                                "</LineString>",
                                "</Placemark>",
                                "</Document>",
                                "</kml>") if tail else b"")


DOCUMENTS = {"dotsmith": placemark_document, "tracesmith": line_string_document}

# Small lists whose numbers are known by hand, one per angle form, with the
# texts each record must print as. The line ends differ on purpose (CR LF,
# LF alone, CR alone with no end on the last line): each ends a record.
LISTS = {
    "1": (b"7 42.5 23.25\r\n"
          b"-3 42.75 23.5\r\n"
          b"$1F 0.0078125 -0.0000005\r\n",
          [("7", "23.250000", "42.500000"),
           ("-3", "23.500000", "42.750000"),
           ("31", "-0.000000", "0.007813")]),
    # 42 30 = 42.5 and 23 15 = 23.25; a minus on the degrees makes the whole
    # angle negative: -23 30 = -23.5, -43 6 = -43.1.
    "2": (b"1 42 30 23 15\n"
          b"2 -23 30 -43 6\n",
          [("1", "23.250000", "42.500000"),
           ("2", "-43.100000", "-23.500000")]),
    # 42 41 54.72 = 42.6985333..., 23 19 12.5 = 23.3201388...,
    # 115 28 16.275 = 115.4711875 (the stored sum lies above the half);
    # "-0 30 0" is negative through its minus sign alone.
    "3": (b"1 42 41 54.72 23 19 12.5\r"
          b"2 115 28 16.275 -0 30 0",
          [("1", "23.320139", "42.698533"),
           ("2", "-0.500000", "115.471188")]),
}
