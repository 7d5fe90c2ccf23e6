#!/usr/bin/env bash
# How near its floor a run is, in one sitting, as one compact table:
#   - the runner's start (`motorlab --version`) against /bin/true;
#   - one default run of motorlab-8, -3 and -5 inside one process (run_timing) and from the
#     command line (`motorlab run STATION`), each against the plain transcription of the model
#     at commit 1283458 (built by compare-model.sh program, with the stations' run driver);
#   - the window's own cost per station (motorlab_window_timing, offscreen), alone and with the
#     recovery file the station programs keep;
#   - the sweep's scaling with its threads (sweep-scaling.sh, 200 factors).
# Every pair is alternated in the sitting and its medians compared, so both see the same load;
# the load average before and after says how busy the machine was. Everything but the sweep runs
# on one core (the last, or --core N): the cores of a shared or virtual machine run at paces of
# their own, and a process moved between them mid-pair would time the move.
#   bench/floor.sh [--quick] [--base COMMIT] [--core N]
# --quick takes fewer rounds (about a minute instead of a few).
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
base=1283458
core=$(($(nproc) - 1))
while (($#)); do
  case "$1" in
    --quick) quick=true ;;
    --base) base="$2"; shift ;;
    --core) core="$2"; shift ;;
    *) echo "usage: bench/floor.sh [--quick] [--base COMMIT] [--core N]" >&2; exit 2 ;;
  esac
  shift
done
if $quick; then
  start_rounds=60 run_rounds=3 runs_each=3 cli_rounds=5 window_args=(5) sweep_count=64
else
  start_rounds=300 run_rounds=7 runs_each=5 cli_rounds=15 window_args=() sweep_count=200
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; one-core figures on core $core"
pin=(taskset -c "$core")
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target motorlab motorlab_run_timing motorlab_window_timing \
  motorlab_process_timing >/dev/null
bench/compare-model.sh program "$base" bench/run_timing.cpp "$work/base_run_timing" 2>/dev/null
bin=$PWD/build/release
runner=$bin/apps/motorlab
timing=$bin/bench/motorlab_process_timing
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
table=()
row() { table+=("$(printf "$@")"); }

# The start: a C program's against the runner's, alternated.
{ read -r true_ms _; read -r start_ms _; } < <("${pin[@]}" "$timing" "$start_rounds" /bin/true -- "$runner" --version)
row '%-34s %9.2f ms  /bin/true %.2f ms: %+.2f ms' "start, motorlab --version" "$start_ms" \
  "$true_ms" "$(awk -v a="$start_ms" -v b="$true_ms" 'BEGIN {print a - b}')"

# One run in one process and from the command line, against the plain transcription.
row '%-12s %21s %21s' "default run" "in one process" "from the command line"
row '%-12s %9s %6s %5s %9s %6s %5s' "" "base ms" "ms" "ratio" "base ms" "ms" "ratio"
for station in motorlab-8 motorlab-3 motorlab-5; do
  : >"$work/base.txt"
  : >"$work/this.txt"
  for ((i = 0; i < run_rounds; i++)); do
    "${pin[@]}" "$work/base_run_timing" "$station" "$runs_each" | awk '{print $3}' >>"$work/base.txt"
    "${pin[@]}" "$bin/bench/motorlab_run_timing" "$station" "$runs_each" | awk '{print $3}' >>"$work/this.txt"
  done
  b=$(median <"$work/base.txt")
  t=$(median <"$work/this.txt")
  mapfile -t cli < <("${pin[@]}" "$timing" "$cli_rounds" "$work/base_run_timing" "$station" 1 -- \
    "$runner" run "$station" | awk '{print $1}')
  row '%-12s %9.2f %6.2f %5.3f %9.2f %6.2f %5.3f' "$station" "$b" "$t" \
    "$(awk -v a="$t" -v b="$b" 'BEGIN {print a / b}')" "${cli[0]}" "${cli[1]}" \
    "$(awk -v a="${cli[1]}" -v b="${cli[0]}" 'BEGIN {print a / b}')"
done

# The window's own cost at every station of the catalogue: the window alone, and as the station
# programs run it, with every run's row written to its recovery file before the run ends.
row '%-12s %s' "window" "overhead against the headless run, and the window's own cost per run"
row '%-12s %17s %26s' "" "window alone" "with its recovery file"
window_figures() {  # window_figures STATION [--recovery]: "overhead own", or nothing
  local out overhead own
  out=$(QT_QPA_PLATFORM=offscreen "${pin[@]}" "$bin/bench/motorlab_window_timing" "${@:2}" "$1" \
    "${window_args[@]}" 2>/dev/null || true)
  overhead=$(sed -n 's/.*window overhead \([-0-9.]*\) %.*/\1/p' <<<"$out" | head -n 1)
  own=$(sed -n "s/.*own cost \([-0-9.]*\) ms.*/\1/p" <<<"$out" | head -n 1)
  [[ -n "$overhead" ]] && echo "$overhead ${own:-?}"
}
for station in $("$runner" list | awk '{print $1}'); do
  read -r overhead own < <(window_figures "$station" || true)
  read -r overhead_kept own_kept < <(window_figures "$station" --recovery || true)
  row '%-12s %6s %%  %6s ms %12s %%  %6s ms' "$station" "${overhead:-?}" "${own:-?}" \
    "${overhead_kept:-?}" "${own_kept:-?}"
done

# The sweep with 1, 2, 4, ... threads.
row '%-12s %s' "sweep" "motorlab-8, $sweep_count factors"
while read -r line; do
  [[ "$line" == jobs* ]] && row '%-12s %s' "" "$line"
done < <(bench/sweep-scaling.sh motorlab-8 0.03 0.045 "$sweep_count")

printf '%s\n' "${table[@]}"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
