#!/usr/bin/env bash
# Checks an installed tree, wherever it lies: a prefix that a build was
# installed into, or /usr from the Debian packages. Nothing here builds or
# installs pathjoin; it only uses what is there:
#   - the command runs, from a folder of executable decoys;
#   - the builtin, where the tree has one, loads with enable -f and serves
#     both forms; the shell file loads it from any folder, before a decoy
#     in the current one, and where it cannot (no builtin, or enable made
#     to fail) defines the fallback function; both forms work either way,
#     and sourced twice it says nothing;
#   - a C program builds on the library through find_package and through
#     pkg-config (with the tree's own prefix, where it was installed
#     elsewhere than configured), and runs;
#   - the manual pages render through groff without a warning, where groff
#     is there.
# Usage: installed_test.sh PREFIX
#   CC, and CMAKE_GENERATOR as CMake reads it, are the consumer's.
set -euo pipefail
prefix=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "installed test: $*" >&2; exit 1; }
expect() {  # expect WANT COMMAND...: the command prints the line WANT
  local got
  got=$("${@:2}") || fail "$2 exited $?"
  [ "$got" = "$1" ] || fail "$2 printed '$got', want '$1'"
}
# in_decoys COMMAND...: run from a folder whose pathjoin is a decoy, with
# that folder first on PATH and the current folder as bash's loadables path.
mkdir "$work/decoys"
printf '#!/bin/sh\necho decoy\n' >"$work/decoys/pathjoin"
chmod 755 "$work/decoys/pathjoin"
in_decoys() { (cd "$work/decoys" && PATH=$work/decoys:/usr/bin:/bin BASH_LOADABLES_PATH=. "$@"); }

expect /usr/x in_decoys "$prefix/bin/pathjoin" ../x /usr/lib
echo "bin/pathjoin runs"

# The builtin is where bash.pc puts loadables, under the prefix.
pc=$(find "$prefix" -path '*/pkgconfig/pathjoin.pc' | head -n 1)
[ -n "$pc" ] || fail "no pkgconfig/pathjoin.pc under $prefix"
libdir=$(dirname "$(dirname "$pc")")
builtin=$(find "$prefix"/lib* -path '*/bash/pathjoin' -type f 2>/dev/null | head -n 1)
if [ -n "$builtin" ]; then
  expect /usr/x in_decoys bash --norc --noprofile -c \
    'enable -f "$1" pathjoin && pathjoin -v r ../x /usr/lib && [ "$(type -t pathjoin)" = builtin ] && echo "$r"' \
    bash "$builtin"
  echo "${builtin#"$prefix/"}: enable -f loads it"
fi

shell_file=$prefix/share/pathjoin/pathjoin.bash
for how in loaded fallback; do
  case $how in
  loaded) want=builtin seam="" ;;
  fallback) want=function seam='enable() { return 1; }' ;;
  esac
  [ -n "$builtin" ] || want=function
  got=$(in_decoys bash --norc --noprofile -c \
    "$seam"$'\nsource "$1" && source "$1" && unset -f enable && pathjoin -v d ../include /usr/lib && echo "$d $(type -t pathjoin)" && pathjoin a /b' \
    bash "$shell_file" 2>&1) || fail "the shell file failed ($how): $got"
  [ "$got" = "/usr/include $want"$'\n'"/b/a" ] || fail "the shell file ($how) gave '$got'"
  echo "share/pathjoin/pathjoin.bash: both forms work, as a $want ($how)"
done

# A consumer through find_package, and one through pkg-config.
cmake -S "$here/consumer" -B "$work/consumer" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/log" 2>&1 || { cat "$work/log"; fail "the consumer did not configure"; }
cmake --build "$work/consumer" --config Release >"$work/log" 2>&1 || { cat "$work/log"; fail "the consumer did not build"; }
LD_LIBRARY_PATH=$libdir expect /usr/include "$(find "$work/consumer" -name consumer -type f)"
echo "find_package(pathjoin): the consumer built and ran"
if command -v pkg-config >/dev/null; then
  # A tree installed elsewhere than the prefix it was configured for is
  # read with its prefix defined where it lies.
  moved=--define-variable=prefix=$prefix
  [ "$(sed -n 's/^prefix=//p' "$pc")" != "$prefix" ] || moved=
  flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config $moved --cflags --libs pathjoin)
  # shellcheck disable=SC2086 # the flags are words
  "${CC:-cc}" -std=c99 -o "$work/pc_consumer" "$here/consumer/main.c" $flags ||
    fail "the consumer did not build with pkg-config's flags: $flags"
  LD_LIBRARY_PATH=$libdir expect /usr/include "$work/pc_consumer"
  echo "pkg-config pathjoin: the consumer built and ran ($flags)"
fi

status=0
sh "$here/man_pages.sh" "$prefix"/share/man/man1/pathjoin.1* "$prefix"/share/man/man3/resolve_path.3* || status=$?
case $status in
0) echo "the manual pages render without a warning" ;;
77) echo "the manual pages are not rendered: groff is missing (Debian: groff-base)" ;;
*) fail "the manual pages do not render as they should" ;;
esac
