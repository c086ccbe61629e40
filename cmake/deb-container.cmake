# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS).
# The .deb is an ar container whose members cpack writes with modes from
# the builder's umask; this writes the container again, its members in the
# same order, in ar's deterministic mode (mode 644, owner 0, time 0), so
# that the .deb is the same bit for bit whoever builds it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(dir ${CPACK_TEMPORARY_DIRECTORY}/deb-container)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${CPACK_PATHJOIN_AR} t ${package}
    OUTPUT_VARIABLE members OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" members "${members}")
  execute_process(COMMAND ${CPACK_PATHJOIN_AR} x ${package} WORKING_DIRECTORY ${dir}
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${package})
  execute_process(COMMAND ${CPACK_PATHJOIN_AR} rcD ${package} ${members} WORKING_DIRECTORY ${dir}
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${dir})
endforeach()
