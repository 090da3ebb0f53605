#!/usr/bin/env bash
# tools/run.sh builds only what it runs: the targets it names are the
# programs, and nothing they are built from is a test, a fuzz target or a
# benchmark.  Usage: run_builds_only_programs.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
grep -q 'VX_BUILD_TARGETS="$(bash tools/run-targets.sh)" bash tools/build.sh' "$src/tools/run.sh" || {
  echo "tools/run.sh does not build the run targets only"; exit 1; }
targets="$(bash "$src/tools/run-targets.sh")"
for program in velmorantix velmorantix-headless velmorantix-plugin-register velmorantix-plugin-sample; do
  grep -qw -- "$program" <<<"$targets" || { echo "$program is not built by tools/run.sh"; exit 1; }
done
known="$(cmake --build "$build" --target help | sed -n 's/^\([^:]*\): .*/\1/p')"
present=()
for t in $targets; do grep -qx "$t" <<<"$known" && present+=("$t"); done
inputs="$(ninja -C "$build" -t inputs "${present[@]}")"
if grep -E '(^|/)(tests|bench)/|fuzz' <<<"$inputs"; then
  echo "tools/run.sh would build the files above"; exit 1
fi
echo "tools/run.sh builds ${present[*]} from $(wc -l <<<"$inputs") inputs, none of them tests"
