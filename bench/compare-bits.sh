#!/usr/bin/env bash
# Runs the nine default experiments and 50 factors per station with the model of this tree and
# with the model of an earlier commit, and compares responses and final states to 21 digits.
#   bench/compare-bits.sh [COMMIT]     default: the plain transcription the project started from
set -euo pipefail
cd "$(dirname "$0")/.."
base="${1:-1283458}"
work=$(mktemp -d)
trap 'git worktree remove --force "$work/base" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

git worktree add --detach -q "$work/base" "$base"
build() {  # build MODEL_DIR OUTPUT
  local include="$work/inc-$(basename "$2")"
  mkdir -p "$include"
  ln -sfn "$1" "$include/model"
  ln -sfn "$PWD/ui" "$include/ui"
  ln -sfn "$PWD/variants" "$include/variants"
  # -flto as the project builds its model: inlining across units must not move a bit either.
  g++ -std=c++20 -O2 -flto -fno-fast-math -ffp-contract=off -I"$include" -o "$2" \
    bench/run_digits.cpp ui/run_driver.cpp ui/number_text.cpp variants/variants.cpp \
    "$1"/data.cpp "$1"/func.cpp "$1"/model.cpp "$1"/prepare.cpp "$1"/rks_unit.cpp
}
build "$work/base/model" "$work/base_digits" &
build "$PWD/model" "$work/this_digits" &
wait
"$work/base_digits" >"$work/base.txt" &
"$work/this_digits" >"$work/this.txt" &
wait
runs=$(wc -l <"$work/this.txt")
errors=$(grep -c ' error ' "$work/this.txt" || true)
if cmp -s "$work/base.txt" "$work/this.txt"; then
  echo "identical: $runs runs ($errors of them errors) to 21 digits, base $base and this tree"
else
  echo "DIFFERENT from base $base:"
  diff "$work/base.txt" "$work/this.txt" | head -20
  exit 1
fi
