#!/usr/bin/env bash
# The .debs for other architectures, made as Debian's cross-build checks
# make them, on a minimal SUITE with the build machine's architecture and
# each one given: the build dependencies (apt-get build-dep -a ARCH
# -Pcross,nocheck, beside crossbuild-essential-ARCH and the host's C
# library, as sbuild adds them), then dpkg-buildpackage -a ARCH
# -Pcross,nocheck. Each is checked:
#   - lintian, that suite's, reports no error and no warning;
#   - hardening-check, that suite's, passes every ELF file in them
#     (hardening_check.sh), with binutils for every architecture;
#   - the command is a static PIE on musl, the builtin is in the package,
#     Depends holds it to the suite's bash release, and Static-Built-Using
#     names the host's musl;
#   - the command runs under qemu-user;
# and the package of the build machine's own architecture, built on SUITE,
# passes installed_test.sh in this machine's bash, where that is of the
# release that the package's Depends names (the builtin loaded into
# another version of bash than its headers').
# Needs root, debootstrap and qemu-user.
# Usage: cross_debs.sh SUITE ARCH...   (ARCH: arm64, armhf, i386, ppc64el, riscv64, s390x)
set -euo pipefail
suite=$1
shift
source=$(cd "$(dirname "$0")/.." && pwd)
test_name="cross .debs on $suite"
# shellcheck source=tests/lib.sh
. "$source/tests/lib.sh"
work=$(mktemp -d)
root=$work/$suite
trap 'unmount_system "$root"; rm -rf --one-file-system "$work"' EXIT
step() { echo "== cross $suite: $*"; }

step "debootstrap --variant=minbase $suite, with $*"
minimal_system "$suite" "$root"
cross=$(for arch; do echo "crossbuild-essential-$arch libc6-dev:$arch"; done)
in_system "$root" "for arch in $*; do dpkg --add-architecture \$arch; done
  apt-get update -q >/dev/null
  apt-get install -q --no-install-recommends build-essential lintian devscripts binutils-multiarch file $(echo $cross) >/dev/null" ||
  fail "the build machine's packages did not install"
git clone -q "$source" "$root/root/pathjoin"
release=$(in_system "$root" 'echo "${BASH_VERSINFO[0]}.${BASH_VERSINFO[1]}"')

for arch in "$@"; do
  step "$arch: build-dep, dpkg-buildpackage -a $arch -Pcross,nocheck"
  in_system "$root" "cd /root/pathjoin && rm -f ../*.deb
    apt-get build-dep -q -a $arch -Pcross,nocheck ./ >/dev/null
    dpkg-buildpackage -a $arch -Pcross,nocheck -b -us -uc -Jauto" >"$work/$arch.log" 2>&1 ||
    { tail -n 60 "$work/$arch.log"; fail "$arch: the cross build failed"; }
  grep '^-- pathjoin:' "$work/$arch.log"
  debs=$(cd "$root/root" && echo pathjoin_*_"$arch".deb libpathjoin-dev_*_"$arch".deb)
  in_system "$root" "cd /root && lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs $debs" \
    >"$work/lintian" 2>&1 || { cat "$work/lintian"; fail "$arch: lintian reports errors or warnings"; }

  unpacked=$root/root/unpacked-$arch
  for deb in $debs; do dpkg-deb -x "$root/root/$deb" "$unpacked"; done
  in_system "$root" "cd /root/unpacked-$arch && bash /root/pathjoin/tests/hardening_check.sh 2 usr/bin/pathjoin usr/lib/bash/pathjoin" ||
    fail "$arch: hardening-check fails"
  kind=$(elf_kind "$unpacked/usr/bin/pathjoin")
  [ "$kind" = "static-pie musl" ] || fail "$arch: the command is $kind"
  deb=$root/root/${debs%% *}
  holds_bash "$deb" "$release"
  [[ $(dpkg-deb -f "$deb" Static-Built-Using) == "musl (= "* ]] || fail "$arch: Static-Built-Using is not musl's"
  emulator=$(qemu_for "$arch")
  expect /usr/x "$emulator" "$unpacked/usr/bin/pathjoin" ../x /usr/lib
  echo "$arch: $debs: lintian clean, hardening-check passes, the command a static PIE on musl that runs under $emulator"
done

# The package of the build machine's own architecture, built on SUITE
# against its bash's headers, in this machine's bash, of the same release
# and another version, as its Depends allows: installed_test.sh on its files.
native=$(dpkg --print-architecture)
if [ "${BASH_VERSINFO[0]}.${BASH_VERSINFO[1]}" = "$release" ]; then
  step "$native: dpkg-buildpackage -Pnocheck, and its builtin in this machine's bash $BASH_VERSION"
  in_system "$root" "cd /root/pathjoin && rm -f ../*.deb && apt-get build-dep -q -Pnocheck ./ >/dev/null
    DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -Pnocheck -b -us -uc -Jauto" >"$work/$native.log" 2>&1 ||
    { tail -n 60 "$work/$native.log"; fail "$native: the build failed"; }
  for deb in "$root"/root/*_"$native".deb; do dpkg-deb -x "$deb" "$work/$native"; done
  bash "$source/tests/installed_test.sh" "$work/$native/usr" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "$suite's $native package fails installed_test.sh in bash $BASH_VERSION"; }
  echo "$suite's $native package, its builtin built with bash $(in_system "$root" 'echo $BASH_VERSION')'s headers, \
passes installed_test.sh in bash $BASH_VERSION"
else
  echo "this machine's bash, $BASH_VERSION, is not of $suite's release $release: its package is not tried in it"
fi
step "passed"
