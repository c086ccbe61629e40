#!/usr/bin/env bash
# release_check.sh on small trees of its three files, each row a release
# and debian/changelog's entry for it, and whether they agree. The dates
# lie near midnight, read in a time zone far from UTC.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
test_name="release check test"
command -v dpkg-parsechangelog >/dev/null || { echo "dpkg-parsechangelog is missing (Debian: dpkg-dev)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debian"
while read -r want version heading debian date; do
  echo "project(pathjoin VERSION $version DESCRIPTION \"x\"" >"$work/CMakeLists.txt"
  printf '# Changelog\n\n## %s\n\n- A change.\n' "${heading//_/ }" >"$work/CHANGELOG.md"
  printf 'pathjoin (%s) unstable; urgency=medium\n\n  * A change.\n\n -- A <a@example.org>  %s\n' \
    "$debian" "${date//_/ }" >"$work/debian/changelog"
  got=agree
  TZ=America/Los_Angeles bash "$here/release_check.sh" "$work" >/dev/null 2>&1 || got=differ
  [ "$got" = "$want" ] || fail "$version, '${heading//_/ }', $debian of '${date//_/ }': the check says they $got"
done <<'ROWS'
agree  1.5.0 1.5.0_(2026-12-21)   1.5.0-1   Mon,_21_Dec_2026_00:30:00_+0000
agree  1.5.0 1.5.0_(2026-12-21)   1:1.5.0-1 Mon,_21_Dec_2026_23:30:00_+0000
agree  1.5.0 1.5.0_(2026-12-21)   1.5.0-1   Mon,_21_Dec_2026_09:00:00_+0900
differ 1.5.0 1.5.0_(2026-12-21)   1.5.01-1  Mon,_21_Dec_2026_00:30:00_+0000
differ 1.5.0 1.5.0_(2026-12-21)   1.5.0-1   Sun,_20_Dec_2026_23:30:00_+0000
differ 1.5.0 1.5.0_(2026-12-21)   1.5.0-1   Mon,_21_Dec_2026_00:30:00_+0100
differ 1.5.0 Unreleased           1.5.0-1   Mon,_21_Dec_2026_00:30:00_+0000
differ 1.5.0 1.5.1_(2026-12-21)   1.5.0-1   Mon,_21_Dec_2026_00:30:00_+0000
ROWS
echo "release_check.sh: each row as it should"
