#!/usr/bin/env bash
# Runs a Windows program of the cross-build under Wine, as CTest does for every test:
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
#   MOTORLAB_WINE_DISPLAY=keep scripts/wine-run.sh ...   with the caller's DISPLAY
# The Wine prefix is the build's own (WINEPREFIX, else build/windows/wineprefix). Wine's own
# diagnostics are off: the tests read what the program writes on stderr.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/../build/windows/wineprefix}"
export WINEDEBUG=-all
# No Wine menu entries or file associations on the host, no Mono or Gecko installer dialogs.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# No display unless the caller gives one on purpose (a window test on a virtual screen).
if [[ "${MOTORLAB_WINE_DISPLAY:-}" != keep ]]; then
  export DISPLAY=
fi
wine="$(command -v wine64 || command -v wine || true)"
if [[ -z "$wine" ]]; then
  echo "wine-run.sh: Wine is not installed (scripts/install-deps.sh --windows)" >&2
  exit 127
fi
# Under a lock: the prefix, made on first use, and a wine server that stays for a minute after
# its last program (test programs start one after another, and one that connects while an idle
# server is shutting down is refused). The server and the processes Wine keeps beside it are
# started here with no output of ours, or whoever reads the program's output would wait for
# them; nor do they keep the lock.
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&- || true
    wineserver --wait </dev/null >/dev/null 2>&1 9>&- || true
  fi
  if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
    "$wine" wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"
exec "$wine" "$@"
