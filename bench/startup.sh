#!/usr/bin/env bash
# The cost of a whole run of pathjoin against the floor, an empty statically
# linked program built with the same compiler:
#   instructions  counted by valgrind's callgrind (exact, repeatable);
#   wall time     paired rounds from a shell loop, the median ratio.
# Usage: bench/startup.sh [BUILD_DIR] [ROUNDS] [RUNS_PER_ROUND]
set -euo pipefail
build=${1:-build/release}
rounds=${2:-31}
runs=${3:-200}
pathjoin=$build/pathjoin
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
args=(../x /usr/lib)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int main(void) { return 0; }\n' >"$work/empty.cpp"
"$cxx" -O2 -static -o "$work/empty" "$work/empty.cpp"
echo "compiler:  $("$cxx" --version | head -n 1)"
echo "pathjoin:  $(file -b "$pathjoin" | cut -d, -f1-4)"

instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}
floor_ir=$(instructions "$work/empty")
pathjoin_ir=$(instructions "$pathjoin" "${args[@]}")
awk -v f="$floor_ir" -v p="$pathjoin_ir" 'BEGIN {
  printf "instructions: empty %d, pathjoin %s %d, ratio %.3f\n", f, "'"${args[*]}"'", p, p / f }'

# One round times $runs runs of each, the order alternating between rounds.
loop() {
  local start=$EPOCHREALTIME
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
  echo "$start $EPOCHREALTIME"
}
for ((r = 0; r < rounds; r++)); do
  if ((r % 2)); then
    p=$(loop "$pathjoin" "${args[@]}"); e=$(loop "$work/empty")
  else
    e=$(loop "$work/empty"); p=$(loop "$pathjoin" "${args[@]}")
  fi
  echo "$e $p"
done | awk -v runs="$runs" '
  { e[NR] = ($2 - $1) / runs; p[NR] = ($4 - $3) / runs; q[NR] = p[NR] / e[NR] }
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  END {
    printf "wall time per run (median of %d paired rounds of %d): empty %.0f us, pathjoin %.0f us, ratio %.3f\n",
      NR, runs, median(e, NR) * 1e6, median(p, NR) * 1e6, median(q, NR)
  }'
