#!/usr/bin/env bash
# Starts the analyzer from a build folder in its per-user working folder:
# the windows when there is a display, otherwise the program without windows.
# Without an adapter device the adapter emulator is chosen.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/${1:-build}"
shift || true
WORK="${VELMORANTIX_WORKDIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Wexalithe-A/5.2}"
mkdir -p "$WORK"
if [ -z "${VELMORANTIX_EMULATOR:-}" ] && ! ls /dev/velmoran* >/dev/null 2>&1; then
  echo "No adapter found: using the adapter emulator (VELMORANTIX_EMULATOR=usb)."
  export VELMORANTIX_EMULATOR=usb
fi
GUI="$BUILD/ui/velmorantix"
HEADLESS="$BUILD/tools/headless/velmorantix-headless"

# The working folder: a sample record file to replay (and with it the
# default node map), recorded once with the adapter emulator.
# A recording that fails says why (the program's own messages), leaves no
# part of a file behind and is tried again at the next start.
if [ ! -f "$WORK/sample1.qar" ] && [ -x "$HEADLESS" ]; then
  echo "Recording a sample record file (sample1.qar) with the adapter emulator..."
  if ! told="$(cd "$WORK" && VELMORANTIX_EMULATOR=usb "$HEADLESS" --seconds 5 --record sample1.qar 2>&1 >/dev/null)"; then
    echo "The sample record file could not be recorded:" >&2
    printf '%s\n' "$told" >&2
    rm -f "$WORK/sample1.qar"
  fi
fi

if [ -x "$GUI" ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    cd "$WORK" && exec "$GUI" "$@"
  fi
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the analyzer without windows (Ctrl+C stops)."
else
  echo "The windows are not built: running the analyzer without windows (Ctrl+C stops)."
fi
cd "$WORK" && exec "$HEADLESS" "$@"
