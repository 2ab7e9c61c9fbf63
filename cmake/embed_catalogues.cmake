# Writes the C++ source that holds the message catalogues msgfmt made, for
# the programs that carry their catalogues inside (command_line's
# compiled_catalogue.h): cmake -DOUTPUT=file.cpp -DLANGUAGES="bg;..."
# -DCATALOGUES="bg.mo;..." -DSOURCES="bg.po;..." -P embed_catalogues.cmake.
# Each language must have the plural rule the programs know, two forms with
# the first for one; another is refused here, at build time.
# (A semicolon would make the texts lists here: the rules are compared with
# colons for them.)
set(known_rule "nplurals=2: plural=(n != 1):")
set(arrays "")
set(entries "")
list(LENGTH LANGUAGES count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET LANGUAGES ${index} language)
  list(GET CATALOGUES ${index} catalogue)
  list(GET SOURCES ${index} source)
  file(READ ${source} text)
  string(REPLACE ";" ":" text "${text}")
  string(REGEX MATCH "\"Plural-Forms: ([^\"]*)\\\\n\"" rule "${text}")
  set(rule "${CMAKE_MATCH_1}")
  if(NOT rule STREQUAL known_rule)
    message(FATAL_ERROR "${source}: the plural rule '${rule}' is not the one the compiled-in catalogues know (${known_rule})")
  endif()
  file(READ ${catalogue} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char k_${language}[] = {\n    ${bytes}\n};\n")
  string(APPEND entries "    {\"${language}\", k_${language}, sizeof k_${language}},\n")
endforeach()
file(WRITE ${OUTPUT}.new "// Made by the build from the po/ files (cmake/embed_catalogues.cmake).\n"
  "#include \"command_line/compiled_catalogue.h\"\n\nnamespace command_line {\nnamespace {\n\n${arrays}\n}  // namespace\n\n"
  "const CompiledCatalogueData kCompiledCatalogues[] = {\n${entries}};\n"
  "const std::size_t kCompiledCatalogueCount = ${count};\n\n}  // namespace command_line\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
