#!/usr/bin/env bash
# Builds the parent project in tests/subproject, which adds this tree with
# add_subdirectory, and checks that it gets the library and nothing else:
# its C program runs; its install holds its own program alone; its CPack
# package keeps its own name; it cannot include the resolver's private
# header.
# Usage: subproject_test.sh SOURCE_DIR GENERATOR
set -euo pipefail
source=$1 generator=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "subproject test: $*" >&2; exit 1; }

cmake -S "$source/tests/subproject" -B "$work/build" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
  -DPATHJOIN_SOURCE_DIR="$source" >"$work/log" || { cat "$work/log"; fail "the parent did not configure"; }
cmake --build "$work/build" --config Release >>"$work/log" || { cat "$work/log"; fail "the parent did not build"; }
got=$("$(find "$work/build" -name parent_app -type f)")
[ "$got" = /usr/include ] || fail "the parent's program printed '$got'"

cmake --install "$work/build" --config Release --prefix "$work/prefix" >/dev/null
installed=$(cd "$work/prefix" && find . -type f)
[ "$installed" = ./bin/parent_app ] || fail "the parent's install holds: $installed"
name=$(sed -n 's/^set(CPACK_PACKAGE_NAME "\(.*\)")$/\1/p' "$work/build/CPackConfig.cmake")
[ "$name" = parent ] || fail "the parent's CPack package is named '$name'"
built=$(cd "$work/build" && find . -name 'pathjoin' -type f)
[ -z "$built" ] || fail "the parent's build made: $built"
if cmake --build "$work/build" --config Release --target parent_peeks >"$work/peek" 2>&1; then
  fail "the parent could include block_scan.h"
fi
grep -q 'block_scan.h' "$work/peek" || { cat "$work/peek"; fail "parent_peeks failed for another reason"; }
echo "add_subdirectory: the parent's C program ran; it installs and packages its own alone; block_scan.h is out of its reach"
