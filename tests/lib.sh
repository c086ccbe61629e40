# What the tests' scripts share, sourced by each. Each rule about the
# files that the build makes is written here once.

# fail MESSAGE: the test fails, named by its script's $test_name.
fail() { echo "${test_name:-test}: $*" >&2; exit 1; }

# expect WANT COMMAND...: the command succeeds and prints the line WANT.
expect() {
  local got
  got=$("${@:2}") || fail "$2 exited $?"
  [ "$got" = "$1" ] || fail "$2 printed '$got', want '$1'"
}

# elf_kind FILE: how a program is linked, and with which C library:
# "static-pie musl", "static glibc", "dynamic glibc" and so on. A static
# PIE is an ELF file of type DYN with no interpreter; a plain static
# executable is of type EXEC; glibc leaves its name in every program
# linked with it, musl none.
elf_kind() {
  local headers link=dynamic libc=musl
  headers=$(readelf -hl "$1")
  if [[ $headers != *'Requesting program interpreter'* ]]; then
    link=static
    [[ $(awk '$1 == "Type:" { print $2 }' <<<"$headers") != DYN ]] || link=static-pie
  fi
  ! grep -qa GLIBC "$1" || libc=glibc
  echo "$link $libc"
}

# holds_bash DEB RELEASE: the package's Depends holds its builtin to that
# bash release (5.2: bash (>= 5.2), bash (<< 5.3~)), as the builtin is
# built against one release's headers.
holds_bash() {
  local depends
  depends=$(dpkg-deb -f "$1" Depends)
  [[ ", $depends," == *", bash (>= $2), bash (<< ${2%.*}.$((${2#*.} + 1))~),"* ]] ||
    fail "Depends is '$depends', which does not hold the builtin to bash $2"
}

# in_decoys COMMAND...: run from a folder whose pathjoin is an executable
# decoy, with that folder first on PATH and last on bash's loadables path,
# as bash's default path ends in the current folder.
in_decoys() {
  local decoys
  decoys=$(mktemp -d)
  printf '#!/bin/sh\necho decoy\n' >"$decoys/pathjoin"
  chmod 755 "$decoys/pathjoin"
  local status=0
  (cd "$decoys" && PATH=$decoys:/usr/bin:/bin BASH_LOADABLES_PATH=${BASH_LOADABLES_PATH:+$BASH_LOADABLES_PATH:}. "$@") ||
    status=$?
  rm -rf "$decoys"
  return $status
}

# qemu_for ARCH: the qemu-user program for a Debian architecture.
qemu_for() {
  case $1 in arm64) echo qemu-aarch64 ;; armhf) echo qemu-arm ;; ppc64el) echo qemu-ppc64le ;; *) echo "qemu-$1" ;; esac
}

# A minimal Debian for the tests that need one, made by debootstrap
# --variant=minbase from the mirror that apt uses here: minimal_system
# SUITE DIR [DEBOOTSTRAP_OPTION...] makes it and mounts what a build there
# needs, in_system DIR SCRIPT runs SCRIPT there as root in a clean
# environment, and unmount_system DIR unmounts it again, lazily where it
# must.
minimal_system() {
  debootstrap --variant=minbase "${@:3}" "$1" "$2" "$(apt_mirror)" >"$2.log" 2>&1 || { tail -n 30 "$2.log"; fail "debootstrap failed"; }
  configure_apt "$2"
  mount_system "$2"
}
apt_mirror() {
  { cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true; } |
    sed -n 's/^URIs: *\(http[^ ]*\).*/\1/p; s/^deb \(http[^ ]*\) .*/\1/p' | head -n 1
}
# configure_apt DIR: the mirror is a snapshot, past the Valid-Until of a
# suite that moves; apt answers yes, as the user at the README's commands
# would.
configure_apt() {
  cp /etc/resolv.conf "$1/etc/resolv.conf"
  echo 'Acquire::Check-Valid-Until "false";' >"$1/etc/apt/apt.conf.d/99snapshot"
  echo 'APT::Get::Assume-Yes "true";' >"$1/etc/apt/apt.conf.d/99assume-yes"
}
mount_system() { mount -t proc proc "$1/proc" && mount --bind /dev "$1/dev" && mount --bind /dev/pts "$1/dev/pts"; }
unmount_system() {
  local m
  for m in dev/pts dev proc; do umount "$1/$m" 2>/dev/null || umount -l "$1/$m" 2>/dev/null || true; done
}
in_system() {
  chroot "$1" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    bash -ec "$2"
}
