#!/usr/bin/env bash
# Builds the .deb as Debian's debhelper does, from a scratch copy of this
# tree with tests/debian as its debian/ folder: dpkg-buildpackage -b, and
# so debhelper's cmake build system (build type None, /usr, the multiarch
# LIBDIR, dpkg-buildflags with every hardening feature, Unix Makefiles,
# ctest in dh_auto_test, the install into DESTDIR, dh_shlibdeps). Every
# test must pass there; then the package must be lintian-clean, with no
# override unused, every ELF file in it must pass hardening-check, and the
# command and the builtin must run from it. The folder debian/ is a test
# fixture, the least a packager would write, not packaging of our own.
# Usage: debian_build.sh
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "Debian build: $*" >&2; exit 1; }

version=$(sed -n 's/^project(pathjoin VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
date=$(sed -n "s/^## $version (\\([0-9-]*\\))\$/\\1/p" "$source/CHANGELOG.md")
copy=$work/pathjoin-$version
mkdir "$copy"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
cp -r "$copy/tests/debian" "$copy/debian"
printf 'pathjoin (%s-1) unstable; urgency=medium\n\n  * Upstream release %s.\n\n -- %s  %s\n' "$version" "$version" \
  "The pathjoin authors <pathjoin@example.org>" "$(date -u -R -d "$date 00:00:00 UTC")" >"$copy/debian/changelog"

echo "dpkg-buildpackage -b -us -uc in $copy"
(cd "$copy" && dpkg-buildpackage -b -us -uc) >"$work/log" 2>&1 || { tail -n 150 "$work/log"; fail "dpkg-buildpackage failed"; }
grep -E '^(dh_auto_configure|[0-9]+% tests passed|Total Test time)' "$work/log" || true
grep -qE '^100% tests passed, 0 tests failed out of [1-9]' "$work/log" || { tail -n 80 "$work/log"; fail "dh_auto_test did not pass every test"; }
grep -E -- '-DCMAKE_BUILD_TYPE=None' "$work/log" >/dev/null || fail "debhelper did not configure with build type None"

deb=$(echo "$work"/pathjoin_"$version"-1_*.deb)
[ -f "$deb" ] || fail "no .deb was made"
lintian --display-info --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" >"$work/lintian" 2>&1 ||
  { cat "$work/lintian"; fail "lintian reports errors or warnings"; }
! grep -F unused-override "$work/lintian" || fail "lintian has overrides that it does not use"
grep -v '^running with root privileges' "$work/lintian" || true
echo "$(basename "$deb"): lintian reports no error and no warning; Depends: $(dpkg-deb -f "$deb" Depends)"

dpkg-deb -x "$deb" "$work/root"
while IFS= read -r elf; do
  switches=(--nocfprotection)
  # A static command has no dynamic symbols in which to see its canary.
  [[ $(readelf -l "$elf") == *INTERP* ]] || [[ $elf != */bin/* ]] || switches+=(--nostackprotector)
  hardening-check "${switches[@]}" "$elf" >"$work/hardening" || { cat "$work/hardening"; fail "hardening-check fails $elf"; }
  echo "hardening-check ${switches[*]}: ${elf#"$work/root/"} passes"
done < <(find "$work/root" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF" && echo "$1"' sh {} \;)
[ "$("$work/root/usr/bin/pathjoin" ../x /usr/lib)" = /usr/x ] || fail "the packaged command does not run"
# The builtin, executable, loads from its folder before an executable
# decoy in the current one.
[ -x "$work/root/usr/lib/bash/pathjoin" ] || fail "the packaged builtin is not executable"
mkdir "$work/decoy"
printf '#!/bin/sh\necho decoy\n' >"$work/decoy/pathjoin"
chmod 755 "$work/decoy/pathjoin"
loaded=$(cd "$work/decoy" && BASH_LOADABLES_PATH=$work/root/usr/lib/bash:. bash --norc -c \
  'enable -f pathjoin pathjoin && pathjoin -v r x /b && echo "$r"') || fail "the packaged builtin does not load"
[ "$loaded" = /b/x ] || fail "the packaged builtin printed '$loaded'"
echo "the packaged command and builtin run; the builtin loads before a decoy in the current folder"
