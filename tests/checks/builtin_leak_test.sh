#!/usr/bin/env bash
# The builtin leaks nothing: bash's resident size before and after a
# million calls of the -v form, with paths of varying shape and length,
# after a warm-up that lets bash's own allocations settle. It prints both
# sizes; a leak of even one small block a call would add tens of MiB, so
# more than 1 MiB of growth fails it.
# Usage: builtin_leak_test.sh BUILTIN_DIR [CALLS]
set -euo pipefail
export BASH_LOADABLES_PATH=$1
calls=${2:-1000000}
enable -f pathjoin pathjoin

rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$$/status"; }
long=$(printf '%0300d' 0)
round() {  # round N: N calls
  local i
  for ((i = 0; i < $1; i++)); do
    pathjoin -v r "a$i/../${long:0:i % 300}/./c$((i % 977))//" /usr/lib
  done
}
round 20000
before=$(rss)
round "$calls"
after=$(rss)
i=$((calls - 1))
# shellcheck disable=SC2154  # (r is pathjoin -v's)
[ "$r" = "/usr/lib/${long:0:i % 300}/c$((i % 977))" ] || { echo "the last call gave '$r'" >&2; exit 1; }
echo "bash's resident size: $before kB before, $after kB after $calls calls of pathjoin -v"
if ((after - before > 1024)); then
  echo "bash grew by $((after - before)) kB: the builtin leaks" >&2
  exit 1
fi
