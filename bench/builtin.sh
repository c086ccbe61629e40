#!/usr/bin/env bash
# The cost of one resolution from a bash script, per call, measured in this
# one bash process:
#   command >/dev/null   the pathjoin command, its line thrown away
#   r=$(command)         the command, its line taken into a variable
#   builtin >/dev/null   the bash builtin, printing
#   builtin -v r         the bash builtin, assigning
#   printf -v r %s       the least that any builtin which sets a variable costs
#   fallback >/dev/null  the shell file's function, where no builtin loads, printing
#   fallback -v r        the shell file's function, assigning
#   fallback -v new      the function, assigning a variable that is not set
#   fallback -v 'a[1]'   the function, assigning an element of an array
#   fallback -v ref      the function, assigning through a nameref
#   pure bash            a plain, correct normalising function in bash
#   realpath -m -s       coreutils' realpath, which never follows a link then
# Each round times every case over a number of calls, each in a loop of its
# own that holds nothing else, in an order that turns from round to round; the figures are the medians over the rounds, and the
# medians of the rounds' ratios of the builtin with -v to the others.
# Then the time of one call on long input, for the builtin and the
# function: a name of 1 MiB, and 100,000 names.
# Usage: bench/builtin.sh [BUILD_DIR] [ROUNDS] [PERCENT]
#   PERCENT of the calls a round makes by default (100: 200 runs of a
#   command, 20,000 calls of a builtin).
set -euo pipefail
build=${1:-build/release}
rounds=${2:-15}
percent=${3:-100}
# shellcheck disable=SC2034  # (the snippets below use it, through eval)
command=$(realpath "$build/pathjoin")
export BASH_LOADABLES_PATH=$build/bash
# The shell file's function, as a bash that cannot load the builtin gets
# it, under another name; then the builtin.
# shellcheck disable=SC2317  # (the shell file calls it)
enable() { return 1; }
# shellcheck source=src/pathjoin.bash.in
source "$(dirname "$0")/../src/pathjoin.bash.in"
unset -f enable
eval "fallback() $(declare -f pathjoin | sed 1d)"
unset -f pathjoin
enable -f pathjoin pathjoin
path=../x base=/usr/lib want=/usr/x

# The normalisation that a script author would write without the builtin.
normalize() {  # normalize VAR PATH BASE
  local path=$2 component joined
  local -a kept=()
  local - IFS=/
  set -f
  [[ $path == /* ]] || path=$3/$path
  for component in $path; do
    case $component in
    '' | .) ;;
    ..) ((${#kept[@]} == 0)) || unset 'kept[-1]' ;;
    *) kept+=("$component") ;;
    esac
  done
  joined="/${kept[*]}"
  printf -v "$1" %s "$joined"
}

names=("command >/dev/null" 'r=$(command)' "builtin >/dev/null" "builtin -v r" "printf -v r %s"
  "fallback >/dev/null" "fallback -v r" "fallback -v new" "fallback -v a[1]" "fallback -v ref" "pure bash"
  "realpath -m -s")
snippets=('"$command" "$path" "$base" >/dev/null' 'r=$("$command" "$path" "$base")'
  'pathjoin "$path" "$base" >/dev/null' 'pathjoin -v r "$path" "$base"' 'printf -v r %s "$want"'
  'fallback "$path" "$base" >/dev/null' 'fallback -v r "$path" "$base"'
  'unset -v new; fallback -v new "$path" "$base"' 'fallback -v "a[1]" "$path" "$base"' 'fallback -v ref "$path" "$base"'
  'normalize r "$path" "$base"' 'realpath -m -s "$base/$path" >/dev/null')
calls=(200 200 20000 20000 20000 2000 2000 2000 2000 2000 2000 200)
# shellcheck disable=SC2034  # (the snippets use them, through eval)
a=(p q) target=
# shellcheck disable=SC2034
declare -n ref=target
# loop_CASE N: N calls of that case, ten to a turn of the loop, so that
# the loop's own cost is a small part of each.
for i in "${!snippets[@]}"; do
  body=$(printf '%s; ' "${snippets[i]}"{,,,,,,,,,})
  eval "loop_$i() { local k; for ((k = 0; k < \$1; k += 10)); do $body done; }"
done
one() { eval "${snippets[$1]}"; }
# Every case gives the same path.
for i in 1 3 4 6 10; do
  r=; one $i
  [ "$r" = "$want" ] || { echo "${names[$i]} gave '$r'" >&2; exit 1; }
done
for i in 7 8 9; do one $i; done
# shellcheck disable=SC2154  # (new is the snippets')
[ "$new ${a[1]} $target" = "$want $want $want" ] || { echo "fallback -v gave '$new ${a[1]} $target'" >&2; exit 1; }
[ "$(pathjoin "$path" "$base")" = "$want" ] && [ "$(fallback "$path" "$base")" = "$want" ] && [ "$(realpath -m -s "$base/$path")" = "$want" ]

n=${#names[@]}
declare -a per_call  # per_call[round * n + case], in nanoseconds
for ((round = 0; round < rounds; round++)); do
  for ((j = 0; j < n; j++)); do
    i=$(((j + round) % n))
    count=$(((calls[i] * percent / 100 + 9) / 10 * 10))
    start=$EPOCHREALTIME
    "loop_$i" "$count"
    end=$EPOCHREALTIME
    per_call[round * n + i]=$(((${end/./} - ${start/./}) * 1000 / count))
    ((per_call[round * n + i] > 0)) || { echo "${names[$i]} took no time" >&2; exit 1; }
  done
done

echo "bash $BASH_VERSION, $(nproc) cores; $rounds rounds; pathjoin $path $base"
printf '%s\n' "${per_call[@]}" | awk -v n="$n" -v rounds="$rounds" -v names="$(IFS=:; echo "${names[*]}")" '
  function median(a, m,   i, j, t) {
    for (i = 2; i <= m; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
  }
  { t[int((NR - 1) / n), (NR - 1) % n] = $1 }
  END {
    split(names, name, ":")
    printf "%-20s %12s %18s\n", "per call", "median", "builtin -v / it"
    for (i = 0; i < n; i++) {
      for (r = 0; r < rounds; r++) { a[r + 1] = t[r, i]; b[r + 1] = t[r, 3] / t[r, i] }
      printf "%-20s %9.2f us %17.4fx\n", name[i + 1], median(a, rounds) / 1000, median(b, rounds)
    }
  }'

# One call on long input, the best of three: a name of 1 MiB under /, and
# an absolute path of 100,000 names, each its own result.
# shellcheck disable=SC2034  # (read as ${!input})
printf -v long /%01048576d 0
printf -v many /n%d {1..100000}
for input in long many; do
  for form in pathjoin fallback; do
    best=0
    for _ in 1 2 3; do
      start=$EPOCHREALTIME
      "$form" -v r "${!input}" /
      end=$EPOCHREALTIME
      [ "$r" = "${!input}" ] || { echo "$form gave another path for $input" >&2; exit 1; }
      took=$((${end/./} - ${start/./}))
      ((best != 0 && best < took)) || best=$took
    done
    case $input in long) what="a name of 1 MiB" ;; *) what="100,000 names, ${#many} bytes" ;; esac
    printf '%-9s -v r, %-28s %9.2f ms\n' "$form" "$what" "$((best / 10))e-2"
  done
done
