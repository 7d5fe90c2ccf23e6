#!/usr/bin/env bash
# Builds motorlab (Release) and runs every test; then builds everything but the windows with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs those tests again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs="$(nproc)"

cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"
