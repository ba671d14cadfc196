#!/bin/sh
# Times, in one run on one machine: `kelvaron tour --quick` against `kelvaron evaluate` over every
# judged demo on one world, one profile and one seed (default sizes, report pictures included),
# and the evaluation's cost in cells: one world and two on one core, and two on every core.
# Prints the ratios; exits 1 when the evaluation takes more than 1.5 times the quick tour.
#   bench/evaluate_against_tour.sh [build/apps/kelvaron/kelvaron]
set -eu
K=${1:-build/apps/kelvaron/kelvaron}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
seconds() {  # wall seconds of a command, its output dropped
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || [ $? -eq 1 ]
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
tour=$(seconds "$K" tour --quick --out "$OUT/tour")
evaluate=$(seconds "$K" evaluate --worlds room --sensors phone --seeds 1 --out "$OUT/evaluate")
one=$(seconds "$K" evaluate --worlds room --jobs 1)
two=$(seconds "$K" evaluate --worlds room,tabletop --jobs 1)
parallel=$(seconds "$K" evaluate --worlds room,tabletop)
printf 'tour --quick                        %8.1f s\n' "$tour"
printf 'evaluate (1 world, 1 profile, seed) %8.1f s  = %.3f x the tour\n' "$evaluate" "$(echo "$evaluate / $tour" | bc -l)"
printf 'evaluate, 1 world on one core       %8.1f s\n' "$one"
printf 'evaluate, 2 worlds on one core      %8.1f s  = %.2f x one world\n' "$two" "$(echo "$two / $one" | bc -l)"
printf 'evaluate, 2 worlds on every core    %8.1f s  = %.2f x on one core\n' "$parallel" "$(echo "$parallel / $two" | bc -l)"
[ "$(echo "$evaluate <= 1.5 * $tour" | bc -l)" -eq 1 ]
