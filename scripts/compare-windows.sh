#!/usr/bin/env bash
# Runs the Windows runner under Wine and the Linux runner side by side on the same command lines
# and requires the same bytes of them: exit status, standard error, standard output and every
# file a run writes. The command lines (tests/apps/cross_cases.cpp): every station's default run with
# its whole state after every step at 21 digits, its cycle table and its chart points under a
# Cyrillic file name, 50 factors across its working range with their whole states, the table of
# bad factor texts and a sweep on four threads; and the command lines that are usage errors
# (tests/apps/bad_command_lines.h). Then the correctly rounded functions' bits over
# a fixed sample (tests/numeric/crmath_bits.cpp). Last, the nine station programs as a user
# drives them (tests/window_win/station_lists.cpp, under Wine on a virtual screen): the default
# run and 20 factors over each station's useful range typed into the field, whose response texts
# in the list must be what the Linux runner prints for the same factor texts.
#   scripts/compare-windows.sh [LINUX_BUILD [WINDOWS_BUILD]]   default build/release build/windows
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build="$(realpath "${1:-build/release}")"
windows_build="$(realpath "${2:-build/windows}")"
wine_run="$PWD/scripts/wine-run.sh"
export WINEPREFIX="$windows_build/wineprefix"
for f in "$linux_build/apps/motorlab" "$linux_build/tests/motorlab_cross_cases" \
  "$linux_build/tests/crmath_bits" "$windows_build/apps/motorlab.exe" \
  "$windows_build/tests/crmath_bits.exe" "$windows_build/tests/station_lists.exe"; do
  [[ -x "$f" ]] || { echo "compare-windows.sh: $f is not built" >&2; exit 2; }
done
command -v xvfb-run >/dev/null ||
  { echo "compare-windows.sh: xvfb-run is missing (scripts/install-deps.sh --windows)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$linux_build/tests/motorlab_cross_cases" >"$work/cases"
count=$(wc -l <"$work/cases")

# run_case SIDE N: command line N through one runner, in a directory of its own. Standard output
# is kept as its checksum and its last two lines (the final state and the response), the files
# as checksums.
run_case() {
  local side=$1 n=$2 dir="$work/$1/$2"
  local -a words runner
  IFS=$'\x1f' read -r -a words < <(sed -n "${n}p" "$work/cases")
  if [[ $side == linux ]]; then
    runner=("$linux_build/apps/motorlab")
  else
    runner=("$wine_run" "$windows_build/apps/motorlab.exe")
  fi
  mkdir -p "$dir/files"
  local status=0
  (cd "$dir/files" && "${runner[@]}" "${words[@]}" 2>"$dir/stderr" >"$dir/stdout") || status=$?
  echo "$status" >"$dir/status"
  tail -n 2 "$dir/stdout" >"$dir/stdout.last"
  md5sum <"$dir/stdout" >"$dir/stdout.md5"
  rm "$dir/stdout"
  (cd "$dir/files" && for f in *; do [[ -e $f ]] && md5sum "$f"; done) >"$dir/files.md5"
  rm -rf "$dir/files"
}
export -f run_case
export work linux_build windows_build wine_run

jobs="$(nproc)"
seq "$count" | xargs -P "$jobs" -I{} bash -c 'run_case linux {}'
seq "$count" | xargs -P "$jobs" -I{} bash -c 'run_case windows {}'

# Wine itself now and then fails to start a program while another has just ended (a status 1
# with nothing on stderr): a command line that differs runs once more under Wine alone, as a
# failed Windows test does; a fault of ours differs both times.
rerun=$({ diff -rq "$work/linux" "$work/windows" || true; } |
  { grep -oE '/linux/[0-9]+' || true; } | cut -d/ -f3 | sort -un)
for n in $rerun; do
  rm -rf "${work:?}/windows/$n"
  run_case windows "$n"
done
[[ -z $rerun ]] || echo "compare-windows.sh: ran again under Wine: command lines ${rerun//$'\n'/ }" >&2

if ! diff -r "$work/linux" "$work/windows" >"$work/diff"; then
  differing=$({ diff -rq "$work/linux" "$work/windows" || true; } | sed -E 's|.*/linux/([0-9]+)/.*|\1|' |
    sort -u | wc -l)
  echo "compare-windows.sh: the Windows runner differs from the Linux one on $differing of" \
    "$count command lines:" >&2
  head -n 60 "$work/diff" >&2
  exit 1
fi
responses=$(cat "$work"/linux/*/stdout.last | grep -c '^# response' || true)
echo "compare-windows.sh: $count command lines, the same status, messages, output and files" \
  "on both ($responses with their final states)"

"$linux_build/tests/crmath_bits" 200000 >"$work/crmath.linux"
"$wine_run" "$windows_build/tests/crmath_bits.exe" 200000 | tr -d '\r' >"$work/crmath.windows"
if ! diff "$work/crmath.linux" "$work/crmath.windows" >&2; then
  echo "compare-windows.sh: the correctly rounded functions differ" >&2
  exit 1
fi
echo "compare-windows.sh: sine, cosine, exponential, logarithm and the forms that share a" \
  "reduction: the same bits on both over $(awk '{n += $3} END {print n}' "$work/crmath.linux") results"

# lists_linux STATION DEFAULT FACTOR...: "STATION FACTOR RESPONSE" for the station's own factor
# and each one given, from the Linux runner.
lists_linux() {
  local station=$1 default=$2 f
  shift 2
  echo "$station $default $("$linux_build/apps/motorlab" run "$station")"
  for f in "$@"; do echo "$station $f $("$linux_build/apps/motorlab" run "$station" "$f")"; done
}
# A line of the list (STATION DEFAULT FACTOR...): the same lines from the station's program, the
# factors typed into its field (Wine's default locale gives the programs a decimal point). Not a
# function: xvfb-run, a POSIX shell script, passes no exported function on.
# shellcheck disable=SC2016
lists_windows='program="$windows_build/apps/$1.exe" out="$work/lists.windows.$1"; shift 2
  "$wine_run" "$windows_build/tests/station_lists.exe" "Z:${program//\//\\}" "$@" >"$out"'
export -f lists_linux
"$linux_build/tests/motorlab_cross_cases" --station-lists >"$work/lists"
# shellcheck disable=SC2016
xargs -P "$jobs" -L 1 bash -c 'lists_linux "$@" >"$work/lists.linux.$1"' _ <"$work/lists"
# One virtual screen for the nine programs; the Wine processes that stay after them lose it
# when it ends and say so, which is no concern here.
if ! xvfb-run -a -s '-screen 0 1366x768x24 -nolisten tcp' env MOTORLAB_WINE_DISPLAY=keep \
  xargs -P "$jobs" -L 1 bash -c "$lists_windows" _ \
  <"$work/lists" 2>"$work/lists.stderr"; then
  grep -v '^X connection to .* broken' "$work/lists.stderr" >&2 || true
  echo "compare-windows.sh: a station program could not be driven" >&2
  exit 1
fi
cat "$work"/lists.linux.* >"$work/lists.linux"
cat "$work"/lists.windows.* >"$work/lists.windows"
texts=$(wc -l <"$work/lists.linux")
equal=$(comm -12 <(sort "$work/lists.linux") <(sort "$work/lists.windows") | wc -l)
if ! diff "$work/lists.linux" "$work/lists.windows" >"$work/lists.diff"; then
  echo "compare-windows.sh: stations' lists: $equal of $texts texts equal the Linux stations';" \
    "Linux < > Windows:" >&2
  head -n 40 "$work/lists.diff" >&2
  exit 1
fi
echo "compare-windows.sh: stations' lists: $equal of $texts texts equal the Linux stations'"
