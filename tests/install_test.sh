#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what is there: the
# command runs; a C99 program builds and runs against the library, found
# through find_package and through pkg-config, and the same program as C++;
# a shared library has its SONAME, its links and one exported symbol.
# Usage: install_test.sh BUILD_DIR GENERATOR
set -euo pipefail
build=$1 generator=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cc=${CC:-cc} cxx=${CXX:-c++}

fail() { echo "install test: $*" >&2; exit 1; }
expect() {  # expect WANT COMMAND...: the command prints the line WANT
  local got
  got=$("${@:2}") || fail "$2 exited $?"
  [ "$got" = "$1" ] || fail "$2 printed '$got', want '$1'"
}

cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name pathjoin.pc)
libdir=$(dirname "$(dirname "$pc")")
for f in bin/pathjoin share/man/man1/pathjoin.1.gz include/pathjoin/resolve_path.h \
    share/doc/pathjoin/copyright share/doc/pathjoin/changelog.gz \
    share/doc/pathjoin/changelog.Debian.gz; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for f in cmake/pathjoin/pathjoin-config.cmake pkgconfig/pathjoin.pc; do
  [ -f "$libdir/$f" ] || fail "${libdir#"$prefix/"}/$f is not installed"
done
[ ! -e "$prefix/share/lintian" ] || fail "a plain install carries the packages' lintian overrides"

expect /usr/x "$prefix/bin/pathjoin" ../x /usr/lib

if [ -f "$libdir/libpathjoin.a" ]; then
  kind=static
  export LD_LIBRARY_PATH=
else
  kind=shared
  so=$(cd "$libdir" && echo libpathjoin.so.*.*.*)
  [ "$(readlink "$libdir/libpathjoin.so.1")" = "$so" ] || fail "libpathjoin.so.1 is not a link to $so"
  [ "$(readlink "$libdir/libpathjoin.so")" = libpathjoin.so.1 ] || fail "libpathjoin.so is not a link to libpathjoin.so.1"
  soname=$(readelf -d "$libdir/$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = libpathjoin.so.1 ] || fail "$so has SONAME '$soname'"
  exported=$(nm -D --defined-only "$libdir/$so" | awk '{ print $3 }')
  [ "$exported" = resolve_path ] || fail "$so exports: $exported"
  echo "$so: SONAME $soname, exports only resolve_path"
  export LD_LIBRARY_PATH=$libdir
fi
# The command never needs the shared library.
[[ $(readelf -l "$prefix/bin/pathjoin") != *INTERP* ]] || fail "bin/pathjoin is not statically linked"

cmake -S "$here/consumer" -B "$work/consumer" -G "$generator" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
expect /usr/include "$work/consumer/consumer"
echo "find_package(pathjoin), $kind: a C99 consumer built and ran"

export PKG_CONFIG_PATH=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs pathjoin)
static_flags=$(pkg-config --cflags --libs --static pathjoin)
# shellcheck disable=SC2086  # the flags are words
{
  "$cc" -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/c_consumer" "$here/consumer/main.c" $static_flags
  "$cxx" -std=c++17 -Wall -Wextra -pedantic -Werror -x c++ -o "$work/cxx_consumer" "$here/consumer/main.c" $flags
}
expect /usr/include "$work/c_consumer"
expect /usr/include "$work/cxx_consumer"
echo "pkg-config pathjoin, $kind ($static_flags): a C99 and a C++17 consumer built and ran"
