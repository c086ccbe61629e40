#!/usr/bin/env bash
# The .deb, made as the README says, by dpkg-buildpackage -b (on every
# core, -Jauto) from a scratch copy of this tree, and so by debhelper's cmake build system (build type
# None, /usr, the multiarch LIBDIR, dpkg-buildflags with every hardening
# feature, ctest in dh_auto_test, dh_shlibdeps); then checked:
#   - the source package (dpkg-source -b, against an orig tarball of the
#     tree without debian/) has no lintian error or warning, in every mode;
#   - every test passed in dh_auto_test, and none skipped;
#   - lintian reports no error and no warning, and of the overrides only
#     the one that the other lintian uses goes unused (static PIE: see
#     debian/pathjoin.lintian-overrides);
#   - every ELF file in it passes hardening-check;
#   - the command is a static PIE on musl; Depends holds the builtin to the
#     bash release that built it, and Static-Built-Using names the C
#     library in the command (lintian checks the rest of the control
#     files, and the modes, whatever the umask);
#   - what the packages hold passes installed_test.sh, as an installed
#     tree.
# Usage: debian_build.sh             build in a scratch copy of this tree, and check
#        debian_build.sh dch         the same after a packager's own revision (dch -i)
#        debian_build.sh DEB LOG     check a pathjoin .deb already made (its libpathjoin-dev
#                                    beside it), and the log of their build
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/.." && pwd)
test_name="Debian build"
# shellcheck source=tests/lib.sh
. "$here/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy=$work/pathjoin
mkdir "$copy"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
# What an earlier build left in the tree goes, as it would before any build.
(cd "$copy" && debian/rules clean) >"$work/log" 2>&1 || { cat "$work/log"; fail "debian/rules clean failed"; }
if [ "${1-}" = dch ]; then
  # A packager's revision, dated today, as a downstream debian/ has one.
  (cd "$copy" && DEBEMAIL="A Packager <packager@example.org>" dch -i "A packager's own revision.")
  echo "debian/changelog: $(dpkg-parsechangelog -l "$copy/debian/changelog" -S Version), by dch -i"
fi
version=$(dpkg-parsechangelog -l "$copy/debian/changelog" -S Version)
tar -C "$copy" --exclude=./debian -cJf "$work/pathjoin_${version%-*}.orig.tar.xz" .
(cd "$work" && dpkg-source -b pathjoin) >"$work/log" 2>&1 || { cat "$work/log"; fail "dpkg-source -b failed"; }
# No public release location, so no watch file: an informational tag.
lintian --display-info --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs \
  "$work"/pathjoin_*.dsc >"$work/lintian" 2>&1 || { cat "$work/lintian"; fail "lintian reports errors or warnings on the source"; }
grep -v '^running with root privileges' "$work/lintian" || true
echo "the source package: lintian $(lintian --version | awk '{ print $2 }'): no error, no warning"

if [ $# -le 1 ]; then
  echo "dpkg-buildpackage -b -us -uc -Jauto in a copy of the tree, under umask $(umask)"
  (cd "$copy" && dpkg-buildpackage -b -us -uc -Jauto) >"$work/log" 2>&1 || { tail -n 150 "$work/log"; fail "dpkg-buildpackage failed"; }
  deb=$(echo "$work/pathjoin_${version}_"*.deb)
  log=$work/log
else
  deb=$1 log=$2
fi
dev=$(echo "$(dirname "$deb")/lib$(basename "$deb" | sed 's/_/-dev_/')")
grep -E '^(dh_auto_configure|[0-9]+% tests passed|Total Test time)' "$log" || true
grep -qE '^100% tests passed, 0 tests failed out of [1-9]' "$log" || { tail -n 80 "$log"; fail "dh_auto_test did not pass every test"; }
! grep -E 'The following tests did not run|\(Skipped\)' "$log" || fail "dh_auto_test skipped tests"
grep -qE -- '-DCMAKE_BUILD_TYPE=None' "$log" || fail "debhelper did not configure with build type None"

[ -f "$deb" ] && [ -f "$dev" ] || fail "no pathjoin and libpathjoin-dev .deb were made"
lintian --display-info --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" "$dev" >"$work/lintian" 2>&1 ||
  { cat "$work/lintian"; fail "lintian reports errors or warnings"; }
grep -v '^running with root privileges' "$work/lintian" || true
# One of the two overrides for the static PIE is this lintian's, the other
# the other's; any other unused override is a fault.
# (A lintian that knows Static-Built-Using leaves that override unused too.)
unused=$(sed -n 's/.* unused-override \([^ ]*\) .*/\1/p' "$work/lintian" | grep -vx unknown-field | sort)
case $unused in
statically-linked-binary | shared-library-lacks-prerequisites) ;;
*) fail "lintian $(lintian --version | awk '{ print $2 }') leaves unused: '$unused', not one of the two for the static PIE" ;;
esac
echo "$(basename "$deb") $(basename "$dev"): lintian $(lintian --version | awk '{ print $2 }'): no error, no warning; its override unused: $unused"

for package in "$deb" "$dev"; do dpkg-deb -x "$package" "$work/root"; done
# The builtin is for the bash release that built it; the static command
# names the C library in it.
release=$(bash -c 'echo "${BASH_VERSINFO[0]}.${BASH_VERSINFO[1]}"')
holds_bash "$deb" "$release"
static=$(dpkg-deb -f "$deb" Static-Built-Using)
kind=$(elf_kind "$work/root/usr/bin/pathjoin")
[ "$kind" = "static-pie musl" ] || fail "the packaged command is $kind, not a static PIE on musl (is musl-dev in Build-Depends?)"
[[ $static == "musl (= "*")" ]] || fail "Static-Built-Using is '$static', not the command's musl"
echo "Depends: $(dpkg-deb -f "$deb" Depends); Static-Built-Using: $static"

mapfile -t elves < <(find "$work/root" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF && echo "$1"' sh {} \;)
# (dpkg-buildflags asks for FORTIFY, at level 2 at least.)
bash "$here/hardening_check.sh" 2 "${elves[@]}" | sed "s|$work/root/||"
[ "${PIPESTATUS[0]}" = 0 ] || fail "hardening-check fails"

bash "$here/installed_test.sh" "$work/root/usr" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "the packages' files fail installed_test.sh"; }
echo "the packages' files pass installed_test.sh"
