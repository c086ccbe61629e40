#!/usr/bin/env bash
# Reads the hardening of what the build made from the ELF files themselves:
# the command, the bash builtin and the shared library, as far as the build
# has them. For each: how it is linked (elf_kind), a stack that cannot
# run code, RELRO, BIND_NOW, a build-id, and no library needed but the C
# library; a stack canary in the command's main and in the builtin's own
# function (the build's files keep their symbols). (hardening_check.sh runs
# devscripts' hardening-check on them.)
# Where the build's files have FORTIFY at level 3, each file that the
# dynamic loader links (the builtin, the shared library, a dynamic
# command) calls __memcpy_chk for the resolver's copy into its heap block,
# whose size only level 3 knows: hardening-check alone would pass on a
# file that calls no protectable function at all.
# Usage: hardening_test.sh FORTIFY_LEVEL COMMAND_LINK COMMAND [SHARED_OBJECT...]
#   FORTIFY_LEVEL is the level that the files must carry (0 for none);
#   COMMAND_LINK is static-pie, static or dynamic;
#   the shared objects are the builtin (bash/pathjoin) and the library.
set -euo pipefail
fortify_level=$1 command_link=$2 command=$3
shift 3
test_name="hardening test"
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

fortified() {  # fortified FILE: FORTIFY guards its copy, where the build has level 3
  [ "$fortify_level" = 3 ] || return 0
  [[ $(nm -D --undefined-only "$1") == *__memcpy_chk* ]] || fail "$1 calls no __memcpy_chk: no FORTIFY"
  echo "$1: FORTIFY, level 3"
}

# check_elf FILE KIND: the file is linked as KIND says (elf_kind's first
# word: a shared object is DYN with no interpreter, as a static PIE), and
# has the hardening that every file of ours carries.
check_elf() {
  local file=$1 kind stack segments
  kind=$(elf_kind "$file")
  [ "${kind% *}" = "$2" ] || fail "$file is $kind, not $2"
  segments=$(readelf -lW "$file")
  stack=$(awk '$1 == "GNU_STACK" { print $7 }' <<<"$segments")
  [ "$stack" = RW ] || fail "$file has a stack of flags '$stack'"
  [[ $segments == *GNU_RELRO* ]] || fail "$file has no GNU_RELRO"
  [[ $(readelf -d "$file") =~ BIND_NOW|FLAGS_1.*NOW ]] || fail "$file does not bind now"
  [[ $(readelf -n "$file") == *'Build ID:'* ]] || fail "$file has no build-id"
  # No library but the C library and its dynamic loader (which holds the
  # stack guard on aarch64, armhf and riscv64): the C++ runtime and libm,
  # which CMake names on the link line, stay out with --as-needed, which
  # clang does not pass by default.
  needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
    grep -vxE 'libc\.so\.6|ld(64)?(-linux[-a-z0-9_]*)?\.so\.[0-9]+' || true)
  [ -z "$needed" ] || fail "$file needs more than the C library: $needed"
  echo "$file: $kind, stack RW, RELRO, BIND_NOW, build-id, no library but libc and its loader"
}

check_elf "$command" "$command_link"
[[ $(objdump -d --disassemble=main "$command") == *__stack_chk_fail* ]] || fail "$command has no canary in main"
echo "$command: a stack canary in main"
[ "$command_link" != dynamic ] || fortified "$command"

# The shared objects: the builtin, with its canary in its own function
# (hardening-check would pass on the resolver's alone), and the library.
for object in "$@"; do
  check_elf "$object" static-pie
  fortified "$object"
  builtin_function=$(nm "$object" | awk '$2 ~ /^[tT]$/ && $3 ~ /pathjoin_builtinEP/ { print $3 }')
  [ -n "$builtin_function" ] || [[ $object != */bash/pathjoin ]] || fail "$object has no symbol for its builtin's function"
  [ -n "$builtin_function" ] || continue
  [[ $(objdump -d --disassemble="$builtin_function" "$object") == *__stack_chk_fail* ]] ||
    fail "$object has no canary in its builtin's function"
  echo "$object: a stack canary in the builtin's function"
done
