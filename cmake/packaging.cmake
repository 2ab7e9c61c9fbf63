# Install layout and the Debian package.
#
#   cmake --install BUILD [--prefix DIR]   programs in bin, pages (compressed) in
#                                          share/man/man1, catalogues in
#                                          share/locale, completion in
#                                          share/bash-completion/completions,
#                                          the licence as copyright and the
#                                          changelog in share/doc/coordinate-kml
#   cd BUILD && cpack -G DEB               the .deb, installing under /usr
#
# The programs install themselves (programs/CMakeLists.txt) and so do the
# message catalogues (po/CMakeLists.txt); this file adds the manual pages,
# as man/CMakeLists.txt writes them into the build, the completion, the
# package's documents and the package description.

include(GNUInstallDirs)

# Manual pages and the changelog go out compressed, as the distribution's
# policy has them (man and zless read them so).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed)
foreach(source IN ITEMS ${PROJECT_BINARY_DIR}/man/dotsmith.1 ${PROJECT_BINARY_DIR}/man/tracesmith.1
                        ${PROJECT_SOURCE_DIR}/changelog)
  get_filename_component(name ${source} NAME)
  set(target ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed
    COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${target} -DGZIP=${GZIP_PROGRAM}
            -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
    COMMENT "Compressing ${name}")
  list(APPEND compressed ${target})
endforeach()
add_custom_target(compressed_documents ALL DEPENDS ${compressed})

install(FILES
    ${PROJECT_BINARY_DIR}/compressed/dotsmith.1.gz
    ${PROJECT_BINARY_DIR}/compressed/tracesmith.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package is its own upstream (a native package): its changelog is
# changelog.gz, in the distribution's changelog format, and its copyright
# file is the licence. The top entry must be this version.
file(STRINGS ${PROJECT_SOURCE_DIR}/changelog top_entry LIMIT_COUNT 1)
if(NOT top_entry MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "changelog: the top entry is not ${PROJECT_NAME} (${PROJECT_VERSION}): ${top_entry}")
endif()
install(FILES ${PROJECT_BINARY_DIR}/compressed/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# The completion of the options in bash, under each program's name: that is
# the name bash-completion looks for when a program is first completed.
foreach(program dotsmith tracesmith)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/coordinate-kml.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME ${program})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME coordinate-kml)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "turn lists of surveyed points into KML, KMZ, GeoJSON or GPX documents")
set(CPACK_PACKAGE_CONTACT
    "Coordinate KML maintainers <maintainers@users.noreply.c-seed-c7e4ac52.example>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders as the distribution makes them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary above it as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Two interactive terminal programs read a plain-text list of surveyed
points (identifier, latitude, longitude; decimal degrees, degrees and
minutes, or degrees, minutes and seconds) and write a document that a
globe or map viewer can load: KML, or on the command line also KMZ,
GeoJSON or GPX. dotsmith writes a point for every record, tracesmith one
line through all of them. The dialogue is in Bulgarian, on an 80x25
console on the terminal.")

# The library versions the programs need are read off the built binaries
# where the tool for it is present; otherwise the libraries are named
# plainly, at the versions that tool finds on a Debian 12 build. PROJ is
# named either way: the programs load it only when a system is named, so
# the tool cannot see it, and its database of systems (proj-data) is no
# library at all. The tool adds what it finds to the list given here.
find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
set(proj_depends "")
if(WITH_PROJ)
    # libproj.so.25 is Debian's libproj25.
    string(REGEX REPLACE "^lib(.*)\\.so\\.([0-9]+)$" "lib\\1\\2" proj_package "${PROJ_SONAME}")
    set(proj_depends "${proj_package} (>= ${PROJ_VERSION}), proj-data")
endif()
if(DPKG_SHLIBDEPS_PROGRAM)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${proj_depends}")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
    get_property(documents_use_minizip GLOBAL PROPERTY DOCUMENTS_USE_MINIZIP)
    if(documents_use_minizip)
        string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libminizip1 (>= 1.1), zlib1g (>= 1:1.2.13)")
    endif()
    if(proj_depends)
        string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${proj_depends}")
    endif()
endif()

include(CPack)
