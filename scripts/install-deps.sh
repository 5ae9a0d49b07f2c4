#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Safe to run again: apt skips what is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git lld bc time
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6opengl6-dev
  libgl-dev libvulkan-dev libxkbcommon-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libssl-dev zlib1g-dev libjpeg-dev libzip-dev
  libssh-dev libhunspell-dev hunspell-en-us libqpdf-dev libxlsxwriter-dev
  libcurl4-openssl-dev openssh-server libargon2-dev
  xvfb xauth xdotool imagemagick
  fonts-dejavu-core
  qt6-pdf-dev poppler-utils qpdf python3-openpyxl python3-xlrd
  clang libclang-rt-14-dev llvm linux-perf
  breeze-icon-theme libqt6svg6
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
