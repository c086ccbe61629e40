#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds and runs a small
# consumer of the library twice, found through find_package and through
# pkg-config, and runs the installed command.
# Usage: install_test.sh BUILD_DIR CXX_COMPILER GENERATOR
set -euo pipefail
build=$1 cxx=$2 generator=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "install test: $*" >&2; exit 1; }
expect() {  # expect WANT COMMAND...: the command prints the line WANT
  local got
  got=$("${@:2}") || fail "$2 exited $?"
  [ "$got" = "$1" ] || fail "$2 printed '$got', want '$1'"
}

cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name pathjoin.pc)
libdir=$(dirname "$(dirname "$pc")")
for f in bin/pathjoin share/man/man1/pathjoin.1 include/pathjoin/resolve_path.h; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for f in libpathjoin.a cmake/pathjoin/pathjoin-config.cmake pkgconfig/pathjoin.pc; do
  [ -f "$libdir/$f" ] || fail "${libdir#"$prefix/"}/$f is not installed"
done

expect /usr/x "$prefix/bin/pathjoin" ../x /usr/lib

cmake -S "$here/consumer" -B "$work/consumer" -G "$generator" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
expect /usr/include "$work/consumer/consumer"
echo "find_package(pathjoin): consumer built and ran"

flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs pathjoin)
# shellcheck disable=SC2086  # the flags are words
"$cxx" -std=c++17 -o "$work/pc_consumer" "$here/consumer/main.cpp" $flags
expect /usr/include "$work/pc_consumer"
echo "pkg-config pathjoin ($flags): consumer built and ran"
