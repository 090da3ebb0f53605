#!/usr/bin/env bash
# Every include in the windows points down a floor: ui/common (the helpers
# every window uses) lies below ui/settings, ui/settings below ui/monitors,
# and all of them below ui/main, the program (with ui/gui_watch, a watch it
# starts for stress runs). No include climbs out of its folder with "../".
# Usage: ui_include_floors.sh SOURCE-FOLDER; exit 1 names every include that
# points up.
set -euo pipefail
root="${1:?usage: ui_include_floors.sh SOURCE-FOLDER}"
cd "$root/ui"
# Which folders each floor may include from.
declare -A allowed=(
  [common]="common"
  [settings]="common settings"
  [monitors]="common settings monitors"
  [gui_watch]="common gui_watch"
)
bad=0
for floor in common settings monitors gui_watch; do
  [ -d "$floor" ] || continue
  # One pass over the floor's includes: "FILE:LINE:#include ..." lines.
  if ! grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include' "$floor" |
    awk -v floor="$floor" -v allowed=" ${allowed[$floor]} " '
      {
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
        if (!match(rest, /include[[:space:]]*["<][^">]*[">]/)) next
        target = substr(rest, RSTART, RLENGTH); sub(/^include[[:space:]]*["<]/, "", target); sub(/[">]$/, "", target)
        if (index(target, "../")) { printf "ui/%s:%s: includes %s, out of its folder\n", file, line, target; bad = 1; next }
        slash = index(target, "/"); if (!slash) next  # a bare name: its own folder
        top = substr(target, 1, slash - 1)
        if (index(" main settings monitors common gui_watch ", " " top " ") == 0) next  # the engine, the platform, Qt
        if (index(allowed, " " top " ") == 0) { printf "ui/%s:%s: includes %s, a floor above ui/%s\n", file, line, target, floor; bad = 1 }
      }
      END { exit bad }' >&2; then
    bad=1
  fi
done
exit "$bad"
