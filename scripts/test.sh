#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# Twice as many programs as cores: much of a test's time is spent waiting for
# its server, its sockets or the X server, and the cores would idle.
JOBS=$((2 * $(nproc)))
LC_ALL=en_US.UTF-8 ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$JOBS"
# Once more under a locale with other separators, names and first weekday, the
# programs that show or read dates, numbers, money or names (label "locale"):
# what users read and type must follow the program's settings, not the desktop's.
LC_ALL=de_DE.UTF-8 ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$JOBS" -L locale
