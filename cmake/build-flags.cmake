# pathjoin_options: the warnings, sanitizers and coverage of every target,
# which none exports to its users. (Warnings become errors where the build
# asks, as CI does, with CMAKE_COMPILE_WARNING_AS_ERROR.)
add_library(pathjoin_options INTERFACE)
target_compile_features(pathjoin_options INTERFACE cxx_std_17)
target_compile_options(pathjoin_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(PATHJOIN_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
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
  # sources up by it): each folder mapped without a trailing slash, so
  # that DW_AT_comp_dir is mapped too; the build folder last, so that it
  # wins where it lies in the source folder.
  target_compile_options(pathjoin_options INTERFACE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()

# pathjoin_hardening: the one set of hardening flags of every artifact,
# unless PATHJOIN_HARDEN is off for a packager who brings flags of their
# own (which then reach every target, the musl command included): a canary
# in every function (main and the resolver hold no array, which is all
# that -strong would guard); stack clash protection; FORTIFY at the
# highest level that the C library has (none on musl); full RELRO,
# BIND_NOW and a stack that cannot run code.
add_library(pathjoin_hardening INTERFACE)
if(PATHJOIN_HARDEN)
  # FORTIFY needs the optimizer, and no sanitizer or coverage in its way:
  # CMake's optimizing build types, or general flags whose last -O
  # optimizes, as a packager's -O2 does with build type None.
  set(optimizing_flags OFF)
  if(" ${CMAKE_CXX_FLAGS}" MATCHES ".* -O([^ ]*)" AND NOT CMAKE_MATCH_1 STREQUAL "0")
    set(optimizing_flags ON)
  endif()
  set(fortified "$<AND:$<OR:$<CONFIG:Release,RelWithDebInfo,MinSizeRel>,$<BOOL:${optimizing_flags}>>,\
$<NOT:$<BOOL:${PATHJOIN_COVERAGE}>>,$<NOT:$<BOOL:${PATHJOIN_SANITIZE}>>>")
  include(CheckCXXSourceCompiles)
  set(fortify "")
  set(PATHJOIN_FORTIFY_LEVEL 0)
  set(CMAKE_REQUIRED_QUIET ON)
  foreach(level 3 2)
    set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level}")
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
  target_compile_options(pathjoin_hardening INTERFACE -fstack-protector-all -fstack-clash-protection ${fortify})
  target_link_options(pathjoin_hardening INTERFACE LINKER:-z,relro,-z,now,-z,noexecstack)
endif()
