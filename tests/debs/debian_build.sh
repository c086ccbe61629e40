#!/usr/bin/env bash
# The .debs, made as the README says and as an ordinary user: the source
# package of this tree (lib.sh's source_package), then dpkg-buildpackage
# -b (on every core, -Jauto) in it, and so by debhelper's cmake build
# system (build type None, /usr, the multiarch LIBDIR, dpkg-buildflags
# with every hardening feature, every test in dh_auto_test); lintian on
# them, then deb_check.sh; then debian/rules binary by itself.
# Usage: debian_build.sh        in a scratch copy of this tree
#        debian_build.sh dch    the same after a packager's own revision (dch -i)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
test_name="Debian build"
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
[ "$(id -u)" != 0 ] || fail "run it as an ordinary user, as the build daemons and the README build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source_package "$work" "${1-}"
echo "dpkg-buildpackage -b -us -uc -Jauto, under umask $(umask)"
(cd "$work/pathjoin" && dpkg-buildpackage -b -us -uc -Jauto) >"$work/log" 2>&1 || { tail -n 150 "$work/log"; fail "dpkg-buildpackage failed"; }
grep -E '^(dh_auto_configure|[0-9]+% tests passed|Total Test time)' "$work/log" || true
changes=$(echo "$work"/pathjoin_*.changes)
lintian "${lintian_options[@]}" "$changes" >>"$work/log" 2>&1 ||
  { tail -n 40 "$work/log"; fail "lintian reports errors or warnings"; }
bash "$here/deb_check.sh" "$changes" "$work/log"

# debian/rules by itself, as a packager may run it, without
# dpkg-buildpackage's environment: the builtin still holds to its bash.
echo "fakeroot debian/rules binary, in a clean environment, with nocheck"
rm -f "$work"/*.deb
(cd "$work/pathjoin" && debian/rules clean && env -i PATH=/usr/bin:/bin HOME="$HOME" DEB_BUILD_OPTIONS=nocheck \
  fakeroot debian/rules binary) >"$work/log" 2>&1 || { tail -n 40 "$work/log"; fail "debian/rules binary failed"; }
holds_bash "$(echo "$work"/pathjoin-bash-builtin_*.deb)" "${BASH_VERSINFO[0]}.${BASH_VERSINFO[1]}"
echo "Depends: $(dpkg-deb -f "$work"/pathjoin-bash-builtin_*.deb Depends)"
