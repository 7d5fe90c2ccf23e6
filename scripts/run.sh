#!/usr/bin/env bash
# Builds motorlab (Release) and starts one station: scripts/run.sh [STATION], default motorlab-8.
set -euo pipefail
cd "$(dirname "$0")/.."
station="${1:-motorlab-8}"

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"

bin=build/release/apps
if [[ -x "$bin/$station" ]]; then
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
    echo "There is no display to show the window on. Start it under a virtual display, e.g.:" >&2
    echo "  bash scripts/install-deps.sh --display" >&2
    echo "  xvfb-run -a -s \"-screen 0 1024x768x24\" $bin/$station" >&2
    exit 1
  fi
  exec "$bin/$station"
fi

echo "The station window '$station' is not part of this build yet." >&2
if [[ -x "$bin/motorlab" ]] && "$bin/motorlab" list | grep -q "^$station\b"; then
  echo "Running the experiment headless instead:" >&2
  exec "$bin/motorlab" run "$station"
fi
echo "What is there so far: the engine model with its tests and benchmark:" >&2
echo "  ctest --preset release          the model's tests" >&2
echo "  build/release/bench/motorlab_bench   one evaluation, one step, seven cycles" >&2
exit 1
