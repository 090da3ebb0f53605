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
echo "The windows are not built yet: running the engine without windows (Ctrl+C stops)."
cd "$WORK" && exec "$BUILD/tools/headless/velmorantix-headless" "$@"
