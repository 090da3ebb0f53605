#!/usr/bin/env bash
# Starts the analyzer from a build folder in its per-user working folder.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/${1:-build}"
shift || true
WORK="${VELMORANTIX_WORKDIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Wexalithe-A/5.2}"
mkdir -p "$WORK"
if [ -x "$BUILD/ui/velmorantix" ]; then
  cd "$WORK" && exec "$BUILD/ui/velmorantix" "$@"
fi
echo "The windows are not built yet: running the engine without windows (velmorantix-headless)."
cd "$WORK" && exec "$BUILD/tools/headless/velmorantix-headless" "$@"
