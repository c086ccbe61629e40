#!/usr/bin/env bash
# The upgrade from 1.5.0's one package to this tree's three, on a minimal
# SUITE made by mmdebstrap, each way in a copy of its own:
#   - dpkg -i of the new .debs over 1.5.0, in either order: whether dpkg
#     takes them or refuses, nothing is left half-installed, dpkg --audit
#     is empty, and every installed package has all of its files;
#   - apt-get install ./... of them: all three installed, with every file;
#   - piuparts' install, upgrade (from 1.5.0 in a local repository) and
#     purge test.
# OLD and NEW are folders of .debs that sbuild_debs.sh built on SUITE
# (builds old and native). Needs root, as piuparts does; bwrap,
# mmdebstrap and piuparts.
# Usage: upgrade_test.sh SUITE OLD NEW
set -euo pipefail
suite=$1 old=$(cd "$2" && pwd) new=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
test_name="upgrade test on $suite"
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
work=$(mktemp -d)
trap 'rm -rf --one-file-system "$work"' EXIT
step() { echo "== upgrade on $suite: $*"; }

step "mmdebstrap --variant=minbase $suite"
mmdebstrap --variant=minbase --aptopt='Acquire::Check-Valid-Until "false"' --aptopt='APT::Get::Assume-Yes "true"' \
  "$suite" "$work/base.tar.gz" "$(apt_mirror)" >"$work/mmdebstrap.log" 2>&1 || { tail -n 30 "$work/mmdebstrap.log"; fail "mmdebstrap failed"; }
debs=("$new"/pathjoin_*.deb "$new"/pathjoin-bash-builtin_*.deb "$new"/libpathjoin-dev_*.deb)
names="pathjoin pathjoin-bash-builtin libpathjoin-dev"

# in_copy NAME SCRIPT: SCRIPT as root in a new copy of the base, with the
# old and new .debs in /debs/old and /debs/new, after 1.5.0's install.
in_copy() {
  local root=$work/$1
  mkdir "$root"
  tar -C "$root" -xzf "$work/base.tar.gz"
  mkdir -p "$root/debs"
  cp -r "$old" "$root/debs/old" && cp -r "$new" "$root/debs/new"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  in_system "$root" "dpkg -i /debs/old/pathjoin_1.5.0-*.deb >/dev/null
    $2"
}
# What every way must leave: no package half-installed, nothing for dpkg
# --audit, and every file of each package that is installed.
sound='[ -z "$(dpkg --audit)" ] || { dpkg --audit; exit 1; }
  for p in '"$names"'; do
    status=$(dpkg-query -W -f="\${db:Status-Abbrev}" "$p" 2>/dev/null || true)
    # (Installed, or not at all: a refused unpack leaves "in ".)
    case $status in "ii " | ?n" " | "") ;; *) echo "$p is left $status"; exit 1 ;; esac
    [ "$status" != "ii " ] || dpkg -L "$p" | while read -r f; do [ -e "$f" ] || { echo "$p: $f is missing"; exit 1; }; done
  done
  dpkg-query -W -f="\${Package} \${Version} \${db:Status-Abbrev}\n" '"$names"' 2>/dev/null || true'

for order in "libpathjoin-dev pathjoin-bash-builtin pathjoin" "pathjoin pathjoin-bash-builtin libpathjoin-dev"; do
  step "dpkg -i over 1.5.0: $order"
  files=$(for p in $order; do echo "/debs/new/${p}_*.deb"; done | xargs)
  in_copy "dpkg-${order%% *}" "dpkg -i $files >/tmp/dpkg.log 2>&1 && echo 'dpkg took them' || { echo 'dpkg refused:'; grep -E 'would break|depends on' /tmp/dpkg.log | sort -u; }
    $sound" || fail "dpkg -i in the order $order left the system unsound"
done

step "apt-get install ./... over 1.5.0"
in_copy apt "apt-get update -q >/dev/null && apt-get install -q $(for p in $names; do echo "/debs/new/${p}_*.deb"; done | xargs) >/tmp/apt.log 2>&1 ||
    { tail -n 30 /tmp/apt.log; exit 1; }
  $sound
  for p in $names; do [ \"\$(dpkg-query -W -f='\${Version}' \$p)\" = $(dpkg-deb -f "${debs[0]}" Version) ] || exit 1; done" ||
  fail "apt-get install did not upgrade to the three packages"

step "piuparts: install, upgrade from 1.5.0, purge"
mkdir "$work/repo"
cp "$old"/pathjoin_1.5.0-*.deb "$work/repo"
(cd "$work/repo" && dpkg-scanpackages . >Packages 2>/dev/null)
# (apt's apt-extracttemplates leaves debconf's scratch folder, which is no
# package's.)
piuparts -b "$work/base.tar.gz" -d "$suite" -m "$(apt_mirror)" --no-check-valid-until --ignore=/var/cache/debconf/tmp.ci/ \
  --extra-repo "deb [trusted=yes] file://$work/repo ./" --bindmount "$work/repo" "${debs[@]}" >"$work/piuparts.log" 2>&1 ||
  { tail -n 60 "$work/piuparts.log"; fail "piuparts failed"; }
grep -E 'INFO: (Installation of|Upgrade|PASS)' "$work/piuparts.log" | sed 's/^[0-9.ms]* //'
step "passed"
