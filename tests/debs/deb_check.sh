#!/usr/bin/env bash
# The one check of the .debs that a build made, whichever way it made them
# (dpkg-buildpackage here, sbuild natively or crosswise, a native build
# under emulation), read from its .changes and .buildinfo and its log:
#   - the three packages are there, and none other but -dbgsym ones;
#   - dh_auto_test ran every test and passed them, none skipped (as
#     lib.sh's skipped counts them; a build with nocheck: no test ran);
#   - lintian, which the route ran with lib.sh's lintian_options (that
#     suite's own, for sbuild) and so failed on an error or a warning,
#     left unused only the override that the other lintian uses;
#   - hardening-check passes every ELF file in them (hardening_check.sh);
#   - the command is a static PIE on musl, and Static-Built-Using names
#     the musl that the build had;
#   - the builtin's package holds it to the release of the bash-builtins
#     that the build had, and the command's depends on no bash;
#   - the command runs, under qemu-user where it is of another
#     architecture;
#   - what the packages hold passes installed_tree_test.sh in this machine's
#     bash, where that is of the builtin's release and architecture (an
#     autopkgtest in the suite's own testbed runs it everywhere else).
# Usage: deb_check.sh CHANGES LOG
set -euo pipefail
changes=$1 log=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
test_name="the .debs of $(basename "$changes")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dir=$(dirname "$changes")

# What the build made, and with what.
files=$(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* [^ ]* [^ ]* //p' "$changes")
debs=$(grep '\.deb$' <<<"$files" | grep -v -- '-dbgsym_' || true)
buildinfo=$dir/$(grep '\.buildinfo$' <<<"$files")
arch=$(sed -n 's/^Architecture: //p' "$changes" | tr ' ' '\n' | grep -vx source | head -n 1)
names=$(for deb in $debs; do dpkg-deb -f "$dir/$deb" Package; done | sort | xargs)
[ "$names" = "libpathjoin-dev pathjoin pathjoin-bash-builtin" ] || fail "the build made '$names'"
deb() { echo "$dir/$(grep "^$1_" <<<"$debs")"; }
installed() {  # installed PACKAGE: its version, as the .buildinfo names it
  sed -n "s/^ *$1\(:[a-z0-9]*\)\? (= \([^)]*\)),\?$/\2/p" "$buildinfo" | head -n 1
}

if grep -q '^ *DEB_BUILD_OPTIONS=".*nocheck' "$buildinfo"; then
  ! grep -qE '^[0-9]+% tests passed' "$log" || fail "a build with nocheck ran tests"
  echo "nocheck: no test ran"
else
  grep -qE '^100% tests passed, 0 tests failed out of [1-9]' "$log" || { tail -n 80 "$log"; fail "dh_auto_test did not pass every test"; }
  [ -z "$(skipped "$log")" ] || fail "dh_auto_test skipped $(skipped "$log" | xargs)"
  grep -qE -- '-DCMAKE_BUILD_TYPE=None' "$log" || fail "debhelper did not configure with build type None"
  echo "dh_auto_test: $(grep -oE '^100% tests passed, 0 tests failed out of [0-9]+' "$log")"
fi

# One of the two overrides for the static PIE is this lintian's, the other
# the other's; any other unused override is a fault.
unused=$(sed -n 's/.* unused-override \([^ ]*\) .*/\1/p' "$log" | sort -u | xargs)
case $unused in
statically-linked-binary | shared-library-lacks-prerequisites) ;;
*) fail "lintian leaves unused: '$unused', not one of the two for the static PIE" ;;
esac
echo "lintian: no error, no warning; its override unused: $unused"

for deb in $debs; do dpkg-deb -x "$dir/$deb" "$work/root"; done
mapfile -t elves < <(find "$work/root" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF && echo "$1"' sh {} \;)
# (dpkg-buildflags asks for FORTIFY, at level 2 at least.)
bash "$here/../checks/hardening_check.sh" 2 "${elves[@]}" | sed "s|$work/root/||"
[ "${PIPESTATUS[0]}" = 0 ] || fail "hardening-check fails"

kind=$(elf_kind "$work/root/usr/bin/pathjoin")
[ "$kind" = "static-pie musl" ] || fail "the command is $kind, not a static PIE on musl (is musl-dev in Build-Depends?)"
musl=$(installed musl-dev)
static=$(dpkg-deb -f "$(deb pathjoin)" Static-Built-Using)
[ "$static" = "musl (= ${musl%+b[0-9]*})" ] || fail "Static-Built-Using is '$static', not the musl-dev $musl of the build"
bash_version=$(installed bash-builtins)
release_of() { [[ $1 =~ ^[0-9]+\.[0-9]+ ]] && echo "${BASH_REMATCH[0]}"; }
holds_bash "$(deb pathjoin-bash-builtin)" "$(release_of "$bash_version")"
[[ ", $(dpkg-deb -f "$(deb pathjoin)" Depends)," != *", bash "* ]] || fail "the command's package depends on bash"
echo "Depends: $(dpkg-deb -f "$(deb pathjoin-bash-builtin)" Depends); Static-Built-Using: $static"

emulator=()
[ "$arch" = "$(dpkg --print-architecture)" ] || [ "$arch" = i386 ] || emulator=("$(qemu_for "$arch")")
expect /usr/x "${emulator[@]}" "$work/root/usr/bin/pathjoin" ../x /usr/lib
echo "$arch: the command runs${emulator[*]:+ under ${emulator[*]}}"

if [ "$arch" = "$(dpkg --print-architecture)" ] && [ "${BASH_VERSINFO[0]}.${BASH_VERSINFO[1]}" = "$(release_of "$bash_version")" ]; then
  bash "$here/../installed/installed_tree_test.sh" "$work/root/usr" >"$work/log" 2>&1 || { cat "$work/log"; fail "the packages' files fail installed_tree_test.sh"; }
  echo "the packages' files pass installed_tree_test.sh in bash $BASH_VERSION, their builtin built with bash-builtins $bash_version"
fi
echo "$test_name: passed"
