# Packages made from an install of the build, with `cpack -G DEB` or
# `cpack -G TGZ` in the build folder: one package, pathjoin, that holds
# the command, its manual page and the library's development files.
set(CPACK_PACKAGE_NAME pathjoin)
set(CPACK_PACKAGE_VENDOR "the pathjoin authors")
set(CPACK_PACKAGE_CONTACT "${PATHJOIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "resolve a path against a base directory, lexically")
set(CPACK_PACKAGE_DESCRIPTION [=[
pathjoin prints the absolute path that a path names when it is taken
relative to an absolute base directory, in normal form: a leading slash,
single slashes, no dot or dot-dot components and no trailing slash. It
works on the text alone and never touches the file system, and a run costs
little more than starting an empty program, so that scripts and build
systems can call it in a loop.
.
The package also holds the C library libpathjoin, its header, a CMake
package and a pkg-config file.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PATHJOIN_MAINTAINER}")
# Depends is found from the package's own files as it is made, and its
# folders' modes are fixed (deb-stage.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-stage.cmake)
set(CPACK_PATHJOIN_READELF ${CMAKE_READELF})

# What the .deb alone holds, not a plain install: the Debian changelog and
# lintian's overrides.
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT debian EXCLUDE_FROM_ALL)
# lintian's overrides, each where the command's link calls for it, and no
# file for a dynamic command: lintian takes a plain static executable for
# a statically linked binary, and a static PIE for a shared library that
# needs no library.
set(overrides "")
if(PATHJOIN_COMMAND_LINK STREQUAL "static")
  set(overrides [=[
# A static command on purpose: a run skips the dynamic loader, most of
# what a run costs, and it is called thousands of times in a loop.
pathjoin: statically-linked-binary [usr/bin/pathjoin]
]=])
elseif(PATHJOIN_COMMAND_LINK STREQUAL "static-pie")
  set(overrides [=[
# A static PIE on purpose: a run skips the dynamic loader, most of what a
# run costs. It is of type DYN, as a shared library is, and needs no
# library by design.
pathjoin: shared-library-lacks-prerequisites [usr/bin/pathjoin]
]=])
endif()
file(WRITE ${PROJECT_BINARY_DIR}/lintian-overrides "${overrides}")
if(overrides)
  install(FILES ${PROJECT_BINARY_DIR}/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME pathjoin
    COMPONENT debian EXCLUDE_FROM_ALL)
endif()
# Built bit for bit again from the same source: every folder in a package
# has the same mode whatever the builder's umask, and every time in it is
# the release date, as SOURCE_DATE_EPOCH gives it when the environment does
# not set it; the .deb's container is written again without the umask's
# modes.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-container.cmake)
set(CPACK_PATHJOIN_AR ${CMAKE_AR})
execute_process(COMMAND date -u -d "${PATHJOIN_RELEASE_DATE} 00:00:00 UTC" +%s
  OUTPUT_VARIABLE CPACK_PATHJOIN_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

# What each generator installs, and where.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-generator.cmake)
set(CPACK_PATHJOIN_BUILD_DIR ${PROJECT_BINARY_DIR})
set(CPACK_PATHJOIN_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PATHJOIN_SHARED ${BUILD_SHARED_LIBS})
set(CPACK_PATHJOIN_CROSSCOMPILING ${CMAKE_CROSSCOMPILING})

include(CPack)
