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
  libcurl4-openssl-dev openssh-server python3-asyncssh libargon2-dev qt6-multimedia-dev
  libsane-dev libsane1
  xvfb xauth xdotool imagemagick libxcb1-dev
  fonts-dejavu-core
  qt6-pdf-dev poppler-utils qpdf python3-openpyxl python3-xlrd python3-docx libxml2-utils unzip
  clang clang-format libclang-rt-14-dev llvm linux-perf
  breeze-icon-theme libqt6svg6
  locales
  nodejs
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests run under two locales with different separators and names
# (scripts/test.sh): what the program shows must not follow the desktop's.
for l in en_US de_DE; do
  if ! locale -a 2>/dev/null | grep -qix "$l\.utf-\?8"; then
    grep -q "^$l\.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null \
      || echo "$l.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    regenerate=1
  fi
done
[ -n "${regenerate:-}" ] && $SUDO locale-gen

# The tests read the X12 files the program writes with an independent reader.
NODE_X12=node-x12@1.7.1
command -v npm >/dev/null || $SUDO apt-get install -y -q --no-install-recommends npm
[ -d "$(npm root -g)/node-x12" ] || $SUDO npm install -g --no-audit --no-fund "$NODE_X12"
exit 0
