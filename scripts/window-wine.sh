#!/usr/bin/env bash
# A Windows station in a real window: under Wine on a virtual display with a window manager,
# Start pressed by a key event, then a factor typed into the field and run by Enter, the journal
# (Ctrl+J) and the help (F1): screenshots of each.
#   scripts/window-wine.sh [STATION [OUT_DIR]]     (default motorlab-8, build/windows/shots)
# Needs the Windows build (cmake --preset windows && cmake --build --preset windows) and
# scripts/install-deps.sh --display. Exits non-zero when the window does not come or the run
# gives no response.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
station="${1:-motorlab-8}"
out="${2:-$root/build/windows/shots}"

if [[ "${MOTORLAB_INSIDE_XVFB:-}" != 1 ]]; then
  for tool in xvfb-run openbox xdotool import; do
    command -v "$tool" >/dev/null || {
      echo "$tool is missing: run scripts/install-deps.sh --display" >&2
      exit 1
    }
  done
  [[ -f "build/windows/apps/$station.exe" ]] || { echo "no $station.exe in build/windows/apps" >&2; exit 1; }
  export MOTORLAB_INSIDE_XVFB=1
  exec xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" bash "$0" "$station" "$out"
fi

mkdir -p "$out"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

export MOTORLAB_WINE_DISPLAY=keep
# The station is killed at the end, which leaves its journal for recovery: an earlier shot's
# rows would be offered back at this start.
find "${WINEPREFIX:-build/windows/wineprefix}" -name 'motorlab-*.journal*' -delete 2>/dev/null || true
scripts/wine-run.sh "build/windows/apps/$station.exe" &
pids+=($!)

# The caption is the station's "ДВС n"; any window of the program will do.
window=""
for _ in $(seq 1 60); do
  window="$(xdotool search --name '^ДВС ' 2>/dev/null | head -1 || true)"
  [[ -n "$window" ]] && break
  sleep 1
done
[[ -n "$window" ]] || { echo "FAIL: $station showed no window" >&2; exit 1; }
sleep 2
import -window root "$out/$station-default.png"
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.5
xdotool key --window "$window" Return  # Start has the focus at first
sleep 8
import -window root "$out/$station-run.png"
# Shift+Tab from Start reaches the field (Tab goes Start, list, chart, field).
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.5
xdotool key shift+Tab ctrl+a
xdotool type --delay 50 "0.04"
xdotool key Return
sleep 8
import -window root "$out/$station-factor.png"
xdotool key --window "$window" ctrl+j
sleep 3
import -window root "$out/$station-journal.png"
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.5
xdotool key F1
sleep 3
import -window root "$out/$station-help.png"
for shot in default run factor journal help; do
  echo "$out/$station-$shot.png"
done
