#!/usr/bin/env bash
# The README's promises on a minimal Debian, made with debootstrap
# --variant=minbase from the mirror that apt uses here, which installs no
# Recommends, as many container images do, at each stage of a new user's
# machine; root installs packages, and an ordinary user, "user", does all
# the rest:
#   1. the README's package line alone (with git, to clone): in a fresh
#      clone of this tree's HEAD, its two commands word for word; the tests
#      that want a missing tool skip, exactly those that configure named,
#      and nothing fails;
#   2. the tests' tools line as well: the test command again, in the same
#      clone, and nothing skips;
#   3. on a copy of the system as debootstrap made it, none of the README's
#      packages there: its route to the .deb, each line as root where the
#      README says so: the build dependencies, dpkg-buildpackage, dpkg -i
#      and dpkg -r. lintian, that release's, checks the packages, and
#      deb_check.sh the rest; what they install runs, and dpkg -r leaves
#      none of their files.
# With clang, stages 1 and 2 run once more with CC=clang CXX=clang++ in a
# clone of its own, with clang installed as a user would.
# Needs root and debootstrap; prints the toolchain's versions.
# Usage: minimal_machine.sh SUITE [clang]   (SUITE: bookworm, trixie, sid, ...)
set -euo pipefail
suite=$1 clang=${2:-}
source=$(cd "$(dirname "$0")/../.." && pwd)
readme=$source/README.md
test_name="minimal $suite"
# shellcheck source=tests/lib.sh
. "$source/tests/lib.sh"
work=$(mktemp -d)
root=$work/$suite
trap 'rm -rf --one-file-system "$work"' EXIT
step() { echo "== $suite: $*"; }

step "debootstrap --variant=minbase $suite; then no Recommends, and a user"
minimal_system "$suite" "$root"
# The bare system, kept for the .deb's route.
cp -a "$root" "$work/bare"
echo 'APT::Install-Recommends "false";' >"$root/etc/apt/apt.conf.d/99no-recommends"
in_system "$root" 'useradd --create-home user'
in_root() { in_system "$root" "$1"; }
as_user() { as_user_in "$root" "$1"; }

# The README's lines, as it gives them.
packages=$(grep -m1 '^apt-get install cmake ' "$readme") || fail "the README has no package line"
test_tools=$(grep -m1 '^apt-get install .*strace ' "$readme") || fail "the README has no line of the tests' tools"
first=$(grep -m1 '^cmake --preset release && ' "$readme") || fail "the README has no first command"
second=$(grep -m1 '^cmake --workflow --preset release$' "$readme") || fail "the README has no second command"
deb_route=$(sed -n '/^apt-get build-dep \.\/ /,/^dpkg -r pathjoin/p' "$readme")
[[ $deb_route == *dpkg-buildpackage* && $deb_route == *'dpkg -i'* ]] || fail "the README has no route to the .deb"
install() {  # install COMMAND: an apt-get install line, as the README gives it
  in_root "apt-get update -q >/dev/null && ${1/apt-get install/apt-get install -q} >/dev/null" || fail "$1 failed"
}
step "$packages git${clang:+; apt-get install clang}"
install "$packages git"
[ -z "$clang" ] || install "apt-get install clang"
in_root "for c in cmake g++ bash $clang; do \$c --version | head -n 1; done
  dpkg-query -W libgtest-dev musl-dev bash-builtins" </dev/null

clone() {
  rm -rf "$root/home/user/$1" && git clone -q "$source" "$root/home/user/$1"
  chown -R "$(in_root 'id -u user'):$(in_root 'id -g user')" "$root/home/user/$1"
}
# named LOG: the tests that its configure said would skip (lib.sh's
# skipped LOG: those that skipped).
named() { sed -n 's/^-- pathjoin: .* is missing (Debian: .*), so \(.*\) will skip$/\1/p' "$1" | sed 's/ and /\n/g' | sort; }
second() {  # second DIR ENV...: the README's test command
  local dir=$1
  shift
  step "$* $second"
  as_user "cd ~/$dir && export $* && $second" >"$work/second.log" 2>&1 || {
    tail -n 80 "$work/second.log"
    as_user "cd ~/$dir && ctest --test-dir build/release --rerun-failed --output-on-failure" | tail -n 150 || true
    fail "the second command failed"
  }
  grep -E '^-- pathjoin:|^[0-9]+% tests passed' "$work/second.log"
}
commands() {  # commands DIR ENV...: the README's two commands, in a fresh clone
  local dir=$1
  clone "$dir"
  shift
  step "$* $first"
  got=$(as_user "cd ~/$dir && export $* && { $first; } 2>&1 | tail -n 1")
  [ "$got" = /usr/x ] || fail "the first command ended with '$got'"
  second "$dir" "$@"
  [ "$(skipped "$work/second.log")" = "$(named "$work/second.log")" ] ||
    fail "the tests that skipped ($(skipped "$work/second.log" | xargs)) are not those that configure named ($(named "$work/second.log" | xargs))"
  [ -n "$(skipped "$work/second.log")" ] || fail "no test skipped without the tests' tools"
  echo "skipped, as configure named them: $(skipped "$work/second.log" | xargs)"
}
commands gcc CC=gcc CXX=g++
[ -z "$clang" ] || commands clang CC=clang CXX=clang++

nothing_skips() {  # nothing_skips DIR ENV...: the README's test command again, with the tests' tools
  second "$@"
  if [ -n "$(skipped "$work/second.log")" ] || grep -E 'is missing \(Debian' "$work/second.log"; then
    fail "with the tests' tools, tests still skip"
  fi
}
step "$test_tools"
install "$test_tools"
nothing_skips gcc CC=gcc CXX=g++
[ -z "$clang" ] || nothing_skips clang CC=clang CXX=clang++

# The .deb, as the README makes it on the bare system, installs and
# removes: lintian for the checks, which the README suggests.
root=$work/bare
in_root 'useradd --create-home user'
clone pathjoin
install "apt-get install lintian"
step "the README's .deb route"
while IFS= read -r line; do
  case $line in
  'dpkg -r pathjoin'*)
    # Installed: the command, and the builtin through the shell file.
    as_user 'pathjoin ../x /usr/lib && bash --norc -c "source /usr/share/pathjoin/pathjoin.bash && type -t pathjoin"' |
      tr '\n' ' ' | grep -qx '/usr/x builtin ' || fail "the installed .deb does not serve the command and the builtin"
    files=$(in_root 'dpkg -L pathjoin pathjoin-bash-builtin libpathjoin-dev')
    ;;
  esac
  command=${line%%#*}
  echo "\$ $line"
  case $line in
  *'# as root') in_root "cd /home/user/pathjoin && $command" ;;
  *) as_user "cd ~/pathjoin && $command" ;;
  esac </dev/null >"$work/route.log" 2>&1 || { tail -n 80 "$work/route.log"; fail "'$line' failed"; }
  [[ $line != dpkg-buildpackage* ]] || as_user 'cat >build.log' <"$work/route.log"
done <<<"$deb_route"
left=$(in_root 'while read -r f; do [ -f "$f" ] && echo "$f"; done' <<<"$files" || true)
[ -z "$left" ] || fail "dpkg -r left: $left"
echo "dpkg -r left none of the packages' files"
as_user '. pathjoin/tests/lib.sh && lintian_options && lintian "${lintian_options[@]}" pathjoin_*.changes >>build.log 2>&1 ||
  { tail -n 30 build.log; exit 1; }
  bash pathjoin/tests/debs/deb_check.sh pathjoin_*.changes build.log'
step "passed"
