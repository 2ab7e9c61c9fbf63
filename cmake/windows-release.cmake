# The Windows release: a ZIP with the two programs (with their manifests and
# version information), PROJ's data, README.txt and LICENSE.txt, made in the Windows build by `cpack -G ZIP` (tools/build-windows
# does it).
# README.txt (a few lines on starting the programs on Windows) and
# LICENSE.txt, with the CR LF line ends of Windows's own text files.
function(windows_text_file source destination)
  file(READ ${source} text)
  string(REPLACE "@VERSION@" "${PROJECT_VERSION}" text "${text}")
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${destination} "${text}")
endfunction()
set(release_text ${PROJECT_BINARY_DIR}/release-text)
windows_text_file(${PROJECT_SOURCE_DIR}/cmake/windows/README.txt ${release_text}/README.txt)
windows_text_file(${PROJECT_SOURCE_DIR}/LICENSE ${release_text}/LICENSE.txt)
install(FILES ${release_text}/README.txt ${release_text}/LICENSE.txt DESTINATION .)

# Each program's resources: its manifest, version information and icon,
# the icon made here from its picture drawn in text (cmake/windows/*.icon).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
string(REPLACE "." "," rc_version_commas "${PROJECT_VERSION},0")
set(RC_VERSION_COMMAS ${rc_version_commas})
set(RC_VERSION "${PROJECT_VERSION}.0")
foreach(PROGRAM dotsmith tracesmith)
  if(PROGRAM STREQUAL "dotsmith")
    set(DESCRIPTION "dotsmith: lists of surveyed points as KML, KMZ, GeoJSON and GPX points")
  else()
    set(DESCRIPTION "tracesmith: lists of surveyed points as KML, KMZ, GeoJSON and GPX lines")
  endif()
  set(MANIFEST ${PROJECT_BINARY_DIR}/resources/${PROGRAM}.manifest)
  set(ICON ${PROJECT_BINARY_DIR}/resources/${PROGRAM}.ico)
  add_custom_command(OUTPUT ${ICON}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/windows/make_icon.py
            ${PROJECT_SOURCE_DIR}/cmake/windows/${PROGRAM}.icon ${ICON}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows/make_icon.py ${PROJECT_SOURCE_DIR}/cmake/windows/${PROGRAM}.icon
    COMMENT "Making ${PROGRAM}'s icon")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest ${MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${PROJECT_BINARY_DIR}/resources/${PROGRAM}.rc @ONLY)
  target_sources(${PROGRAM} PRIVATE ${PROJECT_BINARY_DIR}/resources/${PROGRAM}.rc)
  # The programs are made in programs/: the icon, made here, before them,
  # and their resources again when it changes.
  set_source_files_properties(${PROJECT_BINARY_DIR}/resources/${PROGRAM}.rc TARGET_DIRECTORY ${PROGRAM}
                              PROPERTIES OBJECT_DEPENDS ${ICON})
  add_custom_target(${PROGRAM}_icon DEPENDS ${ICON})
  add_dependencies(${PROGRAM} ${PROGRAM}_icon)
endforeach()
# PROJ's data in the folder proj beside the programs, where they look for
# it (crs/proj_linked_library.cpp); a copy beside the built programs too,
# so that they run from the build folder as from the release.
if(PROJ_DATA_FOLDER)
  install(DIRECTORY ${PROJ_DATA_FOLDER}/ DESTINATION proj)
  file(COPY ${PROJ_DATA_FOLDER}/ DESTINATION ${PROJECT_BINARY_DIR}/programs/proj)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME coordinate-kml)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
