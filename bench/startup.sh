#!/usr/bin/env bash
# The cost of a whole run of pathjoin against three yardsticks:
#   exec floor    a static program whose entry point only calls exit: the
#                 cost of exec itself;
#   empty glibc   int main(void) { return 0; }, static, on the system's C library;
#   empty musl    the same on musl, where musl-gcc is at hand;
# as user-space instructions, counted by valgrind's callgrind (exact,
# repeatable), and as wall time from a shell loop. Every program runs with
# an empty environment, so that the counts repeat from one shell to
# another: a C library's start-up reads the environment, and glibc's grows
# with it; and each runs from one scratch folder, and in it, so that the
# length of its path, which musl's start-up also reads, and the place of
# its strings on the stack, do not change with the build's or the shell's. In each round every
# program runs RUNS_PER_ROUND times, the order turning from round to round,
# and the median over the rounds of each one's time over the floor's.
# Usage: bench/startup.sh [BUILD_DIR] [ROUNDS] [RUNS_PER_ROUND]
set -euo pipefail
build=${1:-build/release}
rounds=${2:-31}
runs=${3:-200}
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
cxx=$(cache CMAKE_CXX_COMPILER)
musl=$(command -v musl-gcc || true)
args=(../x /usr/lib)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/floor.c" <<'C'
void _start(void)
{
#if defined(__x86_64__)
    __asm__ volatile("mov $60, %eax\n\txor %edi, %edi\n\tsyscall");
#elif defined(__aarch64__)
    __asm__ volatile("mov x8, #93\n\tmov x0, #0\n\tsvc #0");
#else
#error "no exec floor for this architecture"
#endif
}
C
printf 'int main(void) { return 0; }\n' >"$work/empty.c"
"$cxx" -x c -O2 -static -nostdlib -o "$work/floor" "$work/floor.c"
"$cxx" -x c -O2 -static -o "$work/empty_glibc" "$work/empty.c"
names=("exec floor" "empty glibc")
commands=("$work/floor" "$work/empty_glibc")
if [ -n "$musl" ]; then
  "$musl" -O2 -static -o "$work/empty_musl" "$work/empty.c"
  names+=("empty musl")
  commands+=("$work/empty_musl")
fi
# The command runs from the same scratch folder as the others, so that its
# name (which musl's start-up reads) has the same length from any build.
cp "$build/pathjoin" "$work/pathjoin"
names+=("pathjoin")
commands+=("$work/pathjoin ${args[*]}")

echo "compiler:  $("$cxx" --version | head -n 1)"
echo "pathjoin:  $(file -b "$build/pathjoin" | cut -d, -f1-4), $(stat -c %s "$build/pathjoin") bytes"

valgrind=$(command -v valgrind)
instructions() {
  # shellcheck disable=SC2086  # a command and its arguments
  (cd "$work" && env -i "$valgrind" --tool=callgrind --callgrind-out-file="$work/callgrind" $1 2>&1 >/dev/null) |
    sed -n 's/.*Collected : //p'
}
line="instructions (callgrind):"
for i in "${!names[@]}"; do
  line+=" ${names[$i]} $(instructions "${commands[$i]}"),"
done
echo "${line%,}"

# One round: each program $runs times, in an order that turns each round.
# (exec -c) costs what a plain command does, a fork and an exec, and
# clears the environment.
loop() {
  local start=$EPOCHREALTIME
  # shellcheck disable=SC2086
  for ((k = 0; k < runs; k++)); do (exec -c $1) >/dev/null; done
  awk -v s="$start" -v e="$EPOCHREALTIME" -v n="$runs" 'BEGIN { printf "%.9f", (e - s) / n }'
}
n=${#names[@]}
for ((r = 0; r < rounds; r++)); do
  times=()
  for ((j = 0; j < n; j++)); do
    i=$(((j + r) % n))
    times[i]=$(loop "${commands[$i]}")
  done
  echo "${times[*]}"
done | awk -v names="$(IFS=:; echo "${names[*]}")" -v rounds="$rounds" -v runs="$runs" '
  function median(a, m,   i, j, t) {
    for (i = 2; i <= m; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
  }
  { for (i = 1; i <= NF; i++) { t[i, NR] = $i; q[i, NR] = $i / $1; g[i, NR] = $i / $2 } }
  END {
    split(names, name, ":")
    printf "wall time per run (median of %d rounds of %d runs each):\n", rounds, runs
    for (i = 1; i <= NF; i++) {
      for (r = 1; r <= NR; r++) { a[r] = t[i, r]; b[r] = q[i, r]; c[r] = g[i, r] }
      printf "  %-12s %7.1f us   %.3fx the exec floor   %.3fx empty glibc\n",
        name[i], median(a, NR) * 1e6, median(b, NR), median(c, NR)
    }
  }'
