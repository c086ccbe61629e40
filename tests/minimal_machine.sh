#!/usr/bin/env bash
# The README's promises on a minimal Debian, made with debootstrap
# --variant=minbase from the mirror that apt uses here: its package lines
# installed as it says them (with git, to clone), then, in a fresh clone of
# this tree's HEAD, its two commands word for word, with no test skipped,
# and its route to the .deb: the build dependencies, dpkg-buildpackage,
# dpkg -i and dpkg -r. The .deb is checked as tests/debian_build.sh checks
# one (lintian with it), what it installs runs, and dpkg -r leaves none of
# its files. With clang, the test command runs once more with CC=clang
# CXX=clang++ in a fresh clone, with clang installed as a user would.
# Needs root and debootstrap; prints the toolchain's versions.
# Usage: minimal_machine.sh SUITE [clang]   (SUITE: bookworm, trixie, sid, ...)
set -euo pipefail
suite=$1 clang=${2:-}
mirror=$({ cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true; } |
  sed -n 's/^URIs: *\(http[^ ]*\).*/\1/p; s/^deb \(http[^ ]*\) .*/\1/p' | head -n 1)
source=$(cd "$(dirname "$0")/.." && pwd)
readme=$source/README.md
work=$(mktemp -d)
root=$work/$suite
cleanup() {
  for m in dev/pts dev proc; do umount "$root/$m" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "minimal $suite: $*" >&2; exit 1; }
step() { echo "== $suite: $*"; }

step "debootstrap --variant=minbase $suite"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 30 "$work/debootstrap.log"; fail "debootstrap failed"; }
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The mirror is a snapshot, past the Valid-Until of a suite that moves.
echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99snapshot"
# apt answers yes, as the user at the README's commands would.
echo 'APT::Get::Assume-Yes "true";' >"$root/etc/apt/apt.conf.d/99assume-yes"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
in_root() {
  chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    bash -ec "$1"
}

# The README's lines, as it gives them.
packages=$(grep -m1 '^apt-get install cmake ' "$readme") || fail "the README has no package line"
test_tools=$(grep -m1 '^apt-get install strace ' "$readme") || fail "the README has no line of the tests' tools"
first=$(grep -m1 '^cmake --preset release && ' "$readme") || fail "the README has no first command"
second=$(grep -m1 '^cmake --workflow --preset release$' "$readme") || fail "the README has no second command"
deb_route=$(sed -n '/^apt-get build-dep \.\/$/,/^dpkg -r pathjoin$/p' "$readme")
[[ $deb_route == *dpkg-buildpackage* && $deb_route == *'dpkg -i'* ]] || fail "the README has no route to the .deb"
install() {  # install COMMAND: an apt-get install line, without recommends, as a minimal machine has none
  in_root "apt-get update -q >/dev/null && ${1/apt-get install/apt-get install -q --no-install-recommends} >/dev/null" ||
    fail "$1 failed"
}
step "$packages git; $test_tools${clang:+; apt-get install clang}"
install "$packages git"
install "$test_tools"
[ -z "$clang" ] || install "apt-get install clang"
in_root "for c in cmake g++ bash $clang; do \$c --version | head -n 1; done
  dpkg-query -W libgtest-dev musl-tools bash-builtins devscripts" </dev/null

clone() { rm -rf "$root/root/pathjoin" && git clone -q "$source" "$root/root/pathjoin"; }
commands() {  # commands [ENV...]: the README's two commands, in a fresh clone
  clone
  step "$* $first"
  got=$(in_root "cd /root/pathjoin && export $* && { $first; } 2>&1 | tail -n 1")
  [ "$got" = /usr/x ] || fail "the first command ended with '$got'"
  step "$* $second"
  in_root "cd /root/pathjoin && export $* && $second" >"$work/second.log" 2>&1 ||
    { tail -n 80 "$work/second.log"; fail "the second command failed"; }
  grep -E '^-- pathjoin:|^[0-9]+% tests passed' "$work/second.log"
  ! grep -E 'The following tests did not run|\(Skipped\)' "$work/second.log" || fail "tests skipped"
}
commands CC=gcc CXX=g++
[ -z "$clang" ] || commands CC=clang CXX=clang++

# The .deb, as the README makes it, installs and removes: lintian for the
# checks, which the README suggests.
clone
install "apt-get install lintian"
step "the README's .deb route"
while IFS= read -r line; do
  case $line in
  'dpkg -r pathjoin')
    # Installed: the command, and the builtin through the shell file.
    in_root 'pathjoin ../x /usr/lib && bash --norc -c "source /usr/share/pathjoin/pathjoin.bash && type -t pathjoin"' |
      tr '\n' ' ' | grep -qx '/usr/x builtin ' || fail "the installed .deb does not serve the command and the builtin"
    files=$(in_root 'dpkg -L pathjoin')
    ;;
  esac
  echo "\$ $line"
  in_root "cd /root/pathjoin && $line" </dev/null >"$work/route.log" 2>&1 || { tail -n 80 "$work/route.log"; fail "'$line' failed"; }
  [[ $line != dpkg-buildpackage* ]] || cp "$work/route.log" "$work/build.log"
done <<<"$deb_route"
left=$(in_root 'while read -r f; do [ -f "$f" ] && echo "$f"; done' <<<"$files" || true)
[ -z "$left" ] || fail "dpkg -r left: $left"
echo "dpkg -r pathjoin left none of its files"
deb=$(echo "$root"/root/pathjoin_*.deb)
cp "$work/build.log" "$root/root/build.log"
in_root "cd /root/pathjoin && bash tests/debian_build.sh /root/$(basename "$deb") /root/build.log"
step "passed"
