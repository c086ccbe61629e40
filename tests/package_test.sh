#!/usr/bin/env bash
# Builds the .deb and the tarball of the build with cpack, under umask 077,
# checks the .deb's fields, unpacks it into a scratch folder (nothing is
# installed on the machine), runs the command from there, and has lintian
# judge it: no error and no warning but for the first upload's, and no
# override that is not used. The files in the packages are stripped by
# cpack, whatever the build type, and every folder is 0755 whatever the
# umask. The .deb has no maintainer scripts, names the C library at the
# version of the newest symbol that its files need, neither older nor
# newer, and holds the Debian changelog for its own version, and lintian's
# overrides where the command is static, which a plain install does not.
# Making it leaves the build's install_manifest.txt, a user's record of
# their own install, as it was. The bash builtin, where the build has it,
# is executable and passes its tests unpacked.
# Usage: package_test.sh BUILD_DIR VERSION CONFIG COMMAND_LINK BUILTIN CLI_TEST
#   COMMAND_LINK is static-pie, static or dynamic.
set -euo pipefail
build=$1 version=$2 config=$3 command_link=$4 builtin=$5 cli_test=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }
for tool in dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev dpkg-parsechangelog:dpkg-dev lintian:lintian; do
  if ! command -v "${tool%:*}" >/dev/null; then
    # Where the package is to be made, as the deb preset makes it, an
    # untested one must not pass for tested.
    [ -z "${CI:-}${PATHJOIN_PACKAGE_TEST_REQUIRED:-}" ] ||
      fail "${tool%:*} is missing (Debian: ${tool#*:}), so the package cannot be tested"
    echo "package test: ${tool%:*} is missing (Debian: ${tool#*:}); skipped"
    exit 77
  fi
done

manifest=$build/install_manifest.txt
before=$(cat "$manifest" 2>/dev/null || echo none)
(cd "$build" && umask 077 && cpack -G "DEB;TGZ" -C "$config" -B "$work" >/dev/null)
[ "$(cat "$manifest" 2>/dev/null || echo none)" = "$before" ] || fail "cpack changed install_manifest.txt"
deb=$(echo "$work"/pathjoin_*.deb)
[ -f "$deb" ] || fail "cpack made no .deb"
[ -f "$work/pathjoin-$version-Linux.tar.gz" ] || fail "cpack made no tarball"

[ "$(dpkg-deb -f "$deb" Package)" = pathjoin ] || fail "Package is '$(dpkg-deb -f "$deb" Package)'"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "Version is '$(dpkg-deb -f "$deb" Version)'"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "Section is '$(dpkg-deb -f "$deb" Section)'"

dpkg-deb -e "$deb" "$work/control"
scripts=$(cd "$work/control" && ls | grep -vx -e control -e md5sums || true)
[ -z "$scripts" ] || fail "the .deb has maintainer scripts: $scripts"
dpkg-deb -x "$deb" "$work/root"
modes=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print $1, $6 }')
[ -z "$modes" ] || fail "under umask 077, folders not 0755: $modes"
for f in usr/share/doc/pathjoin/changelog.Debian.gz usr/share/man/man1/pathjoin.1.gz usr/share/man/man3/resolve_path.3.gz; do
  [ -f "$work/root/$f" ] || fail "the .deb has no $f"
done
debian_version=$(gzip -dc "$work/root/usr/share/doc/pathjoin/changelog.Debian.gz" |
  dpkg-parsechangelog -l - -S Version)
[ "$debian_version" = "$version-1" ] || fail "the Debian changelog is for $debian_version, not $version-1"
overrides=$work/root/usr/share/lintian/overrides/pathjoin
case $command_link in
dynamic) [ ! -e "$overrides" ] || fail "a dynamic command has lintian overrides" ;;
*) [ -f "$overrides" ] || fail "the .deb has no lintian overrides for its static command" ;;
esac
got=$("$work/root/usr/bin/pathjoin" ../x /usr/lib)
[ "$got" = /usr/x ] || fail "the unpacked command printed '$got'"
[[ $(readelf -S "$work/root/usr/bin/pathjoin") != *.symtab* ]] || fail "the command is not stripped"
if [ "$command_link" != dynamic ]; then
  [[ $(readelf -l "$work/root/usr/bin/pathjoin") != *INTERP* ]] || fail "the command is not static"
fi

# Depends names the C library at the version of the newest symbol that
# any file needs, or nothing where no file needs it.
needed=$(find "$work/root" -type f -exec objdump -T {} + 2>/dev/null | grep -o 'GLIBC_[0-9.]*' | sort -uV |
  tail -n 1 || true)
depends=$(dpkg-deb -f "$deb" Depends)
want=${needed:+"libc6 (>= ${needed#GLIBC_})"}
[ "$depends" = "$want" ] || fail "Depends is '$depends', but the files need '$want'"
echo "Depends: '$depends', as the files need"

if [ "$builtin" = ON ]; then
  [ -f "$work/root/usr/lib/bash/pathjoin" ] || fail "the .deb has no usr/lib/bash/pathjoin"
  [ -x "$work/root/usr/lib/bash/pathjoin" ] || fail "the .deb's usr/lib/bash/pathjoin is not executable"
  [[ $(readelf -S "$work/root/usr/lib/bash/pathjoin") != *.symtab* ]] || fail "the builtin is not stripped"
  PATHJOIN_TEST_BUILTIN_DIR=$work/root/usr/lib/bash "$cli_test" --gtest_filter='builtin.*:-*allocation*' \
    --gtest_brief=1 >"$work/builtin" 2>&1 || { cat "$work/builtin"; fail "the unpacked builtin fails its tests"; }
  echo "usr/lib/bash/pathjoin: the builtin's tests pass on it"
fi

# Errors and warnings fail the test, but for the first upload's, which
# closes no bug; the notes are shown.
lintian --display-info --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" >"$work/lintian" 2>&1 ||
  { cat "$work/lintian"; fail "lintian reports errors or warnings"; }
! grep -F unused-override "$work/lintian" || fail "lintian has overrides that it does not use"
grep -v '^running with root privileges' "$work/lintian" || true
echo "$(basename "$deb"): fields right, no maintainer scripts, the unpacked command runs, lintian reports no warning"
