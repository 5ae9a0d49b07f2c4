#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
LC_ALL=en_US.UTF-8 ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
# Once more under a locale with other separators, names and first weekday:
# the unit-level programs only (the end-to-end ones take most of the time
# and show their texts through the same code).
LC_ALL=de_DE.UTF-8 ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" -E '^test_EndToEnd'
