#!/usr/bin/env bash
# Configures and builds into a build folder: tools/build.sh [folder] [cmake options...]
# With VX_BUILD_TARGETS (names separated by blanks) only those targets are
# built, the ones this configuration has (the windows need Qt 6).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
shift || true
cmake -S . -B "$BUILD_DIR" -G Ninja "$@" >/dev/null
if [ -n "${VX_BUILD_TARGETS:-}" ]; then
  known="$(cmake --build "$BUILD_DIR" --target help | sed -n 's/^\([^:]*\): .*/\1/p')"
  targets=()
  for t in $VX_BUILD_TARGETS; do
    if grep -qx "$t" <<<"$known"; then targets+=("$t"); fi
  done
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build "$BUILD_DIR" -j"$(nproc)"
fi
