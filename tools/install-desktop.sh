#!/usr/bin/env bash
# Adds VELMORANTIX to the desktop's application menu for this user: a desktop
# entry that starts tools/launch.sh with the given build folder, and the
# program's icon. Run again after moving the checkout.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-build}"
DATA="${XDG_DATA_HOME:-$HOME/.local/share}"
APPS="$DATA/applications"
ICONS="$DATA/icons/hicolor/scalable/apps"
mkdir -p "$APPS" "$ICONS"
if [ -f "$ROOT/res/icons/app.svg" ]; then
  cp "$ROOT/res/icons/app.svg" "$ICONS/velmorantix.svg"
fi
sed -e "s|@LAUNCH@|/bin/bash \"$ROOT/tools/launch.sh\" $BUILD|" "$ROOT/tools/velmorantix.desktop.in" > "$APPS/velmorantix.desktop.tmp"
mv "$APPS/velmorantix.desktop.tmp" "$APPS/velmorantix.desktop"
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database -q "$APPS" 2>/dev/null || true
fi
echo "Desktop entry: $APPS/velmorantix.desktop"
