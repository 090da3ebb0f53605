#!/usr/bin/env bash
# Starts the analyzer from a build folder: the windows when there is a
# display, otherwise the program without windows. Files named on the command
# line are taken from the folder it is started from; the program's own files
# go into its per-user working folder (VELMORANTIX_WORKDIR, by default the
# data folder), which is prepared here. Without an adapter device the adapter
# emulator is chosen. A usage error or --help is answered at once.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/${1:-build}"
shift || true
if [ -n "${VELMORANTIX_WORKDIR:-}" ]; then
  WORK="$(realpath -m -- "$VELMORANTIX_WORKDIR")"
else
  data="${XDG_DATA_HOME:-}"
  case "$data" in /*) ;; *) data="$HOME/.local/share" ;; esac
  WORK="$data/Wexalithe-A/5.2"
fi
export VELMORANTIX_WORKDIR="$WORK"
GUI="$BUILD/ui/velmorantix"
HEADLESS="$BUILD/tools/headless/velmorantix-headless"

note=""
if [ -x "$GUI" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  PROGRAM="$GUI"
elif [ -x "$GUI" ]; then
  PROGRAM="$HEADLESS"
  note="No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the analyzer without windows (Ctrl+C stops)."
else
  PROGRAM="$HEADLESS"
  note="The windows are not built: running the analyzer without windows (Ctrl+C stops)."
fi

# Arguments that ask for no run (--help, a usage error) go to the program
# straight away: it answers them before anything is prepared.
if [ $# -gt 0 ] && ! "$PROGRAM" --check-arguments "$@" >/dev/null 2>&1; then
  exec "$PROGRAM" "$@"
fi

mkdir -p "$WORK"
if [ -z "${VELMORANTIX_EMULATOR:-}" ] && ! ls /dev/velmoran* >/dev/null 2>&1; then
  echo "No adapter found: using the adapter emulator (VELMORANTIX_EMULATOR=usb)."
  export VELMORANTIX_EMULATOR=usb
fi

# The working folder: a sample record file to replay (and with it the
# default node map), recorded once with the adapter emulator.
# A recording that fails says why (the program's own messages), leaves no
# part of a file behind and is tried again at the next start. Ctrl+C (or
# SIGTERM, SIGHUP) meanwhile ends the launcher instead of starting the program.
if [ ! -f "$WORK/sample1.qar" ] && [ -x "$HEADLESS" ]; then
  echo "Recording a sample record file (sample1.qar) with the adapter emulator..."
  stopped=""
  trap 'stopped=1' INT TERM HUP
  recorded=1
  told="$(VELMORANTIX_EMULATOR=usb "$HEADLESS" --seconds 5 --record "$WORK/sample1.qar" 2>&1 >/dev/null)" || recorded=0
  trap - INT TERM HUP
  if [ -n "$stopped" ]; then
    echo "Stopped while preparing the working folder."
    rm -f "$WORK/sample1.qar"
    exit 130
  fi
  if [ "$recorded" = 0 ]; then
    echo "The sample record file could not be recorded:" >&2
    printf '%s\n' "$told" >&2
    rm -f "$WORK/sample1.qar"
  fi
fi

if [ -n "$note" ]; then echo "$note"; fi
exec "$PROGRAM" "$@"
