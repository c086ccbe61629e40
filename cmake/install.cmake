# Installation and packaging, for a build of this project of its own or a
# parent that asks for them (PATHJOIN_INSTALL): the command and the bash
# builtin, the manual page, the licence and changelogs, the library with its header, a CMake
# package (pathjoin::pathjoin) and a pkg-config file; then CPack's settings.
# Folders get the same mode whatever the umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS pathjoin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The bash builtin goes where bash looks for loadables, whatever LIBDIR is.
if(PATHJOIN_HAVE_BASH_BUILTIN)
  install(TARGETS pathjoin_bash_builtin LIBRARY DESTINATION lib/bash)
endif()
install(FILES ${PROJECT_BINARY_DIR}/doc/pathjoin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(TARGETS pathjoin_lib EXPORT pathjoin-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS pathjoin_lib LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_ONLY)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/pathjoin)
install(EXPORT pathjoin-targets NAMESPACE pathjoin:: DESTINATION ${package_dir})
include(CMakePackageConfigHelpers)
configure_package_config_file(cmake/pathjoin-config.cmake.in pathjoin-config.cmake
  INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(pathjoin-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pathjoin-config.cmake
  ${PROJECT_BINARY_DIR}/pathjoin-config-version.cmake DESTINATION ${package_dir})

# The pkg-config file. Installed under /usr, or with an absolute LIBDIR or
# INCLUDEDIR, it names plain paths, which pkg-config knows for the system's
# own and leaves out of the flags. Under any other prefix, chosen at
# install time, the prefix is found from where the file lies, so that the
# tree can be moved.
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(pc_prefix ${CMAKE_INSTALL_PREFIX})
  set(pc_libdir ${CMAKE_INSTALL_FULL_LIBDIR})
  set(pc_includedir ${CMAKE_INSTALL_FULL_INCLUDEDIR})
  configure_file(cmake/pathjoin.pc.in pathjoin.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pathjoin.pc DESTINATION ${pc_dir})
else()
  set(pc_prefix /usr)
  set(pc_libdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(pc_includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  configure_file(cmake/pathjoin.pc.in pc/usr/pathjoin.pc @ONLY)
  file(RELATIVE_PATH pc_prefix /prefix/${pc_dir} /prefix)
  string(REGEX REPLACE "/$" "" pc_prefix "\${pcfiledir}/${pc_prefix}")
  configure_file(cmake/pathjoin.pc.in pc/relocatable/pathjoin.pc @ONLY)
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(pc_variant usr)
    else()
      set(pc_variant relocatable)
    endif()
    file(INSTALL \"${PROJECT_BINARY_DIR}/pc/\${pc_variant}/pathjoin.pc\"
      DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${pc_dir}\")")
endif()

include(cmake/cpack.cmake)
