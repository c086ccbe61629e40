# pathjoin_options: the warnings, sanitizers and coverage that every target
# of this project carries and that none exports to its users. (Warnings
# become errors where the build asks for it, as CI does, with CMake's own
# CMAKE_COMPILE_WARNING_AS_ERROR.)
add_library(pathjoin_options INTERFACE)
target_compile_features(pathjoin_options INTERFACE cxx_std_17)
target_compile_options(pathjoin_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(PATHJOIN_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # Their runtime is a package of its own (Debian: libclang-rt-NN-dev for
  # clang, which only recommends it).
  try_compile(sanitizers_link SOURCE_FROM_CONTENT sanitized.cpp "int main() { return 0; }\n"
    COMPILE_DEFINITIONS ${sanitize_flags} LINK_OPTIONS ${sanitize_flags} NO_CACHE)
  if(NOT sanitizers_link)
    message(FATAL_ERROR "PATHJOIN_SANITIZE is ON, but ${CMAKE_CXX_COMPILER} cannot link a program with "
      "-fsanitize=address,undefined: its sanitizers' runtime is missing (Debian: libclang-rt-dev for clang)")
  endif()
  target_compile_options(pathjoin_options INTERFACE ${sanitize_flags})
  target_link_options(pathjoin_options INTERFACE ${sanitize_flags})
endif()
if(PATHJOIN_FUZZ)
  target_compile_options(pathjoin_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(PATHJOIN_COVERAGE)
  target_compile_options(pathjoin_options INTERFACE --coverage -O0)
  target_link_options(pathjoin_options INTERFACE --coverage)
else()
  # No build path in the debug information (coverage's tools look the
  # sources up by it). Each folder is mapped without a trailing slash, so
  # that the folder itself, the compilation's DW_AT_comp_dir, is mapped as
  # well as the files in it; the build folder, given last, wins where it
  # lies in the source folder.
  target_compile_options(pathjoin_options INTERFACE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()

# pathjoin_hardening: the one set of hardening flags that every artifact
# carries, the command, the library and the bash builtin alike, unless
# PATHJOIN_HARDEN is off for a packager who brings flags of their own
# (which then reach every target, the musl command included):
#   - a canary in every function (-fstack-protector-all: main and the
#     resolver hold no array, which is all that -strong would guard);
#   - stack clash protection;
#   - FORTIFY at the highest level that the C library has (none on musl);
#   - when linked, full RELRO, BIND_NOW and a stack that cannot run code.
add_library(pathjoin_hardening INTERFACE)
if(PATHJOIN_HARDEN)
  # FORTIFY needs the optimizer, and no sanitizer or coverage in its way:
  # it is for the configurations of CMake's optimizing build types, and
  # for any where the general flags optimize, as a packager's -O2 does
  # with build type None.
  set(optimizing_flags OFF)
  string(REGEX MATCHALL "(^| )-O[^ ]*" levels " ${CMAKE_CXX_FLAGS}")
  if(levels)
    list(GET levels -1 level)
    if(NOT level MATCHES "-O0$")
      set(optimizing_flags ON)
    endif()
  endif()
  set(fortified "$<AND:$<OR:$<CONFIG:Release,RelWithDebInfo,MinSizeRel>,$<BOOL:${optimizing_flags}>>,\
$<NOT:$<BOOL:${PATHJOIN_COVERAGE}>>,$<NOT:$<BOOL:${PATHJOIN_SANITIZE}>>>")
  include(CheckCXXSourceCompiles)
  set(fortify "")
  set(PATHJOIN_FORTIFY_LEVEL 0)
  foreach(level 3 2)
    set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level}")
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("#include <string.h>
#if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < ${level}
#error no FORTIFY at level ${level}
#endif
int main() { return 0; }" PATHJOIN_HAVE_FORTIFY_${level})
    unset(CMAKE_REQUIRED_FLAGS)
    if(PATHJOIN_HAVE_FORTIFY_${level})
      set(fortify "$<${fortified}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${level}>")
      set(PATHJOIN_FORTIFY_LEVEL ${level})
      break()
    endif()
  endforeach()
  # The level that the build's files carry, in the configuration at hand,
  # for the tests.
  set(PATHJOIN_FORTIFIED "$<IF:${fortified},${PATHJOIN_FORTIFY_LEVEL},0>")
  target_compile_options(pathjoin_hardening INTERFACE -fstack-protector-all -fstack-clash-protection ${fortify})
  target_link_options(pathjoin_hardening INTERFACE LINKER:-z,relro,-z,now,-z,noexecstack)
endif()
