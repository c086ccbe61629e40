# Installation and packaging, for a build of this project of its own or a
# parent that asks for them (PATHJOIN_INSTALL): the command and the bash
# builtin, the manual page, the licence and the changelog, the library with
# its header, a CMake package (pathjoin::pathjoin) and a pkg-config file;
# then CPack's settings, which add the files that the .deb alone holds.
# Folders get the same mode whatever the umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS pathjoin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The bash builtin goes where bash looks for loadables, whatever LIBDIR is,
# and executable, as bash's own are: bash's search prefers an executable
# file, and its default path ends in the current folder, so a module
# installed 0644 (Debian's CMake installs shared objects so) would lose to
# any executable file named pathjoin in the folder where bash runs.
if(PATHJOIN_HAVE_BASH_BUILTIN)
  install(TARGETS pathjoin_bash_builtin LIBRARY DESTINATION lib/bash PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
install(FILES ${PROJECT_BINARY_DIR}/doc/pathjoin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The library. The header is a file set, and also an include folder of the
# exported target, for CMake before 3.23, which reads no file sets.
target_include_directories(pathjoin_lib INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS pathjoin_lib EXPORT pathjoin-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/pathjoin)
install(EXPORT pathjoin-targets NAMESPACE pathjoin:: DESTINATION ${package_dir})
include(CMakePackageConfigHelpers)
configure_package_config_file(cmake/pathjoin-config.cmake.in pathjoin-config.cmake
  INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(pathjoin-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pathjoin-config.cmake
  ${PROJECT_BINARY_DIR}/pathjoin-config-version.cmake DESTINATION ${package_dir})

# The pkg-config file. Its prefix is found from where the file lies
# (${pcfiledir}), so that it serves the tree wherever it is: installed,
# staged under a DESTDIR, installed with another --prefix, or moved, in
# every LIBDIR layout, multiarch's lib/<triplet> among them. A LIBDIR or
# INCLUDEDIR given as an absolute path is named as it is; a LIBDIR outside
# the prefix makes a tree that cannot move, so the prefix is then named.
set(pc_prefix ${CMAKE_INSTALL_PREFIX})
foreach(kind libdir includedir)
  string(TOUPPER "${kind}" name)
  set(dir ${CMAKE_INSTALL_${name}})
  cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${dir}" NORMALIZE under_prefix)
  if(under_prefix)
    file(RELATIVE_PATH dir ${CMAKE_INSTALL_PREFIX} ${dir})
  endif()
  if(IS_ABSOLUTE "${dir}")
    set(pc_${kind} ${dir})
  else()
    set(pc_${kind} "\${prefix}/${dir}")
    if(kind STREQUAL "libdir")
      file(RELATIVE_PATH up /${dir}/pkgconfig /)
      string(REGEX REPLACE "/$" "" up "${up}")
      set(pc_prefix "\${pcfiledir}/${up}")
    endif()
  endif()
endforeach()
configure_file(cmake/pathjoin.pc.in pathjoin.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pathjoin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${PROJECT_BINARY_DIR}/doc/resolve_path.3.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)

include(cmake/cpack.cmake)
