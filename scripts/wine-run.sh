#!/usr/bin/env bash
# Runs a Windows program of the cross-build under Wine, as CTest does for every test:
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
# The Wine prefix is the build's own (WINEPREFIX, else build/windows/wineprefix), made on first
# use under a lock so that tests started side by side make it once. Wine's own diagnostics are
# off: the tests read what the program writes on stderr.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/../build/windows/wineprefix}"
export WINEDEBUG=-all
# No Wine menu entries or file associations on the host, no Mono or Gecko installer dialogs.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export DISPLAY=
wine="$(command -v wine64 || command -v wine || true)"
if [[ -z "$wine" ]]; then
  echo "wine-run.sh: Wine is not installed (scripts/install-deps.sh --windows)" >&2
  exit 127
fi
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      wineserver --wait 2>/dev/null || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# A wine server that stays for a minute after its last program: test programs start one after
# another, and one that connects while an idle server is shutting down is refused.
wineserver -p60 2>/dev/null || true
exec "$wine" "$@"
