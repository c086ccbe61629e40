#!/usr/bin/env bash
# What installing this build does, into scratch prefixes (installed_tree_test.sh
# checks what an install holds):
#   - under umask 002, each file written once, nothing group-writable, and
#     the build's install_manifest.txt, the record of a user's own install,
#     as it was (installs here go by component);
#   - the files keep their symbols, and lose them to --strip;
#   - eight installs at once each get the shell file of their own prefix;
#   - the README's uninstall recipe removes what the install wrote and no
#     folder, in a prefix with a space in its name, and in one that is a
#     folder named pathjoin.
# Usage: installing_test.sh BUILD_DIR CONFIG BUILTIN BASHDIR
#   BUILTIN is whether the bash builtin is built, ON or OFF, and BASHDIR
#   its folder under the prefix.
set -euo pipefail
build=$1 config=$2 builtin=$3 bashdir=$4
here=$(cd "$(dirname "$0")" && pwd)
test_name="install test"
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
writable=$(find "$prefix" -perm -g+w ! -type l)
[ -z "$writable" ] || fail "under umask 002, group-writable: $writable"

command=$prefix/bin/pathjoin
has_symbols "$command" || fail "a plain install stripped bin/pathjoin"
install_to "$work/stripped" --strip
has_symbols "$work/stripped/bin/pathjoin" && fail "--strip left bin/pathjoin's symbols"
expect /usr/x "$work/stripped/bin/pathjoin" ../x /usr/lib
[ "$builtin" = OFF ] || ! has_symbols "$work/stripped/$bashdir/pathjoin" || fail "--strip left $bashdir/pathjoin's symbols"
echo "under umask 002, each file written once, none group-writable; symbols kept, and gone with --strip"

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

# The README's uninstall recipe, as written, on a fresh install into a
# prefix whose usual folders exist already: one with a space in its name,
# and one that is itself a folder named pathjoin. No file is left; the
# folders that are pathjoin's alone go, but one that holds a file of
# someone else's; every folder that was there before, or that others share
# (lib/pkgconfig), is still there.
recipe=$(awk '/^To remove it again/ { found = 1 } found && /^```$/ { exit } found && code { print } found && /^```sh$/ { code = 1 }' \
  "$here/../../README.md")
[[ $recipe == *install_manifest.txt* ]] || fail "the README has no uninstall recipe"
for prefix in "$work/a prefix" "$work/opt/pathjoin"; do
  mkdir -p "$prefix"/{bin,lib,include,share/man}
  install_to "$prefix"
  libdir=$(dirname "$(dirname "$(find "$prefix" -name pathjoin.pc)")")
  echo "someone else's" >"$prefix/share/doc/pathjoin/notes"
  rm -rf "$work/uninstall"
  mkdir -p "$work/uninstall/build/release"
  # The record of this install, as CMake writes it, from the install's own
  # lines: the build's install_manifest_Unspecified.txt may be another's,
  # as the tests install this build elsewhere at the same time.
  sed -n 's/^-- Installing: //p' "$work/log" >"$work/uninstall/build/release/install_manifest.txt"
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
