# musl for the static, uninstrumented command: pathjoin_musl, the flags
# that compile and link it against musl's headers, crt files and libc.a
# with the configured compiler, as musl's gcc wrapper does: a static PIE
# wherever the crt files allow, whatever PATHJOIN_HARDEN says, as the
# toolchain makes every program a PIE; else a plain static executable.
# Sets PATHJOIN_MUSL_LINK to static-pie, static or OFF.
set(PATHJOIN_MUSL_LINK OFF)
if(NOT PATHJOIN_LIBC MATCHES "^(auto|musl|system)$")
  message(FATAL_ERROR "PATHJOIN_LIBC is '${PATHJOIN_LIBC}': it must be auto, musl or system")
endif()
set(why "")
if(PATHJOIN_SANITIZE OR PATHJOIN_COVERAGE OR PATHJOIN_FUZZ)
  set(why "the sanitizers, coverage and fuzzing need the system C library")
elseif(NOT PATHJOIN_STATIC)
  set(why "PATHJOIN_STATIC is OFF: musl serves the static command alone")
endif()
if(PATHJOIN_LIBC STREQUAL "system")
  message(STATUS "pathjoin: the command is linked with the system C library, as PATHJOIN_LIBC says")
  return()
elseif(why AND PATHJOIN_LIBC STREQUAL "musl")
  message(FATAL_ERROR "PATHJOIN_LIBC is musl, but ${why}")
elseif(why)
  message(STATUS "pathjoin: the command is linked with the system C library: musl serves the static, "
    "uninstrumented command alone")
  return()
endif()

# Where musl lies: Debian's in <prefix>/{include,lib}/ under the multiarch
# triple with musl for gnu (arm-linux-musleabihf), most others' under
# <processor>-linux-musl, musl's own install in <prefix>/musl/; in a cross
# build, under its sysroot.
string(REPLACE "-linux-gnu" "-linux-musl" debian "${CMAKE_LIBRARY_ARCHITECTURE}")
set(others ${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
find_path(PATHJOIN_MUSL_INCLUDE_DIR bits/alltypes.h PATHS ${CMAKE_SYSTEM_PREFIX_PATH}
  PATH_SUFFIXES include/${debian} include/${others} musl/include NO_DEFAULT_PATH DOC "musl's headers")
find_path(PATHJOIN_MUSL_LIB_DIR NAMES libc.a crt1.o PATHS ${CMAKE_SYSTEM_PREFIX_PATH}
  PATH_SUFFIXES lib/${debian} lib/${others} musl/lib NO_DEFAULT_PATH DOC "musl's crt files and libc.a")
set(musl ${PATHJOIN_MUSL_LIB_DIR})

# compiler_file(VAR ARGS...): a file that the compiler names, or "".
function(compiler_file var)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${ARGN}
    OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT IS_ABSOLUTE "${out}" OR NOT EXISTS "${out}")
    set(out "")
  endif()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  set(why "${CMAKE_CXX_COMPILER_ID} is neither GCC nor Clang")
elseif(NOT PATHJOIN_MUSL_INCLUDE_DIR OR NOT PATHJOIN_MUSL_LIB_DIR)
  set(why "musl was not found (Debian: musl-dev; or set PATHJOIN_MUSL_INCLUDE_DIR and PATHJOIN_MUSL_LIB_DIR)")
else()
  # The compiler's own headers (vector intrinsics, stddef.h) and libgcc.
  compiler_file(compiler_include -print-file-name=include)
  compiler_file(libgcc -print-libgcc-file-name)
  if(NOT compiler_include OR NOT libgcc)
    set(why "${CMAKE_CXX_COMPILER} does not name its own headers and libgcc")
  endif()
endif()
# musl's headers, then the compiler's own; no exceptions, as no C++
# runtime is linked (ARM's unwinding tables would name one).
set(compile_flags "-nostdinc -isystem ${PATHJOIN_MUSL_INCLUDE_DIR} -isystem ${compiler_include} -fno-exceptions")
# The configurations that the command is built in.
set(configs "${CMAKE_BUILD_TYPE}")
if(CMAKE_CONFIGURATION_TYPES)
  set(configs ${CMAKE_CONFIGURATION_TYPES})
endif()

# Each way of linking, from the best: the crt objects (start, begin, end)
# before the program's own, libc and libgcc after, then the closing ones.
foreach(mode_crt "static-pie;rcrt1.o;crtbeginS.o;crtendS.o" "static;crt1.o;crtbeginT.o;crtend.o")
  if(why)
    break()
  endif()
  list(POP_FRONT mode_crt mode start begin_name end_name)
  compiler_file(begin -print-file-name=${begin_name})
  compiler_file(end -print-file-name=${end_name})
  if(NOT EXISTS ${musl}/${start} OR NOT begin OR NOT end)
    continue()
  endif()
  set(before -${mode} -nostdlib -nostartfiles ${musl}/${start} ${musl}/crti.o ${begin})
  set(after -Wl,--start-group ${musl}/libc.a ${libgcc} -Wl,--end-group ${end} ${musl}/crtn.o)
  # The same compiler and flags must link a program so, in each
  # configuration that the build makes (try_compile passes on the general
  # flags and the configuration's compile flags, not its link flags; and a
  # multi-configuration check knows only the configurations it is told
  # of). Uncached: each configure checks again with what it has.
  # A static PIE has no dynamic loader, which GCC for ARM would name.
  set(check_flags "${compile_flags}")
  if(mode STREQUAL "static-pie")
    string(APPEND check_flags " -fPIE")
    list(APPEND before -Wl,--no-dynamic-linker)
  endif()
  set(PATHJOIN_MUSL_LINK ${mode})
  foreach(config IN LISTS configs)
    string(TOUPPER "${config}" config_upper)
    separate_arguments(config_link_flags UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS_${config_upper}}")
    set(CMAKE_TRY_COMPILE_CONFIGURATION ${config})
    try_compile(links SOURCE_FROM_CONTENT musl_link.cpp "#include <stdio.h>\nint main() { return puts(\"\") < 0; }\n"
      CMAKE_FLAGS "-DCOMPILE_DEFINITIONS:STRING=${check_flags}" "-DCMAKE_CONFIGURATION_TYPES=${config}"
      LINK_OPTIONS ${before} ${config_link_flags} LINK_LIBRARIES ${after} NO_CACHE)
    if(NOT links)
      set(PATHJOIN_MUSL_LINK OFF)
      break()
    endif()
  endforeach()
  unset(CMAKE_TRY_COMPILE_CONFIGURATION)
  if(PATHJOIN_MUSL_LINK)
    break()
  endif()
endforeach()
if(NOT why AND NOT PATHJOIN_MUSL_LINK)
  set(why "${CMAKE_CXX_COMPILER} could not link a program with musl in ${musl}")
endif()

if(why AND PATHJOIN_LIBC STREQUAL "musl")
  message(FATAL_ERROR "PATHJOIN_LIBC is musl, but ${why}")
elseif(why)
  message(STATUS "pathjoin: the command is linked with the system C library, which makes every run slower: ${why}")
  return()
elseif(PATHJOIN_MUSL_LINK STREQUAL "static")
  message(STATUS "pathjoin: musl in ${musl} cannot link a static PIE here, so the command is a plain static executable")
endif()
message(STATUS "pathjoin: the command is linked with musl (${PATHJOIN_MUSL_LINK}, ${musl})")
add_library(pathjoin_musl INTERFACE)
target_compile_options(pathjoin_musl INTERFACE "SHELL:${compile_flags}")
target_link_options(pathjoin_musl INTERFACE ${before})
target_link_libraries(pathjoin_musl INTERFACE ${after})
