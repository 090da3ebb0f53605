#!/usr/bin/env bash
# Builds and runs the benchmarks: tools/bench.sh [name-part...] (all without
# arguments: decoder, replay, ring, plugin, emulator). Each prints one line:
# its figure, its goal and its ratio. Run it on an otherwise idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# The benchmark program alone (tools/test.sh builds the tests and fuzz targets).
VX_BUILD_TARGETS=vx_bench bash tools/build.sh build
exec build/bench/vx_bench "$@"
