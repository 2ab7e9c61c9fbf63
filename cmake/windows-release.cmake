# The Windows release: a ZIP with the two programs, PROJ's data, the README
# and the licence, made in the Windows build by `cpack -G ZIP` (tools/build-windows
# does it).
# The README says in a few lines how to start the programs on Windows; it
# and the licence are text files as Windows keeps them, lines ending in
# CR LF, named .txt so that a double-click opens them.
configure_file(${PROJECT_SOURCE_DIR}/programs/windows/README.txt.in ${PROJECT_BINARY_DIR}/README.txt @ONLY
               NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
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
