#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine when needed, builds, and runs the analyzer.
# Without an adapter the adapter emulator is used.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh build
bash tools/install-desktop.sh build >/dev/null || true
exec bash tools/launch.sh build "$@"
