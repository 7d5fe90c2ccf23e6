#!/usr/bin/env bash
# The window's own cost at every station, this build against another one, in one sitting:
# motorlab_window_timing of each build in turn, PAIRS times per station, each time ROUNDS runs
# of new factors, on one core; the medians over the sittings' figures are printed side by side.
#   bench/window-overhead.sh [--base BUILD_DIR] [--core N] [PAIRS [ROUNDS]] [STATION...]
# BUILD_DIR is another tree's build/release (its bench/motorlab_window_timing is used); without
# it only this build is measured. The default: 5 pairs of 31 rounds, core 1, every station.
set -euo pipefail
cd "$(dirname "$0")/.."
base=""
core=1
while (($#)); do
  case "$1" in
    --base) base="$2/bench/motorlab_window_timing"; shift 2 ;;
    --core) core="$2"; shift 2 ;;
    *) break ;;
  esac
done
pairs="${1:-5}"
rounds="${2:-31}"
shift $(($# < 2 ? $# : 2))
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target motorlab motorlab_window_timing >/dev/null
this=$PWD/build/release/bench/motorlab_window_timing
stations=("$@")
if ((${#stations[@]} == 0)); then
  mapfile -t stations < <(build/release/apps/motorlab list | awk '{print $1}')
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# One sitting of `$1` at station $2: "overhead % own-cost ms headless ms".
sitting() {
  QT_QPA_PLATFORM=offscreen taskset -c "$core" "$1" "$2" "$rounds" 2>/dev/null |
    sed -n -e 's/.*headless \([0-9.]*\) ms, window overhead \([-0-9.]*\) %.*/\2 \1/p' \
      -e "s/.*own cost \([-0-9.]*\) ms.*/\1/p" | paste -sd' ' | awk '{print $1, $3, $2}'
}
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; core $core"
printf '%-12s %28s' station "this: overhead, own, headless"
[[ -n "$base" ]] && printf '   %s' "base: overhead, own, headless"
echo
for s in "${stations[@]}"; do
  : >"$work/this"
  : >"$work/base"
  for ((i = 0; i < pairs; i++)); do
    [[ -n "$base" ]] && sitting "$base" "$s" >>"$work/base"
    sitting "$this" "$s" >>"$work/this"
  done
  figures() {
    printf '%6.1f %%  %5.2f ms  %6.2f ms' "$(awk '{print $1}' "$1" | median)" \
      "$(awk '{print $2}' "$1" | median)" "$(awk '{print $3}' "$1" | median)"
  }
  printf '%-12s %s' "$s" "$(figures "$work/this")"
  [[ -n "$base" ]] && printf '   %s' "$(figures "$work/base")"
  echo
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
