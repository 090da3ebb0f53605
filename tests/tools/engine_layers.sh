#!/usr/bin/env bash
# The engine's layers as the build has them, checked where the compiler does
# not look.
#
#   engine_layers.sh includes SOURCE_DIR
#     No engine source includes a file by a relative path that climbs out of
#     its folder ("../acquisition/fetch_run.h"): a concern reaches another
#     only by the concern's name, which its include path allows or refuses.
#
#   engine_layers.sh symbols NM CONCERN:USES=ARCHIVE...
#     Every symbol an engine library needs is defined in itself, in a concern
#     below it (what it uses, and what those use), or outside the engine
#     (platform, the emulator, the system). A symbol defined only in a concern
#     that is not below the one needing it is an upward (or sideways) call.
#     The libraries are given lowest first, each as its concern, the concerns
#     it uses (separated by commas) and its archive.
set -euo pipefail
export LC_ALL=C  # one order for sort, comm and join

usage() {
  echo "usage: $0 includes SOURCE_DIR | $0 symbols NM CONCERN:USES=ARCHIVE..." >&2
  exit 2
}

check_includes() {
  local engine="$1/engine"
  [ -d "$engine" ] || { echo "no engine folder in $1" >&2; exit 2; }
  local found
  found="$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*/)?\.\.(/|[">])' \
    --include='*.h' --include='*.cpp' "$engine" || true)"
  if [ -n "$found" ]; then
    echo "Includes that leave their concern's folder by a relative path (name the concern instead):"
    echo "${found//$1\//}"
    exit 1
  fi
  echo "No relative include leaves a concern's folder."
}

check_symbols() {
  local nm="$1"
  shift
  [ $# -gt 0 ] || usage
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT

  local -a order=()
  declare -A uses=() below=()
  local arg concern list archive
  for arg in "$@"; do
    concern="${arg%%:*}"
    list="${arg#*:}"
    list="${list%%=*}"
    archive="${arg#*=}"
    [ -n "$concern" ] && [ -f "$archive" ] || { echo "no archive for $arg" >&2; exit 2; }
    order+=("$concern")
    uses[$concern]="${list//,/ }"
    # Defined external symbols (any kind but undefined) and undefined ones
    # (weak undefined references need no definition).
    "$nm" -gP "$archive" | awk -v defs="$tmp/$concern.defs" -v undefs="$tmp/$concern.undefs" '
      NF >= 2 && $1 !~ /:$/ {
        if ($2 == "U") print $1 > undefs
        else if ($2 != "w" && $2 != "v") print $1 > defs
      }'
    touch "$tmp/$concern.defs" "$tmp/$concern.undefs"
    sort -u -o "$tmp/$concern.defs" "$tmp/$concern.defs"
    sort -u -o "$tmp/$concern.undefs" "$tmp/$concern.undefs"
    awk -v c="$concern" '{ print $1, c }' "$tmp/$concern.defs" >>"$tmp/all.defs"
  done
  sort -k1,1 -o "$tmp/all.defs" "$tmp/all.defs"

  # The concerns below each one: what it uses and what those have below them.
  local used more
  for concern in "${order[@]}"; do
    more=""
    for used in ${uses[$concern]}; do
      [ -n "${below[$used]+set}" ] || { echo "$concern uses $used, which is not given below it" >&2; exit 2; }
      more+=" $used ${below[$used]}"
    done
    below[$concern]="$(tr ' ' '\n' <<<"$more" | sed '/^$/d' | sort -u | tr '\n' ' ')"
  done

  local failed=0 reachable
  for concern in "${order[@]}"; do
    reachable="$tmp/$concern.reachable"
    cat "$tmp/$concern.defs" >"$reachable"
    for used in ${below[$concern]}; do cat "$tmp/$used.defs" >>"$reachable"; done
    sort -u -o "$reachable" "$reachable"
    # Needed, not defined in reach, but defined in another engine library.
    comm -23 "$tmp/$concern.undefs" "$reachable" | join - "$tmp/all.defs" >"$tmp/$concern.upward" || true
    if [ -s "$tmp/$concern.upward" ]; then
      failed=1
      echo "vx_engine_$concern needs symbols defined only in concerns not below it:"
      while read -r symbol where; do
        echo "  $(c++filt "$symbol" 2>/dev/null || echo "$symbol")  (defined in $where)"
      done <"$tmp/$concern.upward"
    fi
  done
  [ "$failed" -eq 0 ] || exit 1
  echo "Every engine library needs only itself, the concerns below it and what lies outside the engine."
}

[ $# -ge 1 ] || usage
case "$1" in
  includes) [ $# -eq 2 ] || usage; check_includes "$2" ;;
  symbols) [ $# -ge 3 ] || usage; shift; check_symbols "$@" ;;
  *) usage ;;
esac
