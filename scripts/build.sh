#!/usr/bin/env bash
# Configures and builds everything into build/ (or $BUILD_DIR) with all cores.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
GEN=()
command -v ninja >/dev/null 2>&1 && GEN=(-G Ninja)
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  # clang compiles this code in about 60 % of gcc's time; CC and CXX choose
  # another compiler (gcc builds it as well, with the same warnings fatal).
  if [ -z "${CXX:-}" ] && command -v clang++ >/dev/null 2>&1; then
    export CC=clang CXX=clang++
  fi
  # KALMORA_CMAKE_ARGS: extra configure options (CI turns the benchmarks off).
  # shellcheck disable=SC2086
  cmake -S . -B "$BUILD_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${KALMORA_CMAKE_ARGS:-} "$@"
fi
cmake --build "$BUILD_DIR" -j"$(nproc)"
