#!/usr/bin/env bash
# Points per second of `motorlab grid` on 1 thread, 4 and every core: ROUNDS rounds, each
# running the three in turn (so that a load that comes and goes falls on all of them), and the
# median of each.
#   bench/grid-timing.sh [N] [M] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
runner=${MOTORLAB_RUNNER:-build/release/apps/motorlab}
n="${1:-16}"
m="${2:-12}"
rounds="${3:-5}"
cores=$(nproc)
points=$((n * m))

seconds() {  # seconds JOBS
  local start end
  start=$(date +%s.%N)
  "$runner" grid motorlab-8 --x load_torque 10 25 "$n" --y d_valve_in 0.02 0.045 "$m" \
    --jobs "$1" >/dev/null || true  # the stalled points make it exit 1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

mapfile -t job_counts < <(printf '%s\n' 1 4 "$cores" | sort -nu)
declare -A times
for ((r = 0; r < rounds; ++r)); do
  for jobs in "${job_counts[@]}"; do
    times[$jobs]+="$(seconds "$jobs")"$'\n'
  done
done
echo "grid motorlab-8, load_torque 10..25 x d_valve_in 0.02..0.045: $n x $m = $points points," \
  "$cores cores, median of $rounds rounds"
for jobs in "${job_counts[@]}"; do
  t=$(printf '%s' "${times[$jobs]}" | median)
  awk -v j="$jobs" -v t="$t" -v p="$points" 'BEGIN {
    printf "jobs %3d: %7.3f s, %8.1f points/s\n", j, t, p / t }'
done
