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
allowed_common="common"
allowed_settings="common settings"
allowed_monitors="common settings monitors"
allowed_gui_watch="common gui_watch"
bad=0
for floor in common settings monitors gui_watch; do
  [ -d "$floor" ] || continue
  allowed_var="allowed_$floor"
  allowed=" ${!allowed_var} "
  while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    text="${rest#*:}"
    target="$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]\([^">]*\)[">].*/\1/p' <<<"$text")"
    [ -n "$target" ] || continue
    if [[ "$target" == *../* ]]; then
      echo "ui/$file:$line: includes $target, out of its folder" >&2
      bad=1
      continue
    fi
    top="${target%%/*}"
    [ "$top" != "$target" ] || continue  # a bare name: its own folder
    case " main settings monitors common gui_watch " in
      *" $top "*) ;;
      *) continue ;;  # the engine, the platform, Qt
    esac
    if [[ "$allowed" != *" $top "* ]]; then
      echo "ui/$file:$line: includes $target, a floor above ui/$floor" >&2
      bad=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include' "$floor" || true)
done
exit "$bad"
