# What dotsmith's manual page says that tracesmith's does not: the text that
# page.1.in leaves to each program. Bracket arguments keep the roff escapes
# as written; a value of several lines is several lines of the page.

set(COMPANION tracesmith)
set(SUMMARY [=[turn a list of surveyed points into KML placemark points]=])

# Ends the sentence "... and writes a KML document".
set(WRITES [=[
with one placemark for every record, named after the record's identifier
and holding a point at its longitude and latitude.]=])

# Fills "... and writes COMPANION_WRITES instead." about tracesmith.
set(COMPANION_WRITES [=[
one line string
through all the points]=])

# The label of the running count ("number of points"), without its colon.
set(COUNT_LABEL [=[\[u0411]\[u0440]\[u043E]\[u0439] \[u0442]\[u043E]\[u0447]\[u043A]\[u0438]]=])
set(COUNT_GLOSS "number of points")

set(DOCUMENT_NUMBERS [=[
Numbers are decimal degrees with six decimals, the held value rounded half
away from zero; a negative value that rounds to zero keeps its sign
.RB ( \-0.000000 ).
Longitude comes first; the altitude is 0, or with
.B \-z
the record's height.
No text of a plain list other than its numbers reaches the document; a
delimited list's names and other columns do (see DELIMITED LISTS).]=])

# The document written for the records 7 and 8 of the DOCUMENT section.
set(DOCUMENT_EXAMPLE [=[
<?xml version="1.0" encoding="UTF\-8"?>
<kml xmlns="http://earth.google.com/kml/2.1">
<Document>

<Placemark>
<name>7</name>
<Point>
<coordinates>23.250000,42.500000,0
</coordinates>
</Point>
</Placemark>

<Placemark>
<name>8</name>
<Point>
<coordinates>151.207083,\-33.867500,0
</coordinates>
</Point>
</Placemark>

</Document></kml>]=])

set(DOCUMENT_EMPTY [=[
An empty list, or one of blank lines only, gives the head and the tail and
no placemark.]=])

# What an empty list's document holds none of.
set(ITEM record)

# Where the four records of the EXAMPLES section end up.
set(EXAMPLE_RESULT [=[the four placemarks lie near Sofia, Sydney, Rio de Janeiro and New York.]=])

# After the command-line mode's warning about ranges: what this program adds.
set(LIST_WARNING [=[
A list with no record gives a document with no placemark, and no warning.]=])

# The passages about the options and formats of OTHER FORMATS.
set(NAME_ALSO [=[]=])
set(COLOUR_OF [=[of the icons]=])
set(STYLE_USERS [=[every placemark names]=])
set(GEOJSON_COLOUR [=[the
.B marker\-color
property
.RI ( #rrggbb ;
GeoJSON's markers have no opacity, so the alpha pair is not written there)]=])
set(WIDTH_TEXT [=[A line's width; the points have none, so the option is a warning.]=])
set(GEOJSON_TEXT [=[a FeatureCollection of Point features, one per record, each with a
.B name
property, the identifier as the KML writes it.]=])
set(GPX_TEXT [=[a waypoint
.RB ( wpt )
per record with the identifier as its name.]=])
set(GPX_NAME_ALSO [=[]=])
# What -c says of where the systems come from: the same for both programs.
include(${CMAKE_CURRENT_SOURCE_DIR}/crs_availability.cmake)

# What --color-by does for this program's points.
set(COLOR_BY_TEXT [=[The points coloured by a delimited list's column: each value, in the
order the values first appear, takes the next of a fixed palette of twelve
colours (see DELIMITED LISTS); a column the list does not have stops that
list with 64.]=])
