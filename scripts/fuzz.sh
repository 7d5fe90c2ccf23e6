#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each, starting from its committed corpus:
#   scripts/fuzz.sh [RUNS [TARGET...]]   RUNS executions each (default 1000000); the targets are
#                                        parse_real, command_line, runner_csv, recovery_file and
#                                        experiment_file
# New inputs go to build/fuzz/corpus/TARGET; an input that breaks a target is left in
# build/fuzz/ as crash-* (add it to tests/fuzz/corpus/TARGET once it is fixed).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-1000000}"
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(parse_real command_line runner_csv recovery_file experiment_file)

bash scripts/install-deps.sh --fuzz

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined -flto=thin" \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DMOTORLAB_BUILD_BENCH=OFF -DMOTORLAB_LIBFUZZER=ON
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/motorlab_fuzz_}"

for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target: $runs runs"
  (cd "$build" && "./tests/motorlab_fuzz_$target" -runs="$runs" -print_final_stats=1 \
    -dict="../../tests/fuzz/$target.dict" "corpus/$target" "../../tests/fuzz/corpus/$target")
done
