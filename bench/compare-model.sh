#!/usr/bin/env bash
# Times a whole headless run of a station with the model of this tree and with the model of an
# earlier commit (by default the plain transcription the project started from), alternating the
# two builds in one sitting so that both see the same machine load.
#   bench/compare-model.sh [COMMIT] [STATION] [ROUNDS]
# Both builds use this tree's run driver and catalogue; only model/ differs.
set -euo pipefail
cd "$(dirname "$0")/.."
base="${1:-1283458}"
station="${2:-motorlab-8}"
rounds="${3:-8}"
work=$(mktemp -d)
trap 'git worktree remove --force "$work/base" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

git worktree add --detach -q "$work/base" "$base"
build() {  # build MODEL_DIR OUTPUT
  local include="$work/inc-$(basename "$2")"
  mkdir -p "$include"
  ln -sfn "$1" "$include/model"
  ln -sfn "$PWD/ui" "$include/ui"
  ln -sfn "$PWD/variants" "$include/variants"
  g++ -std=c++20 -O2 -fno-fast-math -ffp-contract=off -I"$include" -o "$2" \
    bench/run_timing.cpp ui/run_driver.cpp ui/number_text.cpp variants/variants.cpp \
    "$1"/data.cpp "$1"/func.cpp "$1"/model.cpp "$1"/prepare.cpp "$1"/rks_unit.cpp
}
build "$work/base/model" "$work/base_run"
build "$PWD/model" "$work/this_run"

printf 'base %s and this tree, %s, %s rounds\n' "$base" "$station" "$rounds"
for ((i = 0; i < rounds; i++)); do
  "$work/base_run" "$station" 5 | sed 's/^/base: /'
  "$work/this_run" "$station" 5 | sed 's/^/this: /'
done | tee "$work/log"
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
mb=$(awk '/^base:/ {print $4}' "$work/log" | median)
mt=$(awk '/^this:/ {print $4}' "$work/log" | median)
awk -v b="$mb" -v t="$mt" 'BEGIN {
  printf "median of medians: base %.2f ms, this %.2f ms, ratio this/base %.3f (speed-up %.2fx)\n", b, t, t / b, b / t }'
