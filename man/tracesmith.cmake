# What tracesmith's manual page says that dotsmith's does not: the text that
# page.1.in leaves to each program. Bracket arguments keep the roff escapes
# as written; a value of several lines is several lines of the page.

set(COMPANION dotsmith)
set(SUMMARY [=[turn a list of surveyed points into a KML line string]=])

# Ends the sentence "... and writes a KML document".
set(WRITES [=[
with a single placemark holding one line string, with a vertex for every
record in the order of the list: a traverse, a boundary or a track.]=])

# Fills "... and writes COMPANION_WRITES instead." about dotsmith.
set(COMPANION_WRITES [=[
a placemark
point for every record]=])

# The label of the running count ("number of vertices"), without its colon.
set(COUNT_LABEL [=[\[u0411]\[u0440]\[u043E]\[u0439] \[u0432]\[u044A]\[u0440]\[u0445]\[u043E]\[u0432]\[u0435]]=])
set(COUNT_GLOSS "number of vertices")

set(DOCUMENT_NUMBERS [=[
Each vertex is a line of its own, longitude first, then latitude, in decimal
degrees with six decimals (the held value rounded half away from zero; a
negative value that rounds to zero keeps its sign,
.BR \-0.000000 ),
and no altitude unless
.B \-z
gives the heights, which then follow as a third value.
The identifiers are read, so each must still be a valid integer, but they
are not written; the placemark has no name and the document no style
unless
.B \-\-name
or
.B \-\-color
and
.B \-\-width
give them.
No text of a plain list reaches the document other than its numbers (of
a delimited list, only GPX carries the names and columns, in each track
point; see DELIMITED LISTS).]=])

# The document written for the records 7 and 8 of the DOCUMENT section.
set(DOCUMENT_EXAMPLE [=[
<?xml version="1.0" encoding="UTF\-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2">
<Document>
<Placemark>
<LineString>
<coordinates>

23.250000,42.500000
151.207083,\-33.867500
</coordinates>
</LineString>
</Placemark>
</Document>
</kml>]=])

set(DOCUMENT_EMPTY [=[
A list of one record gives a line string of one vertex.
An empty list, or one of blank lines only, gives an empty
.B coordinates
element.]=])

# What an empty list's document holds none of.
set(ITEM vertex)

# Where the four records of the EXAMPLES section end up.
set(EXAMPLE_RESULT [=[the line runs from Sofia to Sydney, Rio de Janeiro and New York.]=])

# After the command-line mode's warning about ranges: what this program adds.
set(LIST_WARNING [=[
A list of fewer than two points is warned about too, since a line string
needs two:
.PP
.EX
tracesmith: points.txt: the list has 1 point, and a line string needs two
.EE
.PP]=])

# The passages about the options and formats of OTHER FORMATS.
set(NAME_ALSO [=[, and the line string's placemark's (in GeoJSON the line's
.B name
property, in GPX the track's)]=])
set(COLOUR_OF [=[of the line]=])
set(STYLE_USERS [=[the placemark names]=])
set(GEOJSON_COLOUR [=[the
.B stroke
property
.RI ( #rrggbb ),
with
.B stroke\-opacity
(from 0 to 1) when the alpha pair is given]=])
set(WIDTH_TEXT [=[The line's width in whole pixels, from 1 to 100: KML's
.B LineStyle
width, GeoJSON's
.B stroke\-width
property; GPX has none, so there it is a warning.]=])
set(GEOJSON_TEXT [=[a FeatureCollection of one LineString feature through the records; a
list of fewer than two points gives a line that RFC 7946 does not allow,
which the warning for such a list says.]=])
set(GPX_TEXT [=[one track
.RB ( trk )
of one segment with a track point per record.]=])
set(GPX_NAME_ALSO [=[ and the track's]=])
# What -c says of where the systems come from: the same for both programs.
include(${CMAKE_CURRENT_SOURCE_DIR}/crs_availability.cmake)

# What --color-by does for this program's one line.
set(COLOR_BY_TEXT [=[Ignored with a warning: the line has one colour.]=])
