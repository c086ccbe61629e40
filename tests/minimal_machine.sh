#!/usr/bin/env bash
# The README's two commands, word for word, on a minimal Debian made with
# debootstrap --variant=minbase, with only the packages that the README
# names: first its list alone, then with the two that it calls worth
# having. Each run starts from a fresh clone of this tree's HEAD. Needs
# root, debootstrap and the mirror that apt uses.
# Usage: minimal_machine.sh RELEASE [MIRROR]   (RELEASE: bookworm, trixie, ...)
set -euo pipefail
release=$1
mirror=${2:-$({ cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true; } |
  sed -n 's/^URIs: *\(http[^ ]*\).*/\1/p; s/^deb \(http[^ ]*\) .*/\1/p' | head -n 1)}
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
root=$work/$release
cleanup() {
  for m in dev/pts dev proc; do umount "$root/$m" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "minimal $release: $*" >&2; exit 1; }

echo "== debootstrap --variant=minbase $release from $mirror"
debootstrap --variant=minbase "$release" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 30 "$work/debootstrap.log"; fail "debootstrap failed"; }
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
in_root() { chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 bash -c "$1"; }

# The README's list of packages, as it says it, and its two commands.
packages=$(tr '\n' ' ' <"$source/README.md" | sed -n 's/.*the tests need GoogleTest\. On Debian: `\([^`]*\)`.*/\1/p')
[[ $packages == *libgtest-dev* ]] || fail "the README's list of packages was not found"
first=$(grep -m1 '^cmake --preset release && ' "$source/README.md")
second=$(grep -m1 '^cmake --workflow --preset release$' "$source/README.md")
for extra in "" "musl-tools bash-builtins"; do
  echo "== apt-get install $packages git $extra"
  in_root "apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    $packages git $extra >/dev/null" || fail "apt-get install failed"
  rm -rf "$root/root/pathjoin"
  git clone -q "$source" "$root/root/pathjoin"
  echo "== $first"
  got=$(in_root "cd /root/pathjoin && { $first; } 2>&1 | tail -n 1")
  [ "$got" = /usr/x ] || fail "the first command ended with '$got'"
  echo "$got"
  echo "== $second"
  in_root "cd /root/pathjoin && $second" >"$work/second.log" 2>&1 || { tail -n 60 "$work/second.log"; fail "the second command failed"; }
  grep -E '^-- pathjoin:|^[0-9]+% tests passed|^The following tests did not run|Skipped|\(Skipped\)' "$work/second.log" || true
done
echo "minimal $release: both of the README's commands passed, with its list alone and with musl-tools and bash-builtins"
