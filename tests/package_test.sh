#!/usr/bin/env bash
# Builds the .deb and the tarball of the build with cpack, checks the
# .deb's fields, unpacks it into a scratch folder (nothing is installed on
# the machine), runs the command from there, and has lintian judge it:
# no error and no warning but for the first upload's. The files in the
# packages are stripped by cpack, whatever the build type. The .deb has no
# maintainer scripts, names the C library at the version its files need,
# and holds the lintian overrides and the Debian changelog, which a plain
# install does not. The bash builtin, where the build has it, passes its
# tests unpacked.
# Usage: package_test.sh BUILD_DIR VERSION CONFIG STATIC BUILTIN CLI_TEST
set -euo pipefail
build=$1 version=$2 config=$3 static=$4 builtin=$5 cli_test=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }
for tool in dpkg-deb lintian; do
  if ! command -v $tool >/dev/null; then
    [ -z "${CI:-}" ] || fail "$tool is missing"
    echo "package test: $tool is missing (Debian: dpkg, lintian); skipped"
    exit 77
  fi
done

(cd "$build" && cpack -G "DEB;TGZ" -C "$config" -B "$work" >/dev/null)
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
for f in usr/share/lintian/overrides/pathjoin usr/share/doc/pathjoin/changelog.Debian.gz; do
  [ -f "$work/root/$f" ] || fail "the .deb has no $f"
done
got=$("$work/root/usr/bin/pathjoin" ../x /usr/lib)
[ "$got" = /usr/x ] || fail "the unpacked command printed '$got'"
[[ $(readelf -S "$work/root/usr/bin/pathjoin") != *.symtab* ]] || fail "the command is not stripped"
if [ "$static" = ON ]; then
  [[ $(readelf -l "$work/root/usr/bin/pathjoin") != *INTERP* ]] || fail "the command is not static"
fi

# Depends names the C library at the version of the newest symbol that
# any file needs.
needed=$(find "$work/root" -type f -exec objdump -T {} + 2>/dev/null | grep -o 'GLIBC_[0-9.]*' | sort -uV |
  tail -n 1 || true)
depends=$(dpkg-deb -f "$deb" Depends)
have=${depends#"libc6 (>= "} have=${have%)}
[ -z "$needed" ] || [ "$(printf '%s\n' "$have" "${needed#GLIBC_}" | sort -V | tail -n 1)" = "$have" ] ||
  fail "Depends is '$depends', but a file needs $needed"

if [ "$builtin" = ON ]; then
  [ -f "$work/root/usr/lib/bash/pathjoin" ] || fail "the .deb has no usr/lib/bash/pathjoin"
  [[ $(readelf -S "$work/root/usr/lib/bash/pathjoin") != *.symtab* ]] || fail "the builtin is not stripped"
  PATHJOIN_TEST_BUILTIN_DIR=$work/root/usr/lib/bash "$cli_test" --gtest_filter='builtin.*:-*allocation*' \
    --gtest_brief=1 >"$work/builtin" 2>&1 || { cat "$work/builtin"; fail "the unpacked builtin fails its tests"; }
  echo "usr/lib/bash/pathjoin: the builtin's tests pass on it"
fi

# Errors and warnings fail the test, but for the first upload's, which
# closes no bug; the notes are shown.
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" >"$work/lintian" 2>&1 ||
  { cat "$work/lintian"; fail "lintian reports errors or warnings"; }
grep -v '^running with root privileges' "$work/lintian" || true
echo "$(basename "$deb"): fields right, no maintainer scripts, the unpacked command runs, lintian reports no warning"
