#!/usr/bin/env bash
# Builds motorlab (Release) and runs every test; then builds everything but the windows with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs those tests again; last builds the
# Debian package and checks it with lintian and the desktop-entry and AppStream validators.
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

# The tests have run above, so the package is built without them.
DEB_BUILD_OPTIONS="nocheck parallel=$jobs" bash scripts/package.sh --check
