#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Idempotent:
# packages already present are skipped, and nothing runs when all are there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev-tools libqt6svg6
  qt6-qpa-plugins libgl-dev
  qcoro-qt6-dev qtkeychain-qt6-dev
  libsqlite3-dev libssl-dev libicu-dev
  libxcb1-dev libxcb-keysyms1-dev x11proto-dev libatspi2.0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-inter fonts-jetbrains-mono
  xvfb xauth x11-xkb-utils dbus dbus-x11 gnome-keyring libsecret-tools
  xdg-utils trayer openbox xcompmgr
  xdotool xclip at-spi2-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Node.js with npm drives the interop peers; a nodejs package from another
# source already carries npm, so only a machine without node gets Debian's.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
