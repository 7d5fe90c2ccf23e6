#!/usr/bin/env bash
# Builds motorlab (Release) and runs every test; then builds everything but the windows with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs those tests again; then cross-builds
# the runner, the stations and the tests for Windows, runs them under Wine, compares the Windows
# runner with the Linux one and installs and removes the Windows installer under Wine; last builds the Debian package and checks it with lintian and the
# desktop-entry and AppStream validators. Without the cross compiler and Wine (when they cannot
# be installed) the Windows part is left out, and said so.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
windows=yes
bash scripts/install-deps.sh --windows || windows=no
jobs="$(nproc)"

cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

if [[ $windows == yes ]]; then
  cmake --preset windows
  cmake --build --preset windows -j "$jobs"
  ctest --preset windows -j "$jobs"
  bash scripts/compare-windows.sh build/release build/windows
  bash scripts/package-windows.sh --check
else
  echo "test.sh: no MinGW-w64 cross compiler or Wine: the Windows build is not tested" >&2
fi

# The tests have run above, so the package is built without them.
DEB_BUILD_OPTIONS="nocheck parallel=$jobs" bash scripts/package.sh --check
