# shellcheck shell=bash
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

# skipped LOG: the tests that ctest skipped in LOG, but the sandboxed
# configure case where it says that no sandbox can be made there: in a
# chroot (sbuild's, the build daemons'), the kernel makes no user
# namespace. Every check that wants no test skipped reads it here.
skipped() {
  local tests
  tests=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$1" | sort)
  grep -q 'writes_inside: bwrap cannot make its sandbox here' "$1" || { [ -z "$tests" ] || echo "$tests"; return; }
  grep -vx build.configure.writes_inside <<<"$tests" || true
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
# SUITE DIR [DEBOOTSTRAP_OPTION...] makes it, in_system DIR SCRIPT runs
# SCRIPT there as root in a clean environment, and as_user_in DIR SCRIPT
# as an ordinary user. They enter it with bwrap, as root, which gives it
# /proc and /dev of its own mounts, gone with it, and a root of its own
# (pivot_root, not chroot, so that its users may make user namespaces, as
# a test's sandbox does).
minimal_system() {
  debootstrap --variant=minbase "${@:3}" "$1" "$2" "$(apt_mirror)" >"$2.log" 2>&1 || { tail -n 30 "$2.log"; fail "debootstrap failed"; }
  configure_apt "$2"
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
enter_system() { bwrap --bind "$1" / --dev-bind /dev /dev --proc /proc --ro-bind /sys /sys -- "${@:2}"; }
in_system() {
  enter_system "$1" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    bash -ec "$2"
}
# (user, made by useradd, runs from its home.)
as_user_in() {
  enter_system "$1" env -i HOME=/home/user USER=user LOGNAME=user PATH=/usr/bin:/bin LANG=C.UTF-8 \
    setpriv --reuid=user --regid=user --init-groups bash -ec "cd && $2"
}

# lintian_options [SUITE]: sets lintian_options to lintian's options on
# every route, for the lintian of SUITE (by default this system's): fail on
# an error or a warning, and show the information tags (an unused
# override among them). No public release location, so no watch file: an
# informational tag. The package is for unstable, and so is, to the
# lintian of bookworm and trixie, of a newer policy than theirs
# (newer-standards-version) and short of the Priority that dpkg now
# implies (recommended-field); bookworm's does not know Static-Built-Using
# either, which the -dbgsym package has as well, where no override reaches.
lintian_options() {
  local suite=${1:-$(. /etc/os-release && echo "${VERSION_CODENAME-}")} tags=initial-upload-closes-no-bugs
  case $suite in
  bookworm) tags+=,newer-standards-version,recommended-field,unknown-field ;;
  trixie) tags+=,newer-standards-version,recommended-field ;;
  esac
  lintian_options=(--fail-on "error,warning" --display-info --suppress-tags "$tags")
}

# source_package DIR [dch]: the source package of this tree, as a packager
# makes it, in DIR: a copy of the tree cleaned as before any build (with a
# packager's own revision by dch -i, dated now, where asked), its orig
# tarball without debian/, dpkg-source -b, and lintian on the .dsc, which
# reports no error and no warning. Sets dsc to the .dsc's path.
source_package() {
  local copy=$1/pathjoin version
  mkdir -p "$copy"
  tar -C "$(dirname "${BASH_SOURCE[0]}")/.." --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
  (cd "$copy" && debian/rules clean) >"$1/source.log" 2>&1 || { cat "$1/source.log"; fail "debian/rules clean failed"; }
  if [ "${2-}" = dch ]; then
    (cd "$copy" && DEBEMAIL="A Packager <packager@example.org>" dch -i "A packager's own revision.")
  fi
  version=$(dpkg-parsechangelog -l "$copy/debian/changelog" -S Version)
  tar -C "$copy" --exclude=./debian -cJf "$1/pathjoin_${version%-*}.orig.tar.xz" .
  (cd "$1" && dpkg-source -b pathjoin) >"$1/source.log" 2>&1 || { cat "$1/source.log"; fail "dpkg-source -b failed"; }
  dsc=$1/pathjoin_${version#*:}.dsc
  lintian_options ""
  lintian "${lintian_options[@]}" "$dsc" >"$1/source.log" 2>&1 || { cat "$1/source.log"; fail "lintian reports errors or warnings on the source"; }
  echo "$(basename "$dsc"): lintian $(lintian --version | awk '{ print $2 }'): no error, no warning"
}
