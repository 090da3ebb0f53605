#!/usr/bin/env bash
# Installs what the build needs on Debian 12, only when something is missing.
set -euo pipefail
PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
          qt6-base-dev qt6-multimedia-dev qt6-svg-dev
          # desktop tests: a private X server, keys, screenshots, the accessibility bus
          xvfb xauth xdotool imagemagick poppler-utils at-spi2-core dbus-x11 python3-pyatspi
          # a small window manager for the scenarios that need frames, placement and focus
          openbox x11-utils
          # the fuzz targets as libFuzzer programs (CI's fuzz stage)
          clang libclang-rt-14-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
