#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine when needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh build
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
