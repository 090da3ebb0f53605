#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine when needed, builds, and runs the analyzer.
# Without an adapter the adapter emulator is used.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# Only what it runs: the window program, the program without windows and the
# plug-in tools (tools/test.sh builds the tests, fuzz targets and benchmarks).
VX_BUILD_TARGETS="$(bash tools/run-targets.sh)" bash tools/build.sh build
bash tools/install-desktop.sh build >/dev/null || true
exec bash tools/launch.sh build "$@"
