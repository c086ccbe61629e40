#!/usr/bin/env bash
# The .debs built natively for ARCH, as Debian's build daemons build them,
# on a minimal SUITE of that architecture: i386 in a chroot on this x86_64
# kernel, which runs it itself (under linux32, as the daemons do); any
# other under qemu-user through PRoot, so that no binfmt handler is
# needed (debootstrap --foreign, and its second stage there). Then
# apt-get build-dep ./ and dpkg-buildpackage -b, every test in
# dh_auto_test. A few tests cannot pass under emulation, each for the
# cause given below; where those alone fail, the packages are made again
# from that build without the tests. Then that system's lintian and
# deb_check.sh check them there, and the packages' own tests
# (installed_tree_test.sh at /usr, as autopkgtest runs it). sbuild_debs.sh
# builds i386 natively as the daemons do, as an ordinary user; this is
# for the other architectures, by hand.
# Needs root, debootstrap, and for emulation proot, qemu-user and a C
# compiler; emulation takes its time (arm64 on trixie: some 40 minutes on
# 15 cores), so CI does not run it.
# Usage: native_build.sh SUITE ARCH   (ARCH: arm64, armhf, i386, ppc64el, riscv64, s390x)
set -euo pipefail
suite=$1 arch=$2
# i386 runs under linux32, all of it, so that uname says i686 there.
[ "$arch" != i386 ] || [ "$(uname -m)" = i686 ] || exec linux32 bash "$0" "$@"
source=$(cd "$(dirname "$0")/../.." && pwd)
test_name="$arch built natively on $suite"
# shellcheck source=tests/lib.sh
. "$source/tests/lib.sh"
work=$(mktemp -d)
root=$work/$suite-$arch
trap 'rm -rf --one-file-system "$work"' EXIT
step() { echo "== $arch on $suite: $* (at ${SECONDS}s)"; }

# The tests that emulation fails, and why.
declare -A emulation=(
  [cli.write_that_fails_midway]="qemu-user 7.2 keeps an ignored SIGXFSZ through one exec, not two (the test's child \
through prlimit to the command): it puts its own handler where SIG_IGN was, and exec resets that to the default"
  [cli.one_write_per_line]="qemu-user has no ptrace for its guests, which strace needs"
  [cli.failed_close_and_write_injected]="qemu-user has no ptrace for its guests, which strace needs"
  [build.configure.sanitized]="AddressSanitizer's programs cannot run under qemu-user: they crash (SIGSEGV), or \
on ppc64el cannot map their shadow memory"
)

if [ "$arch" = i386 ]; then
  on_target() { in_system "$root" "cd /root && $1"; }
  emulation=()
  step "debootstrap --arch=i386 --variant=minbase $suite"
  minimal_system "$suite" "$root" --arch=i386
else
  # Debian's proot 5.1 translates the paths of neither statx nor
  # faccessat2, which the guest's glibc tries first: the seccomp filter has the
  # kernel refuse them, and glibc falls back to calls that proot translates.
  cc -O2 -o "$work/proot_seccomp" "$source/tests/emulation/proot_seccomp.c"
  on_target() {
    "$work/proot_seccomp" proot -q "$(qemu_for "$arch")" -r "$root" -b /dev -b /proc -b /sys -w /root \
      env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive bash -ec "$1"
  }
  step "debootstrap --foreign --arch=$arch --variant=minbase $suite, and its second stage"
  if ! { debootstrap --foreign --arch="$arch" --variant=minbase "$suite" "$root" "$(apt_mirror)" >"$work/debootstrap.log" 2>&1 &&
    on_target '/debootstrap/debootstrap --second-stage' >>"$work/debootstrap.log" 2>&1; }; then
    tail -n 30 "$work/debootstrap.log"
    fail "debootstrap failed"
  fi
  configure_apt "$root"
  # sqv, run by apt as its sandbox user _apt, fails under proot (exit 123,
  # no message), where it passes as root: apt checks the signatures as root.
  echo 'APT::Sandbox::User "root";' >"$root/etc/apt/apt.conf.d/99sandbox"
fi
git clone -q "$source" "$root/root/pathjoin"

step "apt-get build-dep ./"
on_target 'apt-get update -q && apt-get install -q --no-install-recommends build-essential lintian devscripts groff-base
  cd pathjoin && apt-get build-dep -q ./' >"$work/build-dep.log" 2>&1 ||
  { tail -n 30 "$work/build-dep.log"; fail "the build dependencies did not install"; }

step "dpkg-buildpackage -b, every test"
if on_target "cd pathjoin && dpkg-buildpackage -b -us -uc -j$(nproc)" >"$root/root/build.log" 2>&1; then
  echo "every test passed"
else
  failed=$(cat "$root"/root/pathjoin/obj-*/Testing/Temporary/LastTestsFailed.log 2>/dev/null) ||
    { tail -n 60 "$root/root/build.log"; fail "the build failed before its tests"; }
  unexplained=
  for test in $failed; do  # NUMBER:NAME
    if [ -n "${emulation[${test#*:}]-}" ]; then
      echo "${test#*:} failed under emulation: ${emulation[${test#*:}]}"
    else
      grep "^${test%%:*}: " "$root/root/build.log" | tail -n 40
      unexplained+=" ${test#*:}"
    fi
  done
  [ -z "$unexplained" ] || fail "failed, not through emulation:$unexplained"
  step "dpkg-buildpackage -b -nc, with nocheck: the packages of that build"
  mv "$root/root/build.log" "$work/build-with-tests.log"
  on_target "cd pathjoin && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -b -nc -us -uc" >"$root/root/build.log" 2>&1 ||
    { tail -n 60 "$root/root/build.log"; fail "the packages were not made"; }
fi
grep -E '^-- pathjoin:|^[0-9]+% tests passed' "$work"/build*.log "$root/root/build.log" 2>/dev/null | sort -u

step "lintian and deb_check.sh there, the packages installed and their own tests"
on_target ". pathjoin/tests/lib.sh && lintian_options $suite
  lintian \"\${lintian_options[@]}\" pathjoin_*_$arch.changes >>build.log 2>&1 || { tail -n 30 build.log; exit 1; }
  bash pathjoin/tests/debs/deb_check.sh pathjoin_*_$arch.changes build.log
  apt-get install -q ./pathjoin_*_$arch.deb ./pathjoin-bash-builtin_*_$arch.deb ./libpathjoin-dev_*_$arch.deb >/dev/null
  bash pathjoin/tests/installed/installed_tree_test.sh /usr" >"$work/packages.log" 2>&1 ||
  { cat "$work/packages.log"; fail "the packages fail their checks"; }
tail -n 12 "$work/packages.log"
step "passed"
