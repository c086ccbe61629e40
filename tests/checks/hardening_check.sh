#!/usr/bin/env bash
# devscripts' hardening-check on each ELF file given, with only the checks
# switched off that cannot apply to it:
#   --nocfprotection      the toolchain's own start files and C library
#                         carry no x86 CET marking, so the linker can mark
#                         no file;
#   --nobranchprotection  branch protection (BTI, PAC) is AArch64's, and
#                         hardening-check asks for it on every architecture
#                         from devscripts 2.25.2 on; switched off for the
#                         files of any other, where that version has it,
#                         and for a static program on musl on AArch64:
#                         Debian's musl carries no BTI or PAC note in
#                         libc.a or its crt files, so the linker can mark
#                         no program that links them (forcing the note
#                         would mark code that has no landing pads);
#   --nostackprotector    for a static executable (one that needs no
#                         library), which has no dynamic symbols in which
#                         hardening-check could see the canary
#                         (hardening_test.sh sees it in main);
#   --nofortify           in a build without FORTIFY, which the build gives
#                         where it optimizes.
# Without hardening-check it exits 77, which ctest takes for a skip.
# Usage: hardening_check.sh FORTIFY_LEVEL FILE...
#   FORTIFY_LEVEL is the level that the build gave its files, 0 for none.
set -euo pipefail
fortify_level=$1
shift
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
if ! command -v hardening-check >/dev/null; then
  echo "hardening-check is missing (Debian: devscripts)"
  exit 77
fi
has_branch_protection=OFF
[[ $(hardening-check --help 2>&1) != *--nobranchprotection* ]] || has_branch_protection=ON

status=0
for file; do
  switches=(--nocfprotection)
  machine=$(readelf -h "$file" | sed -n 's/^ *Machine: *//p')
  if [ $has_branch_protection = ON ] && { [ "$machine" != AArch64 ] || [[ $(elf_kind "$file") == static*musl ]]; }; then
    switches+=(--nobranchprotection)
  fi
  [[ $(readelf -d "$file") == *'(NEEDED)'* ]] || switches+=(--nostackprotector)
  [ "$fortify_level" != 0 ] || switches+=(--nofortify)
  if hardening-check "${switches[@]}" "$file" >/dev/null; then
    echo "hardening-check ${switches[*]}: $file passes"
  else
    hardening-check "${switches[@]}" "$file" || true
    echo "hardening-check ${switches[*]} fails $file" >&2
    status=1
  fi
done
exit $status
