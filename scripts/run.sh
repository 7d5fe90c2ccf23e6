#!/usr/bin/env bash
# Builds motorlab (Release) and starts one station: scripts/run.sh [STATION], default motorlab-8.
set -euo pipefail
cd "$(dirname "$0")/.."
station="${1:-motorlab-8}"

# The build's list of the stations, one name a line.
mapfile -t stations < <(sed -n 's/^ *\(motorlab-[0-9a-z]*\)$/\1/p' apps/stations.cmake)
if [[ " ${stations[*]} " != *" $station "* ]]; then
  echo "There is no station '$station'. The stations are: ${stations[*]}" >&2
  exit 2
fi

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"

bin=build/release/apps
if [[ ! -x "$bin/$station" ]]; then
  echo "The station windows were not built (Qt 6 Widgets and Charts were not found)." >&2
  if [[ -x "$bin/motorlab" ]]; then
    echo "Running the experiment headless instead:" >&2
    exec "$bin/motorlab" run "$station"
  fi
  exit 1
fi

# Qt picks its platform from the environment: an X or Wayland display, or QT_QPA_PLATFORM.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  cat >&2 <<MSG
There is no display to show the window of $station on. Without a screen, start it on a
virtual display and take a picture of it:
  bash scripts/install-deps.sh --display
  xvfb-run -a -s "-screen 0 1024x768x24" sh -c '$bin/$station & sleep 2; import -window root $station.png; kill \$!'
or run its experiment without a window:
  $bin/motorlab run $station
MSG
  exit 1
fi
exec "$bin/$station"
