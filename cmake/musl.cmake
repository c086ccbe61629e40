# musl for the command. Finds musl's headers, crt files and libc.a for the
# target, and makes pathjoin_musl: the flags that compile and link a target
# against them with the configured compiler, as musl's gcc wrapper does,
# statically: a static PIE wherever the crt files allow, whatever
# PATHJOIN_HARDEN says, as the toolchain makes every program a PIE; else a
# plain static executable. musl serves the static command alone; with
# PATHJOIN_STATIC off the command is linked dynamically with the system's
# C library. Sets PATHJOIN_MUSL_LINK to static-pie, static or OFF.
set(PATHJOIN_MUSL_LINK OFF)
if(NOT PATHJOIN_LIBC MATCHES "^(auto|musl|system)$")
  message(FATAL_ERROR "PATHJOIN_LIBC is '${PATHJOIN_LIBC}': it must be auto, musl or system")
endif()
set(instrumented OFF)
if(PATHJOIN_SANITIZE OR PATHJOIN_COVERAGE OR PATHJOIN_FUZZ)
  set(instrumented ON)
endif()
if(PATHJOIN_LIBC STREQUAL "system")
  message(STATUS "pathjoin: the command is linked with the system C library, as PATHJOIN_LIBC says")
  return()
elseif(PATHJOIN_LIBC STREQUAL "auto" AND (instrumented OR NOT PATHJOIN_STATIC))
  message(STATUS "pathjoin: the command is linked with the system C library: musl serves the static, "
    "uninstrumented command alone")
  return()
endif()
if(PATHJOIN_LIBC STREQUAL "musl" AND instrumented)
  message(FATAL_ERROR "PATHJOIN_LIBC is musl, but the sanitizers, coverage and fuzzing need the system C library")
endif()
if(PATHJOIN_LIBC STREQUAL "musl" AND NOT PATHJOIN_STATIC)
  message(FATAL_ERROR "PATHJOIN_LIBC is musl, but PATHJOIN_STATIC is OFF: musl serves the static command alone")
endif()

# Where musl lies: Debian's musl-dev and most distributions' in
# <prefix>/{include,lib}/<arch>-linux-musl, musl's own install in
# <prefix>/musl. In a cross build the search is rooted in its sysroot.
set(musl_triple ${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
find_path(PATHJOIN_MUSL_INCLUDE_DIR bits/alltypes.h PATHS ${CMAKE_SYSTEM_PREFIX_PATH}
  PATH_SUFFIXES include/${musl_triple} musl/include NO_DEFAULT_PATH DOC "musl's headers")
find_path(PATHJOIN_MUSL_LIB_DIR NAMES libc.a crt1.o PATHS ${CMAKE_SYSTEM_PREFIX_PATH}
  PATH_SUFFIXES lib/${musl_triple} musl/lib NO_DEFAULT_PATH DOC "musl's crt files and libc.a")
set(why "")
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  set(why "${CMAKE_CXX_COMPILER_ID} is neither GCC nor Clang")
elseif(NOT PATHJOIN_MUSL_INCLUDE_DIR OR NOT PATHJOIN_MUSL_LIB_DIR)
  set(why "musl was not found (Debian: musl-dev; or set PATHJOIN_MUSL_INCLUDE_DIR and PATHJOIN_MUSL_LIB_DIR)")
endif()

# The compiler's own headers (the vector intrinsics, stddef.h), its crt
# objects, and its support library.
function(compiler_file var)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${ARGN}
    OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT IS_ABSOLUTE "${out}" OR NOT EXISTS "${out}")
    set(out "")
  endif()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()
if(NOT why)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    compiler_file(resource_dir -print-resource-dir)
    set(compiler_include ${resource_dir}/include)
  else()
    compiler_file(compiler_include -print-file-name=include)
  endif()
  compiler_file(libgcc -print-libgcc-file-name)
  if(NOT compiler_include OR NOT libgcc)
    set(why "${CMAKE_CXX_COMPILER} does not name its own headers and libgcc")
  endif()
endif()

# Each way of linking, from the best the options allow: the crt objects
# before the program's own, libc and libgcc after, then the closing crt
# objects.
set(modes static-pie static)
set(musl ${PATHJOIN_MUSL_LIB_DIR})
# musl's headers in place of the system's, then the compiler's own.
set(compile_flags "-nostdinc -isystem ${PATHJOIN_MUSL_INCLUDE_DIR} -isystem ${compiler_include}")
# The configurations that the command is built in: the one of a
# single-configuration build (its build type, which may be none), or each
# of a multi-configuration generator's.
if(CMAKE_CONFIGURATION_TYPES)
  set(configs ${CMAKE_CONFIGURATION_TYPES})
else()
  set(configs "${CMAKE_BUILD_TYPE}")
endif()
foreach(mode IN LISTS modes)
  if(why)
    break()
  endif()
  if(mode STREQUAL "static-pie")
    set(crt rcrt1.o crtbeginS.o crtendS.o)
  else()
    set(crt crt1.o crtbeginT.o crtend.o)
  endif()
  list(GET crt 0 start)
  list(GET crt 1 begin_name)
  list(GET crt 2 end_name)
  compiler_file(begin -print-file-name=${begin_name})
  compiler_file(end -print-file-name=${end_name})
  if(NOT EXISTS ${musl}/${start} OR NOT begin OR NOT end)
    continue()
  endif()
  set(before -${mode} -nostdlib -nostartfiles ${musl}/${start} ${musl}/crti.o ${begin})
  set(after -Wl,--start-group ${musl}/libc.a ${libgcc} -Wl,--end-group ${end} ${musl}/crtn.o)
  set(check_flags "${compile_flags}")
  if(mode STREQUAL "static-pie")
    string(APPEND check_flags " -fPIE")
  endif()

  # The same compiler and flags must link a program that way, as the
  # command will be linked: with the build's general flags, and those of
  # each configuration that the build makes (try_compile passes on the
  # general ones and the compile flags of the configuration it builds in,
  # but not that configuration's link flags, which are given here; and a
  # multi-configuration check project has only the configurations that it
  # is told of). No result is cached, so each configure checks again with
  # what it has.
  set(links ON)
  foreach(config IN LISTS configs)
    string(TOUPPER "${config}" config_upper)
    separate_arguments(config_link_flags UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS_${config_upper}}")
    set(CMAKE_TRY_COMPILE_CONFIGURATION ${config})
    try_compile(config_links SOURCE_FROM_CONTENT musl_link.cpp
      "#include <stdio.h>\nint main() { return puts(\"\") < 0; }\n"
      CMAKE_FLAGS "-DCOMPILE_DEFINITIONS:STRING=${check_flags}" "-DCMAKE_CONFIGURATION_TYPES=${config}"
      LINK_OPTIONS ${before} ${config_link_flags} LINK_LIBRARIES ${after} NO_CACHE)
    unset(CMAKE_TRY_COMPILE_CONFIGURATION)
    if(NOT config_links)
      set(links OFF)
      break()
    endif()
  endforeach()
  if(links)
    set(PATHJOIN_MUSL_LINK ${mode})
    break()
  endif()
endforeach()
if(NOT why AND NOT PATHJOIN_MUSL_LINK)
  set(why "${CMAKE_CXX_COMPILER} could not link a program with musl in ${musl}")
endif()

if(why)
  if(PATHJOIN_LIBC STREQUAL "musl")
    message(FATAL_ERROR "PATHJOIN_LIBC is musl, but ${why}")
  endif()
  message(STATUS "pathjoin: the command is linked with the system C library, which makes every run slower: ${why}")
  return()
endif()
if(NOT PATHJOIN_MUSL_LINK STREQUAL "static-pie")
  message(STATUS "pathjoin: musl in ${musl} cannot link a static PIE here, so the command is a plain static executable")
endif()
message(STATUS "pathjoin: the command is linked with musl (${PATHJOIN_MUSL_LINK}, ${musl})")

add_library(pathjoin_musl INTERFACE)
target_compile_options(pathjoin_musl INTERFACE "SHELL:${compile_flags}")
target_link_options(pathjoin_musl INTERFACE ${before})
target_link_libraries(pathjoin_musl INTERFACE ${after})
