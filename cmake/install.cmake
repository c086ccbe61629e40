# The install, for a build of this project of its own or a parent that
# asks for it (PATHJOIN_INSTALL): the command, the bash builtin and the
# shell file that loads it, the manual pages, the licence and the
# changelog, the library with its header, a CMake package
# (pathjoin::pathjoin) and a pkg-config file. Folders get the same mode
# whatever the umask of whoever installs; files are plain, as they are:
# compressing them, and naming the licence as a distribution does, are
# the distribution's jobs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS pathjoin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/doc/pathjoin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/doc/resolve_path.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The builtin goes where bash.pc puts loadables, relative to the prefix,
# whatever LIBDIR is; and executable, as bash's own are: bash's search
# prefers an executable file, and its default path ends in the current
# folder, so a module installed 0644 (Debian's CMake installs shared
# objects so) would lose to any executable file named pathjoin in the
# folder where bash runs.
if(PATHJOIN_HAVE_BASH_BUILTIN)
  install(TARGETS pathjoin_bash_builtin LIBRARY DESTINATION ${PATHJOIN_BASH_BUILTIN_INSTALL_DIR} PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

# The library. The header is a file set, and also an include folder of the
# exported target, for CMake before 3.23, which reads no file sets.
target_include_directories(pathjoin_lib INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS pathjoin_lib EXPORT pathjoin-targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/pathjoin)
install(EXPORT pathjoin-targets NAMESPACE pathjoin:: DESTINATION ${package_dir})
include(CMakePackageConfigHelpers)
configure_package_config_file(cmake/pathjoin-config.cmake.in pathjoin-config.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(pathjoin-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pathjoin-config.cmake ${PROJECT_BINARY_DIR}/pathjoin-config-version.cmake
  DESTINATION ${package_dir})

# The pkg-config file, as autotools and meson write one: the prefix as
# configured, each folder under it as ${prefix}/DIR, and one given as an
# absolute path as it is. pkg-config then knows the system's own folders
# for what they are, and names none of them on a link line. A tree staged
# under a DESTDIR is read with PKG_CONFIG_SYSROOT_DIR; one moved elsewhere
# with a LIBDIR of one level, with --define-prefix.
foreach(dir LIBDIR INCLUDEDIR)
  set(pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(pc_${dir} "${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(cmake/pathjoin.pc.in pathjoin.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pathjoin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The shell file names the builtin by the prefix of the install itself
# (cmake --install --prefix), so it is written as the install runs, to a
# path in the build folder of its destination's own, so that installs of
# this build to two places at once each install their own.
set(shell_builtin "")
if(PATHJOIN_HAVE_BASH_BUILTIN)
  set(shell_builtin "\${CMAKE_INSTALL_PREFIX}/${PATHJOIN_BASH_BUILTIN_INSTALL_DIR}/pathjoin")
endif()
set(shell_dir ${CMAKE_INSTALL_DATADIR}/pathjoin)
if(NOT IS_ABSOLUTE "${shell_dir}")
  set(shell_dir "\${CMAKE_INSTALL_PREFIX}/${shell_dir}")
endif()
install(CODE "
  set(PATHJOIN_BASH_BUILTIN_PATH \"${shell_builtin}\")
  string(SHA1 destination \"\$ENV{DESTDIR}${shell_dir}\")
  set(shell_file \"${PROJECT_BINARY_DIR}/shell/\${destination}/pathjoin.bash\")
  configure_file(\"${PROJECT_SOURCE_DIR}/src/pathjoin.bash.in\" \"\${shell_file}\" @ONLY)
  file(INSTALL DESTINATION \"${shell_dir}\" TYPE FILE FILES \"\${shell_file}\")")
