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
