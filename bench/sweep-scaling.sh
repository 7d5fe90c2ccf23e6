#!/usr/bin/env bash
# How `motorlab sweep` scales with its worker threads: the wall time of one sweep with N jobs
# for N = 1, 2, 4, ... up to the number of cores, and the speed-up against one job.
#   bench/sweep-scaling.sh [STATION] [FROM] [TO] [COUNT]
set -euo pipefail
cd "$(dirname "$0")/.."
runner=build/release/apps/motorlab
station="${1:-motorlab-8}"
from="${2:-0.03}"
to="${3:-0.045}"
count="${4:-64}"
cores=$(nproc)

seconds() {  # seconds JOBS
  local start end
  start=$(date +%s.%N)
  "$runner" sweep "$station" "$from" "$to" "$count" --jobs "$1" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

echo "sweep $station $from..$to, $count factors, $cores cores"
one=$(seconds 1)
printf 'jobs %3d: %7.2f s\n' 1 "$one"
jobs=2
while ((jobs <= cores)); do
  t=$(seconds "$jobs")
  awk -v n="$jobs" -v t="$t" -v one="$one" 'BEGIN {
    printf "jobs %3d: %7.2f s, speed-up %5.2f = %.2f N\n", n, t, one / t, one / t / n }'
  if ((jobs < cores && jobs * 2 > cores)); then jobs=$cores; else jobs=$((jobs * 2)); fi
done
