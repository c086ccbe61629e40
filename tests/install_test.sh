#!/usr/bin/env bash
# Installs the build into scratch prefixes and checks what is there, as the
# build was configured:
#   - every file in its place; the command runs, is static or dynamic, on
#     musl or glibc, keeps its symbols, and loses them to --strip;
#   - each file written once, nothing group-writable under umask 002;
#     eight installs at once each get the shell file of their own prefix;
#   - the installed builtin passes the builtin's tests (installed_test.sh
#     checks the installed shell file, as it checks any installed tree);
#   - a C and C++ project builds against the library through find_package,
#     also as CMake before 3.23 reads the package: its C program links as
#     C, its own shared library exports nothing of ours; a shared library
#     has its SONAME, its links and one export;
#   - a packager's layout staged under a DESTDIR (/usr, a multiarch LIBDIR,
#     an INCLUDEDIR of another name), found by find_package;
#   - find_package serves a request of the same major version alone;
#   - the README's uninstall recipe removes what the install wrote and no
#     folder, in a prefix with a space in its name, and in one that is a
#     folder named pathjoin.
# (pkg_config_test.sh tests the pkg-config file.)
# It installs by component, so that the build's install_manifest.txt, the
# record of a user's own install, stays as it was.
# Usage: install_test.sh BUILD_DIR GENERATOR CONFIG STATIC MUSL_LINK BUILTIN BASHDIR CLI_TEST
#   STATIC is ON or OFF; MUSL_LINK is how the command links musl, or OFF;
#   BUILTIN is whether the bash builtin is built, ON or OFF, and BASHDIR
#   its folder under the prefix; CLI_TEST is the end-to-end tests' program.
set -euo pipefail
build=$1 generator=$2 config=$3 static=$4 musl=$5 builtin=$6 bashdir=$7 cli_test=$8
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc=${CC:-cc} cxx=${CXX:-c++}

fail() { echo "install test: $*" >&2; exit 1; }
expect() {  # expect WANT COMMAND...: the command prints the line WANT
  local got
  got=$("${@:2}") || fail "$2 exited $?"
  [ "$got" = "$1" ] || fail "$2 printed '$got', want '$1'"
}
install_to() {  # install_to PREFIX [--strip]: under umask 002, each file written once
  (umask 002 && cmake --install "$build" --config "$config" --component Unspecified --prefix "$@") >"$work/log"
  ! grep -F Up-to-date "$work/log" || fail "a file is installed twice"
}
has_symbols() { [[ $(readelf -S "$1") == *.symtab* ]]; }

prefix=$work/prefix
manifest=$build/install_manifest.txt
before=$(cat "$manifest" 2>/dev/null || echo none)
install_to "$prefix"
[ "$(cat "$manifest" 2>/dev/null || echo none)" = "$before" ] || fail "install_manifest.txt changed"
pc=$(find "$prefix" -name pathjoin.pc)
libdir=$(dirname "$(dirname "$pc")")
for f in bin/pathjoin share/man/man1/pathjoin.1 share/man/man3/resolve_path.3 include/pathjoin/resolve_path.h \
    share/doc/pathjoin/LICENSE share/doc/pathjoin/CHANGELOG.md share/pathjoin/pathjoin.bash; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for f in cmake/pathjoin/pathjoin-config.cmake pkgconfig/pathjoin.pc; do
  [ -f "$libdir/$f" ] || fail "${libdir#"$prefix/"}/$f is not installed"
done
[ "$(find "$prefix/include" -type f)" = "$prefix/include/pathjoin/resolve_path.h" ] ||
  fail "more than the one header is installed"
writable=$(find "$prefix" -perm -g+w ! -type l)
[ -z "$writable" ] || fail "under umask 002, group-writable: $writable"

# The command, as configured.
command=$prefix/bin/pathjoin
expect /usr/x "$command" ../x /usr/lib
interp=$(readelf -l "$command" | grep -c 'Requesting program interpreter' || true)
if [ "$static" = ON ]; then
  [ "$interp" = 0 ] || fail "bin/pathjoin is not static, as PATHJOIN_STATIC asks"
else
  [ "$interp" = 1 ] || fail "bin/pathjoin is static, but PATHJOIN_STATIC is OFF"
fi
if [ "$musl" = OFF ]; then
  grep -qa GLIBC "$command" || [ "$static" = OFF ] || fail "bin/pathjoin is not on glibc"
else
  ! grep -qa GLIBC "$command" || fail "bin/pathjoin is linked with glibc, not musl"
fi
has_symbols "$command" || fail "a plain install stripped bin/pathjoin"
install_to "$work/stripped" --strip
has_symbols "$work/stripped/bin/pathjoin" && fail "--strip left bin/pathjoin's symbols"
expect /usr/x "$work/stripped/bin/pathjoin" ../x /usr/lib
echo "bin/pathjoin: static $static, musl $musl; symbols kept, and gone with --strip"

# Installs of this build to eight places at once: each succeeds, and each
# shell file names its own prefix's builtin.
pids=()
for i in 1 2 3 4 5 6 7 8; do
  cmake --install "$build" --config "$config" --component Unspecified --prefix "$work/at-once/$i" \
    >"$work/at-once-$i.log" 2>&1 & pids+=($!)
done
for i in 1 2 3 4 5 6 7 8; do
  wait "${pids[i - 1]}" || { cat "$work/at-once-$i.log"; fail "install $i of eight at once failed"; }
  [ "$builtin" = OFF ] || grep -qF "enable -f '$work/at-once/$i/$bashdir/pathjoin'" "$work/at-once/$i/share/pathjoin/pathjoin.bash" ||
    fail "of eight installs at once, the shell file of install $i names another's builtin"
done
echo "eight installs at once: each has the shell file of its own prefix"

# The bash builtin, where bash.pc puts loadables, whatever LIBDIR is.
if [ "$builtin" = ON ]; then
  loadable=$prefix/$bashdir/pathjoin
  expect /usr/x bash --norc --noprofile -c \
    'enable -f "$1" pathjoin && pathjoin -v r ../x /usr/lib && [ "$(type -t pathjoin)" = builtin ] && echo "$r"' \
    bash "$loadable"
  has_symbols "$work/stripped/$bashdir/pathjoin" && fail "--strip left $bashdir/pathjoin's symbols"
  exported=$(nm -D --defined-only "$loadable" | awk '{ print $3 }' | sort | tr '\n' ' ')
  [ "$exported" = "pathjoin_builtin_load pathjoin_struct " ] || fail "$bashdir/pathjoin exports: $exported"
  PATHJOIN_TEST_BUILTIN_DIR=$prefix/$bashdir "$cli_test" --gtest_filter='builtin.*:-*allocation*:*fallback*' \
    --gtest_brief=1 >"$work/builtin" 2>&1 || { cat "$work/builtin"; fail "the installed builtin fails its tests"; }
  echo "$bashdir/pathjoin: enable -f loads it from there and it passes the builtin's tests;"
  echo "  it exports its struct and load hook alone"
else
  [ ! -e "$prefix/lib/bash" ] || fail "lib/bash is installed, but the builtin is not built"
fi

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
  ! readelf -d "$libdir/$so" | grep -q 'NEEDED.*libstdc++' || fail "$so needs the C++ runtime"
  echo "$so: SONAME $soname, exports only resolve_path, needs no C++ runtime"
  export LD_LIBRARY_PATH=$libdir
fi

# find_package, from a C and C++ project; then as CMake before 3.23 would
# read the package, which skips its file sets.
cmake_consumers() {  # cmake_consumers NAME FIND_OPTION: build and run the consumer, also as CMake 3.22
  local version dir
  for version in "" 3.22.0; do
    dir=$work/$1$version
    cmake -S "$here/consumer" -B "$dir" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$cc" \
      -DCMAKE_CXX_COMPILER="$cxx" "$2" -DREAD_AS_CMAKE_VERSION="$version" >/dev/null
    cmake --build "$dir" --config Release >"$work/consumer.log" ||
      { cat "$work/consumer.log"; fail "the $1 did not build${version:+ as CMake $version}"; }
    expect /usr/include "$(find "$dir" -name consumer -type f)"
  done
}
cmake_consumers consumer -DCMAKE_PREFIX_PATH="$prefix"
plugin=$(find "$work/consumer" -name libconsumer_plugin.so -type f)
exported=$(nm -D --defined-only "$plugin" | awk '$2 == "T" { print $3 }')
[ "$exported" = plugin_resolve ] || fail "a consumer's shared library on libpathjoin exports: $exported"
echo "find_package(pathjoin), $kind: a C99 program linked as C ran, also as CMake 3.22 reads the package;"
echo "  a consumer's shared library exports only its own"

# A packager's layout, staged: /usr, a multiarch LIBDIR and an INCLUDEDIR
# of another name, installed under a DESTDIR. find_package, also as CMake
# before 3.23 reads the package, finds the header and the library in the
# stage.
stage=$work/stage
triplet_libdir=lib/$(uname -m)-linux-gnu
cmake -S "$here/.." -B "$work/staged" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DPATHJOIN_TESTS=OFF \
  -DPATHJOIN_LIBC=system -DPATHJOIN_BASH_BUILTIN=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_INSTALL_LIBDIR="$triplet_libdir" -DCMAKE_INSTALL_INCLUDEDIR=headers >/dev/null
cmake --build "$work/staged" --config Release >"$work/log" 2>&1 || { cat "$work/log"; fail "the staged layout did not build"; }
DESTDIR=$stage cmake --install "$work/staged" --config Release >/dev/null
[ -f "$stage/usr/headers/pathjoin/resolve_path.h" ] || fail "INCLUDEDIR=headers: the header is not in usr/headers"
cmake_consumers staged-consumer -Dpathjoin_DIR="$stage/usr/$triplet_libdir/cmake/pathjoin"
echo "staged under DESTDIR with LIBDIR $triplet_libdir and INCLUDEDIR headers: find_package found it,"
echo "  also as CMake 3.22 reads the package"

# find_package takes a version of the same major alone, not older, not newer.
mkdir "$work/versions"
echo 'cmake_minimum_required(VERSION 3.16)
project(versions NONE)
find_package(pathjoin ${WANT} QUIET)
message(STATUS "found: ${pathjoin_FOUND}")' >"$work/versions/CMakeLists.txt"
version_installed=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$libdir/cmake/pathjoin/pathjoin-config-version.cmake")
major=${version_installed%%.*}
for want in "$major" "$version_installed" 0 0.9 "$((major + 1))" "$major.99"; do
  found=$(cmake -S "$work/versions" -B "$work/versions/build" -G "$generator" -DWANT="$want" -Dpathjoin_DIR="$libdir/cmake/pathjoin" |
    sed -n 's/^-- found: //p')
  rm -rf "$work/versions/build"
  expected=0
  [ "$want" != "$major" ] && [ "$want" != "$version_installed" ] || expected=1
  [ "$found" = "$expected" ] || fail "find_package(pathjoin $want) found '$found', want '$expected'"
done
echo "find_package(pathjoin V): found for $major and $version_installed; not for 0, 0.9, $((major + 1)), $major.99"

# The README's uninstall recipe, as written, on a fresh install into a
# prefix whose usual folders exist already: one with a space in its name,
# and one that is itself a folder named pathjoin. No file is left; the
# folders that are pathjoin's alone go, but one that holds a file of
# someone else's; every folder that was there before, or that others share
# (lib/pkgconfig), is still there.
recipe=$(awk '/^To remove it again/ { found = 1 } found && /^```$/ { exit } found && code { print } found && /^```sh$/ { code = 1 }' \
  "$here/../README.md")
[[ $recipe == *install_manifest.txt* ]] || fail "the README has no uninstall recipe"
for prefix in "$work/a prefix" "$work/opt/pathjoin"; do
  mkdir -p "$prefix"/{bin,lib,include,share/man}
  install_to "$prefix"
  libdir=$(dirname "$(dirname "$(find "$prefix" -name pathjoin.pc)")")
  echo "someone else's" >"$prefix/share/doc/pathjoin/notes"
  rm -rf "$work/uninstall"
  mkdir -p "$work/uninstall/build/release"
  cp "$build/install_manifest_Unspecified.txt" "$work/uninstall/build/release/install_manifest.txt"
  (cd "$work/uninstall" && eval "$recipe")
  left=$(find "$prefix" ! -type d)
  [ "$left" = "$prefix/share/doc/pathjoin/notes" ] || fail "the uninstall recipe left: $left"
  for dir in bin lib include share/man "${libdir#"$prefix/"}/pkgconfig" share/doc/pathjoin; do
    [ -d "$prefix/$dir" ] || fail "the uninstall recipe removed $dir"
  done
  for dir in include/pathjoin "${libdir#"$prefix/"}/cmake/pathjoin" share/pathjoin; do
    [ ! -e "$prefix/$dir" ] || fail "the uninstall recipe left the empty folder $dir in $prefix"
  done
  echo "uninstall from $prefix: the README's recipe removed every file the install wrote and the folders that"
  echo "  were pathjoin's alone, but one with a file of someone else's, and no folder that was there before or that"
  echo "  others share"
done
