#!/usr/bin/env bash
# The README's ways to start the analyzer where there is no display, each run
# in a fresh home from a folder of the user's: the launcher (or tools/run.sh)
# runs the program without windows, whose own files go into the working
# folder, which it prepares with the sample record file on the first start.
# Files named on the command line are taken from the user's folder, which
# gets nothing else.
#
# Usage: start_without_display.sh SOURCE_DIR BUILD_DIR MODE
#   record     launch.sh BUILD --seconds 1 --record capture.qar: a record file in the user's folder
#   fast       launch.sh BUILD --fast capture.qar: the file replays, unpaced
#   usage      --help and usage errors of the launcher and both programs: answered
#              at once (0 or 2), nothing prepared
#   interrupt  launch.sh BUILD: captures until Ctrl+C, then ends whole
#   run        tools/run.sh --seconds 1: set up, build, desktop entry, capture
#              (only when BUILD_DIR is the checkout's build/, which run.sh builds)
#   refused-runtime  launch.sh BUILD --seconds 1 with a runtime folder open to
#              others: the sample recording and the capture fail, each saying
#              that one thing
set -euo pipefail
src="$(cd "$1" && pwd)"
build="$(cd "$2" && pwd)"
mode="$3"
skip=77

home="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -m 0700 "$home/run"
# The user's folder, where the launcher is started.
mine="$home/mine"
mkdir "$mine"
cd "$mine"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
unset DISPLAY WAYLAND_DISPLAY VELMORANTIX_EMULATOR VELMORANTIX_WORKDIR
work="$XDG_DATA_HOME/Wexalithe-A/5.2"
out="$home/output.txt"
header_bytes=3144

fail() {
  echo "FAIL: $*"
  echo "--- output"
  cat "$out" 2>/dev/null || true
  exit 1
}
launch() { bash "$src/tools/launch.sh" "$(realpath --relative-to="$src" "$build")" "$@"; }
size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
# The last figure after a label in the program's status lines ("PAC 1,234").
last_figure() { grep -o "$1 [0-9,]*" "$out" | tail -n 1 | sed 's/.* //; s/,//g'; }

# Without a display the launcher says so and runs the program without windows.
expect_no_display() {
  if [ -x "$build/ui/velmorantix" ]; then
    grep -q "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the analyzer without windows" "$out" ||
      fail "the launcher did not say that there is no display"
  fi
  if ! ls /dev/velmoran* >/dev/null 2>&1; then
    grep -q "No adapter found: using the adapter emulator" "$out" || fail "the emulator was not chosen"
  fi
  [ "$(size_of "$work/sample1.qar")" -gt "$header_bytes" ] || fail "no sample record file in the working folder"
}

case "$mode" in
  record)
    launch --seconds 1 --record capture.qar >"$out" 2>&1 || fail "status $?"
    expect_no_display
    grep -q "Capturing for 1 s into $mine/capture.qar" "$out" || fail "no capture"
    [ "$(size_of "$mine/capture.qar")" -gt "$header_bytes" ] || fail "no network in $mine/capture.qar"
    [ "$(ls -A "$mine")" = "capture.qar" ] || fail "the user's folder holds more: $(ls -A "$mine")"
    ;;
  fast)
    launch --seconds 1 --record capture.qar >"$out" 2>&1 || fail "the capture to replay: status $?"
    launch --fast capture.qar >"$out" 2>&1 || fail "status $?"
    expect_no_display
    grep -q "Replaying $mine/capture.qar" "$out" || fail "no replay"
    [ "$(last_figure PAC)" -gt 0 ] || fail "the replay shows no packets"
    [ "$(ls -A "$mine")" = "capture.qar" ] || fail "the user's folder holds more: $(ls -A "$mine")"
    ;;
  usage)
    # $1: the expected status; the rest: the command. Standard output and
    # error apart, and nothing prepared.
    answers() {
      local want="$1"
      shift
      local status=0
      "$@" >"$out" 2>"$home/errors.txt" || status=$?
      [ "$status" -eq "$want" ] || fail "status $status, not $want, for: $*"
      [ ! -e "$work" ] || fail "the working folder was prepared for: $*"
    }
    gui="$build/ui/velmorantix"
    headless="$build/tools/headless/velmorantix-headless"
    answers 0 launch --help
    grep -q "^usage: velmorantix-headless" "$out" || fail "no usage on standard output"
    [ ! -s "$home/errors.txt" ] || fail "--help wrote to standard error: $(cat "$home/errors.txt")"
    answers 2 launch --seconds abc
    grep -q 'option --seconds needs a whole positive number of seconds, not "abc"' "$home/errors.txt" ||
      fail "the error does not name the option and value: $(cat "$home/errors.txt")"
    [ ! -s "$out" ] || fail "the launcher said more than the error: $(cat "$out")"
    answers 2 launch capture.qar other.qar
    grep -q 'one record file to replay at most' "$home/errors.txt" || fail "two files: $(cat "$home/errors.txt")"
    if [ -x "$gui" ]; then
      answers 0 "$gui" --help
      grep -q "^usage: velmorantix \[RECORD-FILE\]" "$out" || fail "no window program usage on standard output"
      answers 2 env QT_QPA_PLATFORM=offscreen "$gui" --bogus
      grep -q 'velmorantix: unknown option "--bogus"' "$home/errors.txt" ||
        fail "the window program's error: $(cat "$home/errors.txt")"
      answers 2 env QT_QPA_PLATFORM=offscreen "$gui" a.qar b.qar
      grep -q 'one record file to replay at most, not "a.qar" and "b.qar"' "$home/errors.txt" ||
        fail "the window program's error: $(cat "$home/errors.txt")"
      answers 0 "$gui" --check-arguments capture.qar
      answers 2 "$gui" --check-arguments --help
    fi
    answers 0 "$headless" --check-arguments --seconds 1
    [ "$(ls -A "$mine")" = "" ] || fail "the user's folder got files: $(ls -A "$mine")"
    ;;
  interrupt)
    # Started directly, so that the signal reaches the program it becomes;
    # with job control, as from a terminal (a script's background job
    # without it ignores SIGINT, and the program keeps a signal ignored).
    set -m
    bash "$src/tools/launch.sh" "$(realpath --relative-to="$src" "$build")" >"$out" 2>&1 &
    pid=$!
    set +m
    for _ in $(seq 600); do
      grep -q " elements " "$out" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    grep -q "Capturing until Ctrl+C" "$out" || fail "no capture until Ctrl+C"
    grep -q " elements " "$out" || fail "no status line"
    kill -INT "$pid"
    for _ in $(seq 600); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "still running a minute after Ctrl+C"
    status=0
    wait "$pid" || status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "status $status after Ctrl+C"
    expect_no_display
    grep -q "Run finished." "$out" || fail "the run did not end whole"
    [ "$(last_figure PAC)" -gt 0 ] || fail "the capture shows no packets"
    [ -f "$work/default.qai" ] || fail "the settings were not saved"
    ;;
  refused-runtime)
    mkdir -m 0755 "$XDG_RUNTIME_DIR/velmorantix"
    chmod 0755 "$XDG_RUNTIME_DIR/velmorantix"
    status=0
    launch --seconds 1 >"$out" 2>&1 || status=$?
    [ "$status" -eq 1 ] || fail "status $status, not 1"
    told="Error: The runtime folder is not private ($XDG_RUNTIME_DIR/velmorantix: open to other users (mode is not 0700)): plug-ins cannot connect and the adapter emulator cannot be used."
    grep -q "^The sample record file could not be recorded:$" "$out" || fail "the failed sample recording was not told"
    [ "$(grep -cxF "$told" "$out")" -eq 2 ] || fail "the refusal was not told once by the sample recording and once by the capture"
    for stray in "Pipe error" "Using the adapter emulator" "Simulation mode only" "not found or started"; do
      if grep -q "$stray" "$out"; then fail "more than the one thing: $stray"; fi
    done
    [ ! -e "$work/sample1.qar" ] || fail "a sample record file was left"
    ;;
  run)
    if [ "$build" != "$src/build" ]; then
      echo "tools/run.sh builds $src/build, not this build folder ($build): not run"
      exit "$skip"
    fi
    # Nothing is installed from a test: a missing package stops here.
    stubs="$home/stubs"
    mkdir -p "$stubs"
    for tool in sudo apt-get; do
      printf '#!/bin/sh\necho "packages missing: $*"\nexit 77\n' >"$stubs/$tool"
      chmod +x "$stubs/$tool"
    done
    status=0
    PATH="$stubs:$PATH" bash "$src/tools/run.sh" --seconds 1 >"$out" 2>&1 || status=$?
    if grep -q "packages missing" "$out"; then
      echo "tools/install-deps.sh would install packages here: not run"
      exit "$skip"
    fi
    [ "$status" -eq 0 ] || fail "status $status"
    expect_no_display
    grep -q "Capturing for 1 s" "$out" || fail "no capture"
    [ "$(last_figure elements)" -gt 0 ] || fail "the capture stored no elements"
    [ -f "$XDG_DATA_HOME/applications/velmorantix.desktop" ] || fail "no desktop entry"
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
echo "$mode: ok"
