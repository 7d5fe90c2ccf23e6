#!/usr/bin/env bash
# Sets the model of this tree beside the model of another commit (by default 1283458, which
# evaluates every stage afresh and computes each sine, cosine and power where its formula needs it).
#   bench/compare-model.sh time [COMMIT] [ROUNDS]
#       times the seven cycles of a run with each tree built by its own build files, alternating
#       the two in one sitting so that both see the same machine load; prints the ratio
#   bench/compare-model.sh bits [COMMIT]
#       runs the nine default experiments and 50 factors per station with each and compares
#       responses and final states to 21 digits
#   bench/compare-model.sh program COMMIT PROGRAM.cpp OUTPUT
#       builds PROGRAM.cpp (a bench/ program on the run driver) with COMMIT's model into OUTPUT,
#       optimised as a Release build of COMMIT builds itself (-O3, no inlining across units), as
#       time builds its base
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-time}"
base="${2:-1283458}"
stations_run_driver=c904e7a  # the last run driver of the stations alone
work=$(mktemp -d)
trap 'git worktree remove --force "$work/base" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
git worktree add --detach -q "$work/base" "$base"

build() {  # build PROGRAM TREE OUTPUT: PROGRAM on this tree's catalogue, TREE's model
  local include="$work/inc-$(basename "$3")" tree="$2" sources=()
  mkdir -p "$include/model" "$include/numeric"
  ln -sfn "$tree"/model/* "$include/model/"
  if [[ -d "$tree/numeric" ]]; then
    ln -sfn "$tree"/numeric/* "$include/numeric/"
    sources+=("$tree"/numeric/crmath.cpp)
  else
    # A model from before the numerics had their own folder: its real type and its functions
    # (if any) are in model/.
    printf '#pragma once\n#include "model/data.h"\n' >"$include/numeric/real.h"
    if ! grep -q 'struct RealBits' "$tree/model/data.h"; then  # older still: the bits helpers too
      { printf '#include <cstdint>\n#include <cstring>\nnamespace motorlab {\n'
        sed -n '/^struct RealBits/,/^};$/p; /^inline RealBits bits_of/,/^}$/p' numeric/real.h
        echo '}'; } >>"$include/numeric/real.h"
    fi
    if [[ -e "$tree/model/crmath.h" ]]; then
      printf '#pragma once\n#include "model/crmath.h"\n' >"$include/numeric/crmath.h"
      sources+=("$tree"/model/crmath.cpp)
    else
      # Before the correctly rounded functions: the run driver still sets the arithmetic state,
      # with the same two instructions.
      cat >"$include/numeric/crmath.h" <<'EOF2'
#pragma once
namespace motorlab::crmath {
inline void set_arithmetic_state() {
  unsigned short cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  cw = static_cast<unsigned short>((cw & ~0x0F00u) | 0x0300u);
  asm volatile("fldcw %0" : : "m"(cw));
}
}  // namespace motorlab::crmath
EOF2
    fi
  fi
  # The number texts and the catalogue are this tree's. So is the run driver of this tree; an
  # older model gets the run driver of the nine stations alone, as it stood before experiments
  # of one's own (it reads no model field an older model lacks), which runs the nine the same.
  ln -sfn "$PWD/numeric/number_text.h" "$include/numeric/number_text.h"
  ln -sfn "$PWD/variants" "$include/variants"
  local run_sources=(run/run_driver.cpp run/cycle_report.cpp run/trace_csv.cpp)
  if [[ $tree == "$PWD" ]]; then
    ln -sfn "$PWD/run" "$include/run"
  else
    mkdir -p "$include/run"
    git show "$stations_run_driver:run/run_driver.h" >"$include/run/run_driver.h"
    git show "$stations_run_driver:run/run_driver.cpp" >"$include/run/run_driver.cpp"
    run_sources=("$include/run/run_driver.cpp")
  fi
  # -flto as the project builds its model: inlining across units must not move a bit either.
  g++ -std=c++20 ${optimise:--O2 -flto} -fno-fast-math -ffp-contract=off -I"$include" -o "$3" "$1" \
    "${run_sources[@]}" numeric/number_text.cpp variants/variants.cpp variants/experiment.cpp \
    "$tree"/model/data.cpp "$tree"/model/func.cpp "$tree"/model/model.cpp \
    "$tree"/model/prepare.cpp "$tree"/model/rks_unit.cpp "${sources[@]}"
}
both() {  # both PROGRAM
  build "$1" "$work/base" "$work/base_prog" &
  build "$1" "$PWD" "$work/this_prog" &
  wait
}

case "$mode" in
  time)
    # Each tree as it builds itself (its own CMakeLists and flags): the seven cycles of the
    # benchmark, from the reference station's reset, alternated between the two.
    rounds="${3:-8}"
    cmake -S "$work/base" -B "$work/base-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DMOTORLAB_BUILD_TESTS=OFF >/dev/null
    cmake --build "$work/base-build" --target motorlab_bench >/dev/null
    cmake --preset release >/dev/null
    cmake --build --preset release --target motorlab_bench >/dev/null
    printf 'seven cycles of motorlab-8: base %s and this tree, %s rounds\n' "$base" "$rounds"
    for ((i = 0; i < rounds; i++)); do
      for side in base this; do
        if [[ $side == base ]]; then prog="$work/base-build/bench/motorlab_bench"; else
          prog=build/release/bench/motorlab_bench; fi
        "$prog" --benchmark_filter=BM_seven_cycles --benchmark_repetitions=3 \
          --benchmark_report_aggregates_only=true 2>/dev/null |
          awk -v side="$side" '/_median/ {print side ": " $2 " ms"}'
      done
    done | tee "$work/log"
    median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
    mb=$(awk '/^base:/ {print $2}' "$work/log" | median)
    mt=$(awk '/^this:/ {print $2}' "$work/log" | median)
    awk -v b="$mb" -v t="$mt" 'BEGIN {
      printf "median: base %.2f ms, this %.2f ms, ratio this/base %.3f (speed-up %.2fx)\n", b, t, t / b, b / t }'
    ;;
  bits)
    # Both with this tree's catalogue; the model, its functions and (see build) the run driver
    # differ.
    both bench/run_digits.cpp
    "$work/base_prog" >"$work/base.txt" &
    "$work/this_prog" >"$work/this.txt" &
    wait
    runs=$(wc -l <"$work/this.txt")
    errors=$(grep -c ' error ' "$work/this.txt" || true)
    if cmp -s "$work/base.txt" "$work/this.txt"; then
      echo "identical: $runs runs ($errors of them errors) to 21 digits, base $base and this tree"
    else
      echo "DIFFERENT from base $base:"
      diff "$work/base.txt" "$work/this.txt" | head -20 || true
      # Per station: the default run first, then the 50 factors; field 3 is the shown response.
      awk 'NR == FNR { base[FNR] = $0; next }
        { split(base[FNR], b); first = !($1 in seen); seen[$1] = 1
          if ($0 != base[FNR]) { d21[$1]++; total21++ }
          if ($3 != b[3]) { if (first) { defaults++; print "default run changed: " $1 }
                            else { d15[$1]++; total15++ } } }
        END { for (s in seen) printf "%s: %d of 51 runs differ to 21 digits, %d of its 50 factors in the 15-digit response\n", s, d21[s], d15[s]
              printf "in all: %d runs differ to 21 digits; %d default 15-digit responses and %d factor responses changed\n", total21, defaults, total15 }' \
        "$work/base.txt" "$work/this.txt" | sort
      exit 1
    fi
    ;;
  program)
    [[ $# -eq 4 ]] || { echo "usage: bench/compare-model.sh program COMMIT PROGRAM.cpp OUTPUT" >&2; exit 2; }
    optimise=-O3 build "$3" "$work/base" "$work/program"
    mv "$work/program" "$4"
    ;;
  *)
    echo "usage: bench/compare-model.sh time|bits|program [COMMIT] ..." >&2
    exit 2
    ;;
esac
