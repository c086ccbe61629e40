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
