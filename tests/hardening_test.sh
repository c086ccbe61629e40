#!/usr/bin/env bash
# Reads the hardening of what the build made from the ELF files themselves:
# the command, the bash builtin and the shared library, as far as the build
# has them. For each: its ELF type and interpreter (a static PIE is DYN
# without INTERP), a stack that cannot run code, RELRO, BIND_NOW, a
# build-id, and no library needed but the C library; a stack canary in the
# command's main and in the builtin's own function (the build's files keep
# their symbols). (hardening_check.sh runs devscripts' hardening-check on
# them.)
# Where the build optimizes and FORTIFY is at level 3, each file that the
# dynamic loader links (the builtin, the shared library, a dynamic
# command) calls __memcpy_chk for the resolver's copy into its heap block,
# whose size only level 3 knows: hardening-check alone would pass on a
# file that calls no protectable function at all.
# Usage: hardening_test.sh CONFIG CXX_FLAGS FORTIFY_LEVEL COMMAND COMMAND_LINK [BUILTIN|-] [LIBRARY|-]
#   CXX_FLAGS is the build's CMAKE_CXX_FLAGS; FORTIFY_LEVEL is the highest
#   level that the C library has (0 for none); COMMAND_LINK is static-pie,
#   static or dynamic.
set -euo pipefail
config=$1 cxx_flags=$2 fortify_level=$3 command=$4 command_link=$5 builtin=${6:--} library=${7:--}
fail() { echo "hardening test: $*" >&2; exit 1; }

optimized=OFF
case $config in Release | RelWithDebInfo | MinSizeRel) optimized=ON ;; esac
last_level=$(grep -oE '(^| )-O[^ ]*' <<<"$cxx_flags" | tail -n 1 || true)
[ -z "$last_level" ] || [[ $last_level == *-O0 ]] || optimized=ON
fortified() {  # fortified FILE: FORTIFY guards its copy, where the build has level 3
  [ "$optimized" = ON ] && [ "$fortify_level" = 3 ] || return 0
  [[ $(nm -D --undefined-only "$1") == *__memcpy_chk* ]] || fail "$1 calls no __memcpy_chk: no FORTIFY"
  echo "$1: FORTIFY, level 3"
}

# check_elf FILE TYPE INTERP: the file has ELF type TYPE, an interpreter
# or not (yes or no), and the hardening that every file of ours carries.
check_elf() {
  local file=$1 want_type=$2 want_interp=$3 type stack segments
  type=$(readelf -h "$file" | awk '$1 == "Type:" { print $2 }')
  [ "$type" = "$want_type" ] || fail "$file is of type $type, not $want_type"
  segments=$(readelf -lW "$file")
  if [[ $segments == *'Requesting program interpreter'* ]]; then
    [ "$want_interp" = yes ] || fail "$file has an interpreter"
  else
    [ "$want_interp" = no ] || fail "$file has no interpreter"
  fi
  stack=$(awk '$1 == "GNU_STACK" { print $7 }' <<<"$segments")
  [ "$stack" = RW ] || fail "$file has a stack of flags '$stack'"
  [[ $segments == *GNU_RELRO* ]] || fail "$file has no GNU_RELRO"
  [[ $(readelf -d "$file") =~ BIND_NOW|FLAGS_1.*NOW ]] || fail "$file does not bind now"
  [[ $(readelf -n "$file") == *'Build ID:'* ]] || fail "$file has no build-id"
  # No library but the C library: the C++ runtime and libm, which CMake
  # names on the link line, stay out with --as-needed, which clang does
  # not pass by default.
  needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -vx 'libc\.so\.6' || true)
  [ -z "$needed" ] || fail "$file needs more than the C library: $needed"
  echo "$file: $type, interpreter $want_interp, stack RW, RELRO, BIND_NOW, build-id, no library but libc"
}

case $command_link in
static-pie) check_elf "$command" DYN no ;;
static) check_elf "$command" EXEC no ;;
*) check_elf "$command" DYN yes ;;
esac
[[ $(objdump -d --disassemble=main "$command") == *__stack_chk_fail* ]] || fail "$command has no canary in main"
echo "$command: a stack canary in main"
[ "$command_link" != dynamic ] || fortified "$command"

# The builtin's canary, in its own function: hardening-check would pass on
# the resolver's alone.
if [ "$builtin" != - ]; then
  check_elf "$builtin" DYN no
  builtin_function=$(nm "$builtin" | awk '$2 ~ /^[tT]$/ && $3 ~ /pathjoin_builtinEP/ { print $3 }')
  [ -n "$builtin_function" ] || fail "$builtin has no symbol for its builtin's function"
  [[ $(objdump -d --disassemble="$builtin_function" "$builtin") == *__stack_chk_fail* ]] ||
    fail "$builtin has no canary in its builtin's function"
  echo "$builtin: a stack canary in the builtin's function"
  fortified "$builtin"
fi
if [ "$library" != - ]; then
  check_elf "$library" DYN no
  fortified "$library"
fi
