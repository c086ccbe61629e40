#!/usr/bin/env bash
# The release's files agree: the version in CMakeLists.txt has a heading
# "## VERSION (YYYY-MM-DD)" in CHANGELOG.md, and debian/changelog's newest
# entry is of that upstream version exactly (1.5.01-1 is not 1.5.0's) and
# of that date, read in UTC whatever the machine's time zone. CI checks
# the tree with it; the packages' tests do not, since a packager's own
# revision (dch -i, a backport, a binNMU) is dated by its upload.
# Usage: release_check.sh [TREE]
set -euo pipefail
tree=${1:-$(dirname "$0")/../..}
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
test_name="release check"
version=$(sed -n 's/^project(pathjoin VERSION \([0-9.]*\) .*/\1/p' "$tree/CMakeLists.txt")
date=$(sed -n "s/^## ${version//./\\.} (\([0-9-]*\))$/\1/p" "$tree/CHANGELOG.md")
debian_version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
debian_date=$(date -u -d "@$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Timestamp)" +%F)
upstream=${debian_version%-*}
if [ -z "$version" ] || [ -z "$date" ] || [ "${upstream#*:}" != "$version" ] || [ "$debian_date" != "$date" ]; then
  fail "CMakeLists.txt is at ${version:-no version} of ${date:-no date in CHANGELOG.md}; debian/changelog at $debian_version of $debian_date"
fi
echo "version $version of $date; debian/changelog: $debian_version of $debian_date"
