#!/usr/bin/env bash
# The .debs as Debian's build daemons make them: as an ordinary user, by
# sbuild in its unshare mode, from the source package (lib.sh's
# source_package), each in a clean chroot of SUITE that mmdebstrap
# --mode=unshare --variant=buildd made as the same user, installing no
# Recommends:
#   native  for this machine's architecture, every test in dh_auto_test;
#   i386    natively too, in an i386 chroot, which this kernel runs;
#   ARCH    crosswise (sbuild --host, with the profiles cross and nocheck);
#   old     1.5.0's one package, from its commit, with nocheck, for
#           upgrade_test.sh (no check of its own);
#   BUILD/nocheck  BUILD without its tests.
# sbuild runs, for a native build, autopkgtest on a testbed of the suite
# that holds only what debian/tests/control declares (a minbase chroot),
# as ci.debian.net runs it; its failure fails the build. Then the suite's
# lintian checks every build at once (lib.sh's lintian_options), in a
# system of its own, and deb_check.sh checks each build's packages.
# Needs sbuild, mmdebstrap, uidmap, autopkgtest, devscripts (and
# binutils-multiarch and qemu-user for other architectures); no root.
# Usage: sbuild_debs.sh SUITE native|i386|old|ARCH[/nocheck]...
#   PATHJOIN_CHROOTS=DIR keeps the chroot tarballs in DIR, to take again;
#   PATHJOIN_DEBS=DIR keeps each build's .debs in DIR/BUILD.
set -euo pipefail
suite=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
test_name="sbuild on $suite"
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
[ "$(id -u)" != 0 ] || fail "run it as an ordinary user, as the build daemons build"
# (The namespaces' root, one of the user's subordinate ids, unpacks the
# chroots in here, through TMPDIR and each folder above it.)
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
chroots=${PATHJOIN_CHROOTS:-$work}
native=$(dpkg --print-architecture)
step() { echo "== sbuild $suite: $* (at ${SECONDS}s)"; }

# tarball VARIANT ARCH: a chroot of the suite, made once. A cross build's
# solver runs in the chroot, which needs apt-utils for it.
tarball() {
  local tar=$chroots/$suite-$2-$1.tar
  [ -f "$tar" ] || mmdebstrap --mode=unshare --variant="$1" --architectures="$2" --include=apt-utils \
    --aptopt='Acquire::Check-Valid-Until "false"' "$suite" "${tar%.tar}.new.tar" "$(apt_mirror)" >"$tar.log" 2>&1 ||
    { tail -n 30 "$tar.log" >&2; fail "mmdebstrap $1 $2 failed"; }
  [ -f "$tar" ] || mv "${tar%.tar}.new.tar" "$tar"
  echo "$tar"
}

mkdir "$work/lint"
step "the source package"
source_package "$work/source"
# sbuild reads its settings from a file alone: a failure of autopkgtest
# fails the build only there. (lintian runs beside, below.)
config() {  # config [ARCH TARBALL]: the settings of a build, with autopkgtest on ARCH in TARBALL where given
  cat <<EOF
\$chroot_mode = 'unshare';
\$build_arch_all = 0;
\$run_lintian = 0;
EOF
  [ -z "${1-}" ] || cat <<EOF
\$run_autopkgtest = 1;
\$autopkgtest_root_args = '';
\$autopkgtest_opts = ['--apt-upgrade', '--', 'unshare', '--release', '$suite', '--arch', '$1', '--tarball', '$2'];
\$autopkgtest_require_success = 1;
EOF
  echo '1;'
}

# The changelog's distribution, for the .changes, on every suite.
distribution=$(dpkg-parsechangelog -l "$work/source/pathjoin/debian/changelog" -S Distribution)
# 1.5.0, the last release of one package.
old_release=685fe53
old_source() {
  mkdir -p "$work/old/pathjoin"
  git -C "$here/../.." archive "$old_release" | tar -C "$work/old/pathjoin" -x
  tar -C "$work/old/pathjoin" --exclude=./debian -cJf "$work/old/pathjoin_1.5.0.orig.tar.xz" .
  (cd "$work/old" && dpkg-source -b pathjoin) >"$work/old/source.log" 2>&1 || { cat "$work/old/source.log"; fail "1.5.0's source package"; }
  echo "$work/old/pathjoin_1.5.0-1.dsc"
}

for build in "$@"; do
  package=$dsc
  options=() nocheck=()
  case $build in */nocheck) build=${build%/nocheck} options=(--profiles=nocheck) nocheck=(DEB_BUILD_OPTIONS=nocheck) ;; esac
  case $build in
  native | i386) arch=${build/native/$native} how=--arch=$arch root=$arch tested=$arch ;;
  old) arch=$native how=--arch=$arch root=$arch tested='' package=$(old_source) ;;
  *) arch=$build how=--host=$arch root=$native tested= ;;
  esac
  # i386 under linux32, as the daemons run it on a 64-bit kernel: the
  # build machine is then an i686.
  personality=()
  [ "$arch" != i386 ] || personality=(linux32)
  step "$build: $arch ($how)"
  out=$work/build-$build
  mkdir "$out"
  chroot=$(tarball buildd "$root")
  testbed=
  [ -z "$tested" ] || testbed=$(tarball minbase "$tested")
  config ${tested:+"$tested" "$testbed"} >"$out/sbuildrc"
  [ "$build" != old ] || options=(--profiles=nocheck) nocheck=(DEB_BUILD_OPTIONS=nocheck)
  (cd "$out" && env SBUILD_CONFIG="$out/sbuildrc" "${nocheck[@]}" "${personality[@]}" sbuild -d "$distribution" \
    --chroot="$chroot" "$how" "${options[@]}" -j"$(nproc)" --no-apt-upgrade --no-apt-distupgrade \
    "$package") >/dev/null 2>&1 || {
    tail -n 100 "$out"/pathjoin_*_"$arch".build
    fail "$arch: sbuild failed"
  }
  [ -z "${PATHJOIN_DEBS-}" ] || { mkdir -p "$PATHJOIN_DEBS/$build" && cp "$out"/*.deb "$PATHJOIN_DEBS/$build"; }
  [ "$build" != old ] || continue
  log=$(echo "$out"/pathjoin_*_"$arch".build)
  grep -E '^(Autopkgtest): ' "$log" || true
  [ -z "$tested" ] || grep -qE '^installed-tree +PASS' "$log" || { tail -n 60 "$log"; fail "$arch: autopkgtest ran no test"; }
  mkdir "$work/lint/$build"
  cp "$out"/*.changes "$out"/*.buildinfo "$out"/*.deb "$work/lint/$build"
  cp "$log" "$work/lint/$build/build.log"
done

# The suite's lintian, on every build at once, in a system of its own that
# mmdebstrap makes, uses and drops (its hooks run as its root); then the
# check of each build, with its log and lintian's.
step "lintian, $suite's, on the source and each build"
lintian_options "$suite"
{
  echo 'cd /lint && for changes in source/*.dsc */*.changes; do'
  echo "  lintian $(printf "'%s' " "${lintian_options[@]}")\"\$changes\" >\"\${changes%/*}/lintian.log\" 2>&1 ||"
  echo '    echo "$changes" >>failed'
  echo 'done; lintian --version >version'
} >"$work/lint/lint.sh"
mkdir "$work/lint/source"
cp "$dsc" "$work"/source/pathjoin_*.tar.* "$work/lint/source"
mmdebstrap --mode=unshare --variant=minbase --include=lintian --aptopt='Acquire::Check-Valid-Until "false"' \
  --customize-hook='mkdir "$1/lint"' --customize-hook="sync-in $work/lint /lint" --customize-hook='chroot "$1" sh /lint/lint.sh' \
  --customize-hook="sync-out /lint $work/lint" "$suite" /dev/null "$(apt_mirror)" >"$work/lint.log" 2>&1 ||
  { tail -n 30 "$work/lint.log"; fail "no lintian ran"; }
for dir in "$work"/lint/*/; do
  build=$(basename "$dir")
  echo "== $build: $(cat "$work/lint/version")"
  grep -E '^[EWIN]: ' "$dir/lintian.log" || true
  ! grep -q "^$build/" "$work/lint/failed" 2>/dev/null || fail "$build: lintian reports errors or warnings"
  [ "$build" != source ] || continue
  cat "$dir/build.log" "$dir/lintian.log" >"$dir/check.log"
  bash "$here/deb_check.sh" "$(echo "$dir"*.changes)" "$dir/check.log"
done
step "passed"
