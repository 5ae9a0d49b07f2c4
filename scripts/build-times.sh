#!/usr/bin/env bash
# Measures what CI pays: a cold build in a fresh folder with an empty compiler
# cache, then the whole test run, both pinned to the first CORES cores
# (default 2). Prints both wall times, the cache hit rate and the slowest units.
#   CORES=2            cores to pin to
#   CPUS=LIST          which cores (taskset list, default the first CORES: 0-1)
#   WARM=1             use the normal compiler cache instead of an empty one
#   TIMES_DIR=DIR      build folder (default build-times, wiped first)
#   SKIP_TESTS=1       build only
set -euo pipefail
cd "$(dirname "$0")/.."
CORES=${CORES:-2}
DIR=${TIMES_DIR:-build-times}
CPUS=${CPUS:-0-$((CORES - 1))}
rm -rf "$DIR"
if [ -z "${WARM:-}" ]; then
  CCACHE_DIR=$(mktemp -d)
  export CCACHE_DIR
  trap 'rm -rf "$CCACHE_DIR"' EXIT
fi
command -v ccache >/dev/null && ccache -z >/dev/null

# The compiler scripts/build.sh chooses.
if [ -z "${CXX:-}" ] && command -v clang++ >/dev/null 2>&1; then
  export CC=clang CXX=clang++
fi
taskset -c "$CPUS" cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKALMORA_BUILD_BENCHMARKS=OFF >/dev/null
t0=$(date +%s.%N)
# The CPU seconds of every job, besides the wall time: on a loaded machine the
# wall time says little, while CPU / cores is what a quiet machine would take.
/usr/bin/time -f '%U %S' -o "$DIR/build.cpu" taskset -c "$CPUS" cmake --build "$DIR" -j"$CORES" \
  >"$DIR/build.log" 2>&1 || { tail -40 "$DIR/build.log"; exit 1; }
t1=$(date +%s.%N)
if [ -z "${SKIP_TESTS:-}" ]; then
  # Both runs of scripts/test.sh, as it runs them: everything, then the
  # programs labelled locale.
  QT_QPA_PLATFORM=offscreen LC_ALL=en_US.UTF-8 taskset -c "$CPUS" ctest --test-dir "$DIR" -j$((2 * CORES)) \
    >"$DIR/test.log" 2>&1 || true
  QT_QPA_PLATFORM=offscreen LC_ALL=de_DE.UTF-8 taskset -c "$CPUS" ctest --test-dir "$DIR" -j$((2 * CORES)) -L locale \
    >>"$DIR/test.log" 2>&1 || true
fi
t2=$(date +%s.%N)

printf 'cores: %s\nbuild: %.0f s\n' "$CORES" "$(echo "$t1 - $t0" | bc)"
read -r cpu_user cpu_sys <"$DIR/build.cpu"
printf 'build CPU: %.0f s (%.0f s per core)\n' "$(echo "$cpu_user + $cpu_sys" | bc)" \
  "$(echo "($cpu_user + $cpu_sys) / $CORES" | bc)"
[ -n "${SKIP_TESTS:-}" ] || { printf 'tests: %.0f s\n' "$(echo "$t2 - $t1" | bc)"; tail -n 3 "$DIR/test.log"; }
command -v ccache >/dev/null && ccache -s | grep -E 'Hits|Misses' | head -n 3
echo "slowest units (s):"
awk 'NR > 1 { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$DIR/.ninja_log" | sort -rn | head -n 15
