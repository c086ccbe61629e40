# Run by cpack once it has installed the files of a package into its
# stage, before it makes the package (CPACK_PRE_BUILD_SCRIPTS), in the
# scope in which the DEB generator then reads its settings:
#   - every folder of the stage gets mode 0755, whatever the umask of the
#     builder, which cpack's own folders (usr, say) would take;
#   - the .deb's Depends is what dpkg-shlibdeps finds for the dynamically
#     linked ELF files in the stage, the very files that it will hold: the
#     C library at the version of the newest symbols that they need. CPack
#     can run dpkg-shlibdeps itself, but then also gives the package
#     maintainer scripts that call ldconfig for the builtin, a module under
#     usr/lib that bash loads by path and ldconfig leaves alone; there is
#     no switch for the one without the other.
file(CHMOD_RECURSE ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
set(dynamic "")
foreach(file IN LISTS files)
  if(IS_SYMLINK ${file})
    continue()
  endif()
  execute_process(COMMAND ${CPACK_PATHJOIN_READELF} -d ${file}
    OUTPUT_VARIABLE section RESULT_VARIABLE not_elf ERROR_QUIET)
  if(NOT not_elf AND section MATCHES "\\(NEEDED\\)")
    list(APPEND dynamic ${file})
  endif()
endforeach()
if(NOT dynamic)
  return()
endif()

find_program(PATHJOIN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT PATHJOIN_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "The .deb's Depends is found by dpkg-shlibdeps, which is missing (Debian: dpkg-dev)")
endif()
# dpkg-shlibdeps wants the control file of a source package to read.
set(dir ${CPACK_TEMPORARY_DIRECTORY}/../pathjoin-shlibdeps)
file(REMOVE_RECURSE ${dir})
file(WRITE ${dir}/debian/control "Source: pathjoin\n\nPackage: pathjoin\nArchitecture: any\n")
list(TRANSFORM dynamic PREPEND -e)
# (It warns that the files are not under debian/, which is where
# debhelper would have put them: only its errors are shown.)
execute_process(COMMAND ${PATHJOIN_DPKG_SHLIBDEPS} -O ${dynamic} WORKING_DIRECTORY ${dir}
  OUTPUT_VARIABLE substvars ERROR_VARIABLE errors RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE ${dir})
if(failed OR NOT substvars MATCHES "^shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps found no Depends for ${dynamic}: ${errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
