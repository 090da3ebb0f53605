#!/usr/bin/env bash
# Starts the analyzer from a build folder in its per-user working folder.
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
if [ -x "$BUILD/ui/velmorantix" ]; then
  cd "$WORK" && exec "$BUILD/ui/velmorantix" "$@"
fi
HEADLESS="$BUILD/tools/headless/velmorantix-headless"
if [ ! -f "$WORK/sample1.qar" ]; then
  echo "Recording a sample record file (sample1.qar) with the adapter emulator..."
  (cd "$WORK" && VELMORANTIX_EMULATOR=usb "$HEADLESS" --seconds 5 --record sample1.qar >/dev/null 2>&1) || true
fi
echo "The windows are not built yet: running the engine without windows (Ctrl+C stops)."
cd "$WORK" && exec "$HEADLESS" "$@"
