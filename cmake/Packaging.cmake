# What `cmake --install` puts where, and the Debian package made from the same rules:
#   cmake --install BUILD --prefix DIR      the program, its manual page, the licence and changes
#   cmake --build BUILD --target uninstall  takes them away again, with the directories made
#   cmake --build BUILD --target package    quorrand_VERSION-1_ARCH.deb (CPack, in BUILD), in
#                                           Debian's layout whatever BUILD's install folders
# The package is meant to be made from a Release build; CPack strips the program.

set(QUORRAND_MAINTAINER "Fizzwhit Software <quorrand@fizzwhit.example>")
set(QUORRAND_DEBIAN_RELEASE 1)  # the package's own revision of the upstream version

find_program(QUORRAND_GZIP gzip REQUIRED)

# Builds ${PROJECT_BINARY_DIR}/doc/<name>.gz from `input` (configured with @ONLY when
# CONFIGURE is given), compressed as Debian wants it: best compression, no name or time stamp.
set(quorrand_compressed_docs)
function(quorrand_compressed_doc input name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "CONFIGURE" "" "")
  set(plain "${PROJECT_BINARY_DIR}/doc/${name}")
  if(arg_CONFIGURE)
    configure_file("${input}" "${plain}" @ONLY)
  else()
    configure_file("${input}" "${plain}" COPYONLY)
  endif()
  add_custom_command(OUTPUT "${plain}.gz"
    COMMAND "${QUORRAND_GZIP}" -9 -n -k -f "${plain}"
    DEPENDS "${plain}"
    VERBATIM)
  list(APPEND quorrand_compressed_docs "${plain}.gz")
  set(quorrand_compressed_docs "${quorrand_compressed_docs}" PARENT_SCOPE)
endfunction()

quorrand_compressed_doc("${PROJECT_SOURCE_DIR}/doc/quorrand.6" quorrand.6 CONFIGURE)
quorrand_compressed_doc("${PROJECT_SOURCE_DIR}/CHANGELOG.md" changelog)
quorrand_compressed_doc("${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in" changelog.Debian
  CONFIGURE)
add_custom_target(quorrand_docs ALL DEPENDS ${quorrand_compressed_docs})

set(quorrand_docdir "${CMAKE_INSTALL_DATAROOTDIR}/doc/quorrand")
# The directories an install is about to make are written down first, so that the uninstall
# target takes them away again, and no other.
set(quorrand_install_dirs "${CMAKE_INSTALL_BINDIR}" "${CMAKE_INSTALL_MANDIR}/man6" "${quorrand_docdir}")
configure_file("${PROJECT_SOURCE_DIR}/cmake/RecordInstallDirectories.cmake.in"
  "${PROJECT_BINARY_DIR}/record_install_directories.cmake" @ONLY)
install(SCRIPT "${PROJECT_BINARY_DIR}/record_install_directories.cmake" COMPONENT program)
configure_file("${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake.in"
  "${PROJECT_BINARY_DIR}/uninstall.cmake" @ONLY)
add_custom_target(uninstall COMMAND "${CMAKE_COMMAND}" -P "${PROJECT_BINARY_DIR}/uninstall.cmake"
  VERBATIM)
# The install into a prefix: where CMAKE_INSTALL_BINDIR and GNUInstallDirs say.
install(TARGETS quorrand RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
install(FILES "${PROJECT_BINARY_DIR}/doc/quorrand.6.gz"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man6" COMPONENT program)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${PROJECT_BINARY_DIR}/doc/changelog.gz"
  DESTINATION "${quorrand_docdir}" COMPONENT program)
# The Debian package has rules of its own, in Debian's layout below /usr whatever this build
# folder was configured with for an install of one's own (-DCMAKE_INSTALL_BINDIR=bin stays in
# the cache): the program in games, the manual page in section 6. Its own history and its
# lintian overrides (packaging/lintian-overrides says why) belong to the package alone.
set(quorrand_deb_docdir share/doc/quorrand)
install(TARGETS quorrand RUNTIME DESTINATION games COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES "${PROJECT_BINARY_DIR}/doc/quorrand.6.gz"
  DESTINATION share/man/man6 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${PROJECT_BINARY_DIR}/doc/changelog.gz"
  "${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz"
  DESTINATION "${quorrand_deb_docdir}" COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/lintian-overrides"
  DESTINATION share/lintian/overrides RENAME quorrand COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorrand)
set(CPACK_PACKAGE_VENDOR "Fizzwhit Software")
set(CPACK_PACKAGE_CONTACT "${QUORRAND_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "humorous full-screen utility that pretends to find a file")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The package is made of its own rules alone.
set(CPACK_COMPONENTS_ALL debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME quorrand)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUORRAND_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends from the libraries the program links
# The sound library is loaded at the first tone; without it the terminal's bell rings.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libasound2)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Quorrand presents itself as a tool that locates files. Framed, shadowed windows
grow out of their centre, a menu bar offers File, Search, Credits and Quit, a
form takes a file name and an extension, and a search churns a scratch file
while a window pleads for beer, until the program proudly announces that it
found the file. Nothing is searched for. There are about pages, a poem and a
hidden message for those who find the special keys.
It runs in any terminal of at least 80 columns and 25 rows.")

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")

include(CPack)
