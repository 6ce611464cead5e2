#!/bin/bash
# Installs what building and testing need on a Debian machine.
set -euo pipefail
packages=(
  build-essential cmake pkg-config python3
  zlib1g-dev libgtest-dev libgmock-dev
  libsdl2-dev libxcb1-dev libxcb-shm0-dev libfreetype-dev libfontconfig-dev libpng-dev fonts-dejavu-core fonts-liberation2 fonts-ipafont-gothic weston
  zip unzip xvfb x11-utils x11-apps xdotool openbox util-linux time man-db
  libarchive-tools 7zip p7zip-full strace lintian golang-go libarchive-zip-perl
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
