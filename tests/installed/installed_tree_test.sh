#!/usr/bin/env bash
# Checks an installed tree, wherever it lies: a prefix that a build was
# installed into (by CTest's fixture, or staged under a DESTDIR), or /usr
# from the Debian packages. Nothing here builds or installs pathjoin; it
# only uses what is there:
#   - each file in its place, the one header alone in its folder, nothing
#     writable by group or others;
#   - the command runs from a folder of executable decoys, linked as KIND
#     says where it is given;
#   - the builtin, where the tree has one, is executable and loads by name
#     before a decoy in the current folder; it exports its struct and load
#     hook alone;
#   - the shell file names it, loads it from any folder, and where it
#     cannot (no builtin, or enable made to fail) defines the fallback
#     function; both forms work either way, and sourced twice it says
#     nothing; a builtin of another architecture, or none, it passes over
#     without a word;
#   - a shared library has its SONAME, its links, one export, and needs no
#     C++ runtime;
#   - a C project builds on the library through find_package, also as
#     CMake before 3.23 reads the package (its own tests: the program runs,
#     linked as C; its shared library exports nothing of ours), and through
#     pkg-config as C99 and C++17, with the tree's own prefix where it was
#     installed elsewhere than configured; find_package takes a version of
#     the same major alone;
#   - the manual pages render through groff without a warning, where groff
#     is there.
# Usage: installed_tree_test.sh PREFIX [KIND]
#   KIND is how the command is linked, as elf_kind says ("static-pie musl").
#   CC and CXX, and CMAKE_GENERATOR as CMake reads it, are the consumers'.
set -euo pipefail
prefix=$1 kind=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
test_name="installed test"
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pc=$(find "$prefix" -path '*/pkgconfig/pathjoin.pc' | head -n 1)
[ -n "$pc" ] || fail "no pkgconfig/pathjoin.pc under $prefix"
libdir=$(dirname "$(dirname "$pc")")
header=$(find "$prefix" -path '*/pathjoin/resolve_path.h' | head -n 1)
[ -n "$header" ] || fail "no pathjoin/resolve_path.h under $prefix"
[ "$(find "$(dirname "$header")" -type f)" = "$header" ] || fail "more than the one header is installed"
for f in bin/pathjoin share/pathjoin/pathjoin.bash "${libdir#"$prefix/"}/cmake/pathjoin/pathjoin-config.cmake"; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
writable=$(find "$prefix"/bin/pathjoin "$prefix"/share/pathjoin "$libdir"/cmake/pathjoin "$pc" "$(dirname "$header")" \
  -perm /go+w ! -type l)
[ -z "$writable" ] || fail "writable by group or others: $writable"

expect /usr/x in_decoys "$prefix/bin/pathjoin" ../x /usr/lib
if [ -n "$kind" ]; then
  [ "$(elf_kind "$prefix/bin/pathjoin")" = "$kind" ] || fail "bin/pathjoin is $(elf_kind "$prefix/bin/pathjoin"), not $kind"
fi
echo "bin/pathjoin runs${kind:+, $kind}"

# The builtin is where bash.pc puts loadables, under the prefix.
builtin=$(find "$prefix"/lib* -path '*/bash/pathjoin' -type f 2>/dev/null | head -n 1)
if [ -n "$builtin" ]; then
  [ "$(stat -c %a "$builtin")" = 755 ] || fail "${builtin#"$prefix/"} is not 0755"
  BASH_LOADABLES_PATH=$(dirname "$builtin") expect /usr/x in_decoys bash --norc --noprofile -c \
    'enable -f pathjoin pathjoin && pathjoin -v r ../x /usr/lib && [ "$(type -t pathjoin)" = builtin ] && echo "$r"'
  exported=$(nm -D --defined-only "$builtin" | awk '{ print $3 }' | sort | tr '\n' ' ')
  [ "$exported" = "pathjoin_builtin_load pathjoin_struct " ] || fail "${builtin#"$prefix/"} exports: $exported"
  echo "${builtin#"$prefix/"}: 0755, loads by name before a decoy, exports its struct and load hook alone"
fi

# The shell file names the tree's builtin where it was installed (a tree
# unpacked elsewhere, as a package's files, names it at its own prefix).
shell_file=$prefix/share/pathjoin/pathjoin.bash
named=$(sed -n "s/.*enable -f '\([^']*\)' pathjoin.*/\1/p" "$shell_file" | head -n 1)
[ -z "$builtin" ] || [[ $named == */"${builtin#"$prefix/"}" ]] || fail "the shell file names '$named', not the tree's builtin"
# (Unpacked where it was not installed, the builtin that it names is not
# there, and bash says so: only the fallback is tried.)
hows="loaded fallback"
[ -z "$named" ] || [ -f "$named" ] || hows=fallback
for how in $hows; do
  case $how in
  loaded) want=builtin seam="" ;;
  fallback) want=function seam='enable() { return 1; }' ;;
  esac
  [ -n "$named" ] || want=function
  got=$(in_decoys bash --norc --noprofile -c \
    "$seam"$'\nsource "$1" && source "$1" && unset -f enable && pathjoin -v d ../include /usr/lib && echo "$d $(type -t pathjoin)" && pathjoin a /b' \
    bash "$shell_file" 2>&1) || fail "the shell file failed ($how): $got"
  [ "$got" = "/usr/include $want"$'\n'"/b/a" ] || fail "the shell file ($how) gave '$got'"
  echo "share/pathjoin/pathjoin.bash: both forms work, as a $want ($how)"
done

# A builtin of another architecture (its ELF machine changed, here) or
# none at all: the shell file defines the function without a word.
if [ -n "$builtin" ]; then
  cp "$builtin" "$work/foreign"
  printf '\377' | dd of="$work/foreign" bs=1 seek=18 conv=notrunc status=none
  for other in "$work/foreign" "$work/none"; do
    sed "s|'$named'|'$other'|g" "$shell_file" >"$work/shell_file"
    got=$(bash --norc --noprofile -c 'source "$1" && type -t pathjoin' bash "$work/shell_file" 2>&1)
    [ "$got" = function ] || fail "with the builtin ${other#"$work/"}, sourcing the shell file gave '$got'"
  done
  echo "share/pathjoin/pathjoin.bash: a builtin of another architecture, or none, gives the function without a word"
fi

for so in "$libdir"/libpathjoin.so.*.*.*; do
  [ -f "$so" ] || continue
  [ "$(readlink "$libdir/libpathjoin.so.1")" = "${so##*/}" ] || fail "libpathjoin.so.1 is not a link to $so"
  [ "$(readlink "$libdir/libpathjoin.so")" = libpathjoin.so.1 ] || fail "libpathjoin.so is not a link to libpathjoin.so.1"
  soname=$(readelf -d "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = libpathjoin.so.1 ] || fail "$so has SONAME '$soname'"
  [ "$(nm -D --defined-only "$so" | awk '{ print $3 }')" = resolve_path ] || fail "$so exports more than resolve_path"
  ! readelf -d "$so" | grep -q 'NEEDED.*libstdc++' || fail "$so needs the C++ runtime"
  echo "${so##*/}: SONAME $soname, exports only resolve_path, needs no C++ runtime"
done
export LD_LIBRARY_PATH=$libdir

# find_package, by the consumer's own tests, built with ctest
# --build-and-test; then as CMake before 3.23 would read the package,
# which skips its file sets.
for version in "" 3.22.0; do
  ctest -C Release --build-and-test "$here/../projects/consumer" "$work/consumer$version" \
    --build-generator "${CMAKE_GENERATOR:-Unix Makefiles}" --build-options -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" -DREAD_AS_CMAKE_VERSION="$version" \
    --test-command ctest -C Release --output-on-failure >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "the consumer did not build or pass${version:+ as CMake $version reads the package}"; }
done
echo "find_package(pathjoin): the consumer built and passed its tests, also as CMake 3.22 reads the package"

# find_package takes a version of the same major alone, not older, not newer.
mkdir "$work/versions"
echo 'cmake_minimum_required(VERSION 3.16)
project(versions NONE)
find_package(pathjoin ${WANT} QUIET)
message(STATUS "found: ${pathjoin_FOUND}")' >"$work/versions/CMakeLists.txt"
installed_version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$libdir/cmake/pathjoin/pathjoin-config-version.cmake")
major=${installed_version%%.*}
for want in "$major" "$installed_version" 0 0.9 "$((major + 1))" "$major.99"; do
  found=$(cmake -S "$work/versions" -B "$work/versions/build" -DWANT="$want" -Dpathjoin_DIR="$libdir/cmake/pathjoin" |
    sed -n 's/^-- found: //p')
  rm -rf "$work/versions/build"
  expected=0
  [ "$want" != "$major" ] && [ "$want" != "$installed_version" ] || expected=1
  [ "$found" = "$expected" ] || fail "find_package(pathjoin $want) found '$found', want '$expected'"
done
echo "find_package(pathjoin V): found for $major and $installed_version; not for 0, 0.9, $((major + 1)), $major.99"

# pkg-config, from C99 and C++17. A tree installed elsewhere than the
# prefix it was configured for is read with its prefix defined where it
# lies, and, with a LIBDIR of one level, found by --define-prefix too.
if command -v pkg-config >/dev/null; then
  ways=("")
  if [ "$(sed -n 's/^prefix=//p' "$pc")" != "$prefix" ]; then
    ways=("--define-variable=prefix=$prefix")
    [ "$libdir" != "$prefix/lib" ] || ways+=(--define-prefix)
  fi
  for way in "${ways[@]}"; do
    flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config ${way:+"$way"} --cflags --libs pathjoin)
    # shellcheck disable=SC2086 # the flags are words
    "${CC:-cc}" -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/c_consumer" "$here/../projects/consumer/main.c" $flags ||
      fail "the C99 consumer did not build with '$flags'"
    # shellcheck disable=SC2086 # the flags are words
    "${CXX:-c++}" -std=c++17 -Wall -Wextra -pedantic -Werror -x c++ -o "$work/cxx_consumer" "$here/../projects/consumer/main.c" $flags ||
      fail "the C++17 consumer did not build with '$flags'"
    expect /usr/include "$work/c_consumer"
    expect /usr/include "$work/cxx_consumer"
    echo "pkg-config ${way:+$way }pathjoin: a C99 and a C++17 consumer built and ran ($flags)"
  done
else
  echo "pkg-config is missing (Debian: pkgconf): its consumers are not built"
fi

status=0
sh "$here/../checks/man_pages.sh" "$prefix"/share/man/man1/pathjoin.1* "$prefix"/share/man/man3/resolve_path.3* || status=$?
case $status in
0) echo "the manual pages render without a warning" ;;
77) echo "the manual pages are not rendered: groff is missing (Debian: groff-base)" ;;
*) fail "the manual pages do not render as they should" ;;
esac
