# pathjoin_options: the warnings, sanitizers and coverage that every target
# of this project carries and that none exports to its users.
add_library(pathjoin_options INTERFACE)
target_compile_features(pathjoin_options INTERFACE cxx_std_17)
target_compile_options(pathjoin_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow $<$<BOOL:${PATHJOIN_WERROR}>:-Werror>)
if(PATHJOIN_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(pathjoin_options INTERFACE ${sanitize_flags})
  target_link_options(pathjoin_options INTERFACE ${sanitize_flags})
endif()
if(PATHJOIN_FUZZ)
  target_compile_options(pathjoin_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(PATHJOIN_COVERAGE)
  target_compile_options(pathjoin_options INTERFACE --coverage -O0)
  target_link_options(pathjoin_options INTERFACE --coverage)
endif()

# Hardening, unless PATHJOIN_HARDEN is off for a packager who brings flags
# of their own (which then reach every target, the musl command included):
#   pathjoin_hardening   for the library, its objects and the bash builtin:
#                        a canary in every function with an array, stack
#                        clash protection, FORTIFY at the highest level that
#                        the C library has, and for a shared object full
#                        RELRO, BIND_NOW and a stack that cannot run code;
#   PATHJOIN_COMMAND_HARDENING_COMPILE, _LINK
#                        for the command: the same, with a canary in every
#                        function, main among them (it holds no array).
# Every target keeps its debug information free of build paths (but for
# coverage, whose tools look the sources up by them).
add_library(pathjoin_hardening INTERFACE)
set(PATHJOIN_COMMAND_HARDENING_COMPILE "")
set(PATHJOIN_COMMAND_HARDENING_LINK "")
if(NOT PATHJOIN_COVERAGE)
  target_compile_options(pathjoin_options INTERFACE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=./ -ffile-prefix-map=${PROJECT_BINARY_DIR}/=./)
endif()
if(PATHJOIN_HARDEN)
  include(CheckCXXSourceCompiles)
  set(compile_hardening -fstack-clash-protection)
  # FORTIFY, at the highest level the C library has (none on musl). It
  # needs the optimizer, and no sanitizer in its way.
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
      set(optimized "$<AND:$<CONFIG:Release,RelWithDebInfo,MinSizeRel>,$<NOT:$<BOOL:${PATHJOIN_COVERAGE}>>,$<NOT:$<BOOL:${PATHJOIN_SANITIZE}>>>")
      list(APPEND compile_hardening "$<${optimized}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${level}>")
      break()
    endif()
  endforeach()
  set(link_hardening LINKER:-z,relro,-z,now,-z,noexecstack)
  target_compile_options(pathjoin_hardening INTERFACE -fstack-protector-strong ${compile_hardening})
  target_link_options(pathjoin_hardening INTERFACE
    "$<$<IN_LIST:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY;MODULE_LIBRARY>:${link_hardening}>")
  set(PATHJOIN_COMMAND_HARDENING_COMPILE -fstack-protector-all ${compile_hardening})
  set(PATHJOIN_COMMAND_HARDENING_LINK ${link_hardening})
endif()
