#!/usr/bin/env bash
# The README's benchmark command with a name: tools/bench.sh emulator builds
# the benchmark program alone (no test, no fuzz target) and runs the
# emulator's benchmarks only, one line each with its figure, goal and ratio;
# a name that matches none lists the benchmarks there are. The figures are
# not judged here (that is what the benchmarks are for).
# Usage: bench_command.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$(cd "$1" && pwd)"
build="$(cd "$2" && pwd)"
if [ "$build" != "$src/build" ]; then
  echo "tools/bench.sh builds $src/build, not this build folder ($build): not run"
  exit 77
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# Nothing is installed from a test: a missing package stops here.
mkdir "$tmp/stubs"
for tool in sudo apt-get; do
  printf '#!/bin/sh\necho "packages missing: $*"\nexit 77\n' >"$tmp/stubs/$tool"
  chmod +x "$tmp/stubs/$tool"
done
# Every build it asks cmake for is written down, then made by the real cmake.
real_cmake="$(command -v cmake)"
printf '#!/bin/sh\nif [ "$1" = "--build" ]; then echo "$*" >>"%s"; fi\nexec "%s" "$@"\n' "$tmp/builds.txt" "$real_cmake" \
  >"$tmp/stubs/cmake"
chmod +x "$tmp/stubs/cmake"
out="$tmp/output.txt"
fail() {
  echo "FAIL: $*"
  cat "$out"
  exit 1
}
status=0
PATH="$tmp/stubs:$PATH" bash "$src/tools/bench.sh" emulator >"$out" 2>&1 || status=$?
if grep -q "packages missing" "$out"; then
  echo "tools/install-deps.sh would install packages here: not run"
  exit 77
fi
[ "$status" -eq 0 ] || fail "status $status"
# Builds of the benchmark program only (the help that lists the targets is no build).
grep -v -- "--target help$" "$tmp/builds.txt" >"$tmp/made.txt" || true
[ -s "$tmp/made.txt" ] || fail "no build of the benchmark program"
if grep -v -- "--target vx_bench$" "$tmp/made.txt"; then fail "a build of more than the benchmark program (above)"; fi
lines="$(grep -c "goal .* ratio " "$out" || true)"
[ "$lines" -ge 1 ] || fail "no benchmark line"
if grep "goal .* ratio " "$out" | grep -v "^emulator "; then fail "a benchmark that is not the emulator's ran"; fi

status=0
PATH="$tmp/stubs:$PATH" bash "$src/tools/bench.sh" no-such-benchmark >"$out" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "status $status for a name that matches no benchmark"
grep -q "no benchmark matches; there are:.* emulator" "$out" || fail "the benchmarks there are were not listed"
echo "bench.sh: $lines emulator benchmark lines; an unknown name lists the benchmarks"
