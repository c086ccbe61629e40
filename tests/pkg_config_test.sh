#!/usr/bin/env bash
# pathjoin.pc, as scratch builds of this tree write it and as pkg-config
# reads it:
#   - the file for each prefix, LIBDIR and INCLUDEDIR: the prefix as
#     configured, ${prefix}/DIR for a relative folder, an absolute one as
#     it is given;
#   - a build for /usr with the multiarch LIBDIR, staged under a DESTDIR:
#     read as the system's, it names no system folder, so that a user's own
#     -L comes first and wins (their libm over the C library's); read with
#     PKG_CONFIG_SYSROOT_DIR, it names the stage's folders;
#   - a build for a prefix of its own, installed there, and then moved,
#     where --define-prefix finds it;
# each time through a C99 and a C++17 consumer, linked and run, with the
# library static or shared as the build that runs this test has it.
# Without pkg-config it exits 77, which ctest takes for a skip.
# Usage: pkg_config_test.sh SOURCE_DIR GENERATOR [SHARED]   (SHARED: BUILD_SHARED_LIBS, ON or OFF)
set -euo pipefail
source=$1 generator=$2 shared=${3:-OFF}
[[ $generator != *Multi-Config* ]] || generator=Ninja
if ! command -v pkg-config >/dev/null; then
  echo "pkg-config is missing (Debian: pkgconf)"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc=${CC:-cc} cxx=${CXX:-c++}
fail() { echo "pkg-config test: $*" >&2; exit 1; }
[ "$shared" = ON ] || shared=OFF

configure() {  # configure DIR OPTIONS...: the library alone, on the system C library
  cmake -S "$source" -B "$1" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DPATHJOIN_TESTS=OFF -DPATHJOIN_LIBC=system \
    -DPATHJOIN_BASH_BUILTIN=OFF -DBUILD_SHARED_LIBS="$shared" "${@:2}" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "${*:2}: did not configure"; }
}
build() {  # build DIR
  cmake --build "$1" --config Release >"$work/log" 2>&1 || { cat "$work/log"; fail "$1 did not build"; }
}
consumers() {  # consumers LIBDIR [PKG-CONFIG OPTIONS...]: both consumers, built with the flags and run
  local flags
  # shellcheck disable=SC2086  # the flags are words
  flags=$(pkg-config "${@:2}" --cflags --libs pathjoin)
  "$cc" -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/c_consumer" "$here/consumer/main.c" $flags ||
    fail "the C99 consumer did not build with '$flags'"
  "$cxx" -std=c++17 -Wall -Wextra -pedantic -Werror -x c++ -o "$work/cxx_consumer" "$here/consumer/main.c" $flags ||
    fail "the C++17 consumer did not build with '$flags'"
  for consumer in c_consumer cxx_consumer; do
    got=$(LD_LIBRARY_PATH=$1 "$work/$consumer") || fail "$consumer exited $?"
    [ "$got" = /usr/include ] || fail "$consumer printed '$got'"
  done
  echo "  '$flags': a C99 and a C++17 consumer built and ran"
}

# The file that each prefix and folder give.
while read -r want options; do
  # shellcheck disable=SC2086  # the options are words
  configure "$work/pc" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include $options
  got=$(head -n 3 "$work/pc/pathjoin.pc" | tr '\n' ' ')
  [ "$got" = "${want//,/ } " ] || fail "$options: pathjoin.pc says '$got', want '${want//,/ }'"
  echo "pathjoin.pc for $options: $got"
done <<'EOT'
prefix=/usr,libdir=${prefix}/lib/x86_64-linux-gnu,includedir=${prefix}/include -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib/x86_64-linux-gnu
prefix=/opt/pj,libdir=${prefix}/lib64,includedir=${prefix}/include -DCMAKE_INSTALL_PREFIX=/opt/pj -DCMAKE_INSTALL_LIBDIR=lib64
prefix=/opt/pj,libdir=/opt/pj/lib64,includedir=${prefix}/include -DCMAKE_INSTALL_PREFIX=/opt/pj -DCMAKE_INSTALL_LIBDIR=/opt/pj/lib64
prefix=/opt/pj,libdir=/srv/lib64,includedir=/srv/include -DCMAKE_INSTALL_PREFIX=/opt/pj -DCMAKE_INSTALL_LIBDIR=/srv/lib64 -DCMAKE_INSTALL_INCLUDEDIR=/srv/include
EOT

# A build for /usr, staged.
stage=$work/stage
libdir=lib/$(uname -m)-linux-gnu
configure "$work/usr" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR="$libdir"
build "$work/usr"
DESTDIR=$stage cmake --install "$work/usr" --config Release >/dev/null
pc_dir=$stage/usr/$libdir/pkgconfig
# As the system's: no system folder, so the user's own -L folder, named
# after the flags, is searched first, and their libm wins over the C
# library's in the system folder. (The stage's folders stand in for the
# system's, which this test does not write to.)
flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs pathjoin | sed 's/^ *//; s/ *$//')
[ "$flags" = -lpathjoin ] || fail "for a /usr build pkg-config gives '$flags', not -lpathjoin alone"
mkdir "$work/mylib"
echo 'int user_function(void) { return 42; }' >"$work/mylib/m.c"
"$cc" -shared -fPIC -o "$work/mylib/libm.so" "$work/mylib/m.c"
printf '#include <pathjoin/resolve_path.h>\n#include <stdlib.h>\nint user_function(void);\n%s\n' \
  'int main(void) { char *p = resolve_path("/a", NULL); free(p); return user_function() == 42 ? 0 : 1; }' >"$work/app.c"
# shellcheck disable=SC2086  # the flags are words
"$cc" -o "$work/app" -I"$stage/usr/include" "$work/app.c" $flags -L"$work/mylib" -L"$stage/usr/$libdir" -lm ||
  fail "the user's libm in -L$work/mylib did not win"
LD_LIBRARY_PATH=$work/mylib:$stage/usr/$libdir "$work/app" || fail "the user's app did not run"
echo "a /usr build: pkg-config gives '$flags', and the user's own -L folder wins"
echo "staged, with PKG_CONFIG_SYSROOT_DIR:"
PKG_CONFIG_SYSROOT_DIR=$stage PKG_CONFIG_LIBDIR=$pc_dir consumers "$stage/usr/$libdir"

# A prefix of its own, installed there, then moved.
prefix=$work/prefix
configure "$work/own" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib
build "$work/own"
cmake --install "$work/own" --config Release >/dev/null
echo "installed in its prefix:"
PKG_CONFIG_PATH=$prefix/lib/pkgconfig consumers "$prefix/lib"
mv "$prefix" "$work/moved"
echo "moved, with --define-prefix:"
PKG_CONFIG_PATH=$work/moved/lib/pkgconfig consumers "$work/moved/lib" --define-prefix
