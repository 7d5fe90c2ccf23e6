#!/usr/bin/env bash
# The peak memory of `motorlab plot` on a trace of short rows: the file's size, its rows and the
# program's maximum resident set, per byte of the file and per number it holds.
#   bench/plot-memory.sh [MEGABYTES [draw]]   (default 50 MB; RUNNER=path to time another build)
# Without "draw" the program is stopped where it starts to draw (Qt is given a platform that does
# not exist and aborts), so that the figure is the reading's: Qt takes many minutes to draw
# millions of points. With "draw" it writes the PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
runner="${RUNNER:-$PWD/build/release/apps/motorlab}"
megabytes="${1:-50}"
draw="${2:-}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Rows such as "12,3": short, as a trace of a value with few digits is.
awk -v bytes=$((megabytes * 1000000)) 'BEGIN {
  print "# station: motorlab-8 (ДВС 8)"
  print "time_s,net_intake_mass_of_the_current_cycle_g"
  for (i = 0; size < bytes; ++i) {
    row = (i % 1000) "," (i % 7)
    print row
    size += length(row) + 1
  }
  print "# response: fresh-charge mass of the last cycle = 0.5 g"
}' >"$dir/short.csv"

rows=$(($(wc -l <"$dir/short.csv") - 3))
size=$(stat -c %s "$dir/short.csv")
platform=offscreen
[[ $draw == draw ]] || platform=motorlab-bench-none
set +e
QT_QPA_PLATFORM=$platform /usr/bin/time -v "$runner" plot "$dir/short.csv" \
  --output "$dir/short.png" >/dev/null 2>"$dir/time"
set -e
if [[ $draw == draw && ! -s $dir/short.png ]]; then
  cat "$dir/time"
  exit 1
fi
kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/time")
seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$dir/time")
awk -v size="$size" -v rows="$rows" -v kib="$kib" -v t="$seconds" -v what="${draw:-read}" 'BEGIN {
  printf "plot (%s) of %.1f MB, %d rows of 2 numbers: peak RSS %.1f MB in %s\n",
    what, size / 1e6, rows, kib * 1024 / 1e6, t
  printf "  %.2f bytes per byte of the file, %.2f bytes per number (8 its own)\n",
    kib * 1024 / size, kib * 1024 / (2 * rows)
}'
