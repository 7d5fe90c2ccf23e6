#!/usr/bin/env bash
# Real station windows on a virtual display with a window manager, driven by key events.
#   scripts/window-xvfb.sh drive [OUT_DIR]
#       motorlab-1, -3, -5 and -8, each: a factor typed and Enter in the field, Enter on Start,
#       the chart's picture and points saved from its context menu (the points must be what
#       `motorlab run --trace` writes), a text that is not a number (the error box, closed with
#       Enter), the journal by Ctrl+J and saved by Ctrl+S; the saved journal must hold the
#       runner's responses and the station's message. Screenshots of each stage go to OUT_DIR.
#   scripts/window-xvfb.sh journal [OUT_DIR]
#       motorlab-8 and motorlab-3b at 100 % and at 150 % (QT_SCALE_FACTOR=1.5): a run, the
#       journal by Ctrl+J, which must open beside the station, both inside the screen; then a
#       close with the run unsaved, "Не сохранять" (the recovery file goes), and a station
#       killed with a row unsaved, whose next start offers the row back. Screenshots to OUT_DIR.
#   scripts/window-xvfb.sh soak [STATION [EVENTS [SECONDS]]]
#       EVENTS random key presses and clicks (default 3000) into one station (default
#       motorlab-8), stopped after SECONDS (default 300); then the station must still be
#       running and give its default response.
# Needs a Release build (cmake --preset release && cmake --build --preset release) and
# scripts/install-deps.sh --display. Exits non-zero at the first thing that is not as it should be.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
apps="$root/build/release/apps"

if [[ "${1:-}" != --inside ]]; then
  for tool in xvfb-run openbox xdotool import; do
    command -v "$tool" >/dev/null || {
      echo "$tool is missing: run scripts/install-deps.sh --display" >&2
      exit 1
    }
  done
  [[ -x "$apps/motorlab-8" ]] || { echo "no station build in $apps" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" bash "$0" --inside "$@"
fi
shift
mode="${1:-drive}"
shift || true

work="$(mktemp -d /tmp/motorlab-xvfb.XXXXXX)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts a station in a home of its own (where its file dialog opens) with a comma locale,
# QT_SCALE_FACTOR=${2:-1}; sets station_pid and station_window.
start_station() {
  local name="$1"
  mkdir -p "$work/home"
  HOME="$work/home" LANG=ru_RU.UTF-8 QT_SCALE_FACTOR="${2:-1}" "$apps/$name" \
    >"$work/$name.log" 2>&1 &
  station_pid=$!
  pids+=("$station_pid")
  station_window=""
  for _ in $(seq 50); do
    station_window="$(xdotool search --onlyvisible --pid "$station_pid" 2>/dev/null | head -1 || true)"
    [[ -n "$station_window" ]] && break
    sleep 0.2
  done
  [[ -n "$station_window" ]] || fail "$name: no window appeared"
  xdotool windowactivate --sync "$station_window"
  sleep 0.3
}

# The name of the active window, to see which one has the keys.
active() { xdotool getactivewindow getwindowname 2>/dev/null || true; }

wait_for_active() {
  local want="$1"
  for _ in $(seq 50); do
    [[ "$(active)" == "$want" ]] && return 0
    sleep 0.1
  done
  fail "expected the window '$want' to be active, it is '$(active)'"
}

# In the file dialog captioned $1, the name $2 and Enter; waits for the file.
save_in_dialog() {
  local caption="$1" path="$2"
  wait_for_active "$caption"
  xdotool key ctrl+a
  xdotool type --delay 5 "$path"
  xdotool key Return
  for _ in $(seq 50); do
    [[ -s "$path" ]] && break
    sleep 0.1
  done
  [[ -s "$path" ]] || fail "nothing was saved to $path"
}

# Saves the journal by Ctrl+J, Ctrl+S and the file dialog into $2.
save_journal() {
  local caption="$1" path="$2"
  xdotool key ctrl+j
  wait_for_active "Журнал опытов — $caption"
  xdotool key ctrl+s
  save_in_dialog "Сохранить журнал опытов" "$path"
}

drive() {
  local out="${1:-$root/build/xvfb-shots}"
  mkdir -p "$out"
  # station, its caption, a factor typed with a comma
  local rows=("motorlab-1 1 0,05" "motorlab-3 3 0,07" "motorlab-5 5 0,12" "motorlab-8 8 0,04")
  for row in "${rows[@]}"; do
    read -r name number factor <<<"$row"
    local caption="ДВС $number"
    local expected
    expected="$("$apps/motorlab" run "$name" "${factor/,/.}")"
    start_station "$name"
    import -window root "$out/$name-0-start.png"

    # Start has the focus; Shift+Tab goes round to the field.
    xdotool key shift+Tab ctrl+a
    xdotool type --delay 20 "$factor"
    xdotool key Return
    sleep 1
    import -window root "$out/$name-1-enter-in-field.png"
    xdotool key Tab Return  # on to Start, and Enter there
    sleep 1

    # On to the chart; its context menu by the menu key: the picture, then the points.
    xdotool key Tab Tab Menu
    sleep 0.3
    import -window root "$out/$name-2-chart-menu.png"
    xdotool key Down Return
    save_in_dialog "Сохранить график" "$work/$name.png"
    [[ "$(head -c 8 "$work/$name.png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
      fail "$name: the chart's picture is not a PNG"
    cp "$work/$name.png" "$out/$name-chart.png"
    xdotool key Menu
    sleep 0.3
    xdotool key Down Down Return
    save_in_dialog "Сохранить точки графика" "$work/$name-points.csv"
    "$apps/motorlab" run "$name" "${factor/,/.}" --trace - >"$work/$name-trace.csv"
    cmp -s "$work/$name-points.csv" "$work/$name-trace.csv" ||
      fail "$name: the saved points differ from 'motorlab run $name ${factor/,/.} --trace -'"

    xdotool key Tab ctrl+a  # on to the field
    xdotool type --delay 20 "abc"
    xdotool key Return
    wait_for_active "$caption"  # the error box carries the station's caption too
    sleep 0.5
    import -window root "$out/$name-3-error-box.png"
    xdotool key Return
    sleep 0.5

    local journal="$work/$name-journal.csv"
    save_journal "$caption" "$journal"
    import -window root "$out/$name-4-journal.png"
    cp "$journal" "$out/$name-journal.csv"

    # Under the Russian locale: ';' between fields and ',' in numbers.
    local runs
    runs="$(grep -v '^#' "$journal" | tail -n +2)"
    [[ "$(wc -l <<<"$runs")" -eq 3 ]] || fail "$name: the journal holds $(wc -l <<<"$runs") runs"
    # The message column may carry the useful range's note (motorlab-1's 0,05 g lies outside it).
    [[ "$(sed -n 1p <<<"$runs")" == *";$factor;${expected/./,};"* ]] ||
      fail "$name: first run $(sed -n 1p <<<"$runs"), the runner gives $expected"
    [[ "$(sed -n 2p <<<"$runs")" == *";$factor;${expected/./,};"* ]] ||
      fail "$name: Enter on Start: $(sed -n 2p <<<"$runs")"
    [[ "$(sed -n 3p <<<"$runs")" == *";abc;;'abc' is not a valid floating point value" ]] ||
      fail "$name: the rejected text: $(sed -n 3p <<<"$runs")"
    echo "$name: $factor -> $expected by Enter in the field and on Start; chart and points saved from its menu (points as the runner's trace); 'abc' rejected"

    kill "$station_pid"
    wait "$station_pid" 2>/dev/null || true
  done

  # The lowest-placed station on the same screen at 150 %: moved up into the screen.
  start_station motorlab-3b 1.5
  import -window root "$out/motorlab-3b-at-150-percent.png"
  xdotool getwindowgeometry "$station_window"
  kill "$station_pid"
  echo "screenshots in $out"
}

# The frame of window $1 on the screen, as "X Y WIDTH HEIGHT" (the window manager's decoration
# included).
frame_of() {
  local id="$1" parent x y w h
  eval "$(xdotool getwindowgeometry --shell "$id")"
  # Openbox reparents a window into its frame: the frame's geometry is its parent's.
  parent="$(xwininfo -id "$id" -children 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')"
  if [[ -n "$parent" ]] && xwininfo -id "$parent" >/dev/null 2>&1 &&
     [[ "$(xwininfo -id "$parent" | sed -n 's/.*Width: //p')" -ge "$WIDTH" ]] &&
     ! xwininfo -id "$parent" | grep -q '(the root window)'; then
    x="$(xwininfo -id "$parent" | sed -n 's/.*Absolute upper-left X: *//p')"
    y="$(xwininfo -id "$parent" | sed -n 's/.*Absolute upper-left Y: *//p')"
    w="$(xwininfo -id "$parent" | sed -n 's/.*Width: //p')"
    h="$(xwininfo -id "$parent" | sed -n 's/.*Height: //p')"
    echo "$x $y $w $h"
  else
    echo "$X $Y $WIDTH $HEIGHT"
  fi
}

journal() {
  local out="${1:-$root/build/xvfb-shots}"
  mkdir -p "$out"
  local data="$work/home/.local/share/motorlab"
  for scale in 1 1.5; do
    for row in "motorlab-8 8" "motorlab-3b 3"; do
      read -r name number <<<"$row"
      local caption="ДВС $number" tag="$name-at-${scale/./_}"
      start_station "$name" "$scale"
      xdotool key Return  # Start has the focus
      sleep 1.5
      xdotool key ctrl+j
      wait_for_active "Журнал опытов — $caption"
      sleep 0.5
      local journal_window
      journal_window="$(xdotool getactivewindow)"
      import -window root "$out/$tag-journal.png"
      read -r sx sy sw sh <<<"$(frame_of "$station_window")"
      read -r jx jy jw jh <<<"$(frame_of "$journal_window")"
      echo "$tag: station frame $sx,$sy ${sw}x$sh; journal frame $jx,$jy ${jw}x$jh"
      ((sx >= 0 && sy >= 0 && sx + sw <= 1366 && sy + sh <= 768)) || fail "$tag: the station is off the screen"
      ((jx >= 0 && jy >= 0 && jx + jw <= 1366 && jy + jh <= 768)) || fail "$tag: the journal is off the screen"
      ((jx >= sx + sw || jx + jw <= sx || jy >= sy + sh || jy + jh <= sy)) ||
        fail "$tag: the journal lies over the station"
      ls "$data"/"$name".*.journal >/dev/null 2>&1 || fail "$tag: no recovery file in $data"

      if [[ "$scale" == 1 ]]; then
        # Closed with the run unsaved: the question, "Не сохранять" (Tab to it), no recovery file.
        xdotool windowactivate --sync "$station_window"
        wait_for_active "$caption"
        xdotool key alt+F4
        wait_for_active "Журнал опытов — $caption"  # the question carries the journal's caption
        sleep 0.5
        import -window root "$out/$tag-close-question.png"
        xdotool key Tab Return
        for _ in $(seq 50); do kill -0 "$station_pid" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$station_pid" 2>/dev/null && fail "$tag: the station did not close"
        ! ls "$data"/"$name".*.journal >/dev/null 2>&1 || fail "$tag: the recovery file stayed"
      else
        # Killed with the run unsaved: the next start offers it back.
        kill -9 "$station_pid"
        wait "$station_pid" 2>/dev/null || true
        HOME="$work/home" LANG=ru_RU.UTF-8 QT_SCALE_FACTOR="$scale" "$apps/$name" \
          >"$work/$name-again.log" 2>&1 &
        station_pid=$!
        pids+=("$station_pid")
        wait_for_active "Журнал опытов — $caption"
        sleep 0.5
        import -window root "$out/$tag-restore-question.png"
        xdotool key Return  # "Восстановить"
        sleep 0.5
        xdotool key ctrl+j
        wait_for_active "Журнал опытов — $caption"
        sleep 0.5
        import -window root "$out/$tag-restored.png"
        kill "$station_pid"
        wait "$station_pid" 2>/dev/null || true
        rm -f "$data"/"$name".*.journal
      fi
    done
  done
  echo "screenshots in $out"
}

soak() {
  local name="${1:-motorlab-8}" events="${2:-3000}" seconds="${3:-300}"
  local caption expected default_text
  expected="$("$apps/motorlab" run "$name")" || fail "no station $name"
  # The default factor text as the runner lists it ("... default 0.0368 -> ...").
  default_text="$("$apps/motorlab" list | grep "^$name " | grep -o 'default [^ ]*' | cut -d' ' -f2)"
  [[ -n "$default_text" ]] || fail "no default factor text for $name in 'motorlab list'"
  start_station "$name"
  caption="$(xdotool getwindowname "$station_window")"
  eval "$(xdotool getwindowgeometry --shell "$station_window")"  # X Y WIDTH HEIGHT
  local keys=(Return Return KP_Enter Tab shift+Tab BackSpace Delete Escape space Menu Up Down
    Left Right Home End ctrl+a ctrl+c ctrl+v ctrl+z ctrl+j ctrl+s 0 1 2 5 9 comma period minus
    e E a x)
  local start=$SECONDS done=0
  RANDOM=12345  # the same sequence every time
  while ((done < events && SECONDS - start < seconds)); do
    if ((RANDOM % 4 == 0)); then
      local button=$((RANDOM % 3 == 0 ? 3 : 1))
      xdotool mousemove $((X + RANDOM % WIDTH)) $((Y + RANDOM % HEIGHT)) click "$button"
    else
      xdotool key "${keys[RANDOM % ${#keys[@]}]}"
    fi
    done=$((done + 1))
    if ((done % 200 == 0)); then
      kill -0 "$station_pid" 2>/dev/null || fail "$name exited after $done events"
      echo "$done events"
    fi
  done
  kill -0 "$station_pid" 2>/dev/null || fail "$name exited"
  import -window root "$work/after-soak.png"
  mkdir -p "$root/build/xvfb-shots"
  cp "$work/after-soak.png" "$root/build/xvfb-shots/$name-after-soak.png"

  # Whatever is open (boxes, menus, dialogs, the journal) is closed by Escape; then the
  # default text, Enter, and the journal's last run must be the default response.
  for _ in $(seq 10); do
    [[ "$(active)" == "$caption" ]] && break
    xdotool key Escape
    sleep 0.3
  done
  xdotool windowactivate --sync "$station_window"
  wait_for_active "$caption"
  # The field is where the design puts it: 136, 48 design pixels, 0.8 screen pixels each.
  xdotool mousemove --window "$station_window" 120 45 click 1
  xdotool key ctrl+a
  xdotool type --delay 20 "${default_text/./,}"
  xdotool key Return
  sleep 1
  local journal="$work/journal.csv"
  save_journal "$caption" "$journal"
  local last
  last="$(tail -1 "$journal")"
  [[ "$last" == *";${default_text/./,};${expected/./,};" ]] ||
    fail "after the soak the last run is '$last', the default response is $expected"
  import -window root "$root/build/xvfb-shots/$name-after-soak-default-run.png"
  echo "$name: $done random events in $((SECONDS - start)) s; still running; default run gives $expected"
}

case "$mode" in
  drive) drive "$@" ;;
  journal) journal "$@" ;;
  soak) soak "$@" ;;
  *) echo "usage: scripts/window-xvfb.sh drive [OUT_DIR] | journal [OUT_DIR] | soak [STATION [EVENTS [SECONDS]]]" >&2; exit 2 ;;
esac
