#!/usr/bin/env bash
# Builds the libFuzzer harnesses of Tests/Fuzz with clang into build-fuzz/
# (or $FUZZ_BUILD_DIR) and runs each for SECONDS (default 60), one after the
# other, starting from the samples fuzz_seeds writes plus what earlier runs
# found. A crash, a leak, undefined behaviour, a too large allocation or a
# slow input fails the run, and so does an input that makes its harness hold
# more memory than a small multiple of its size (TMemoryMeter); the input is
# kept under <build>/artifacts/<name>/ and should become a case of the
# ordinary tests. Large samples are fed once first, each reporting its
# memory per byte.
#   scripts/fuzz.sh 60                 every harness for 60 s
#   scripts/fuzz.sh 60 RtfFuzz Filter  only the harnesses named
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
shift || true
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${FUZZ_BUILD_JOBS:-$(nproc)}

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALMORA_BUILD_FUZZERS=ON -DKALMORA_BUILD_TESTS=OFF -DKALMORA_BUILD_BENCHMARKS=OFF \
    -DKALMORA_BUILD_SERVER=OFF
fi
cmake --build "$BUILD_DIR" --target fuzzers -j"$JOBS"

FUZZ_DIR="$BUILD_DIR/Tests/Fuzz"
rm -rf "$BUILD_DIR/seeds"
QT_QPA_PLATFORM=offscreen "$FUZZ_DIR/fuzz_seeds" "$BUILD_DIR/seeds"

harnesses=()
for exe in "$FUZZ_DIR"/fuzz_*Fuzz; do
  name=${exe##*/fuzz_}
  if [ $# -gt 0 ]; then
    keep=0
    for want in "$@"; do [[ $name == *"$want"* ]] && keep=1; done
    [ $keep -eq 1 ] || continue
  fi
  harnesses+=("$name")
done

# The large samples each go through their harness once, which reports what
# they cost in memory per byte received.
for name in "${harnesses[@]}"; do
  large="$BUILD_DIR/seeds/large/$name"
  [ -d "$large" ] || continue
  QT_QPA_PLATFORM=offscreen KALMORA_FUZZ_MEMORY=1 "$FUZZ_DIR/fuzz_$name" -rss_limit_mb=4096 "$large"/* 2>/dev/null \
    | grep "per byte" | sort -u || { echo "!!! $name failed on its large samples"; exit 1; }
done

failed=()
for name in "${harnesses[@]}"; do
  corpus="$BUILD_DIR/corpus/$name"
  artifacts="$BUILD_DIR/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  [ -d "$BUILD_DIR/seeds/$name" ] && cp -n "$BUILD_DIR/seeds/$name"/* "$corpus"/ 2>/dev/null || true
  echo "=== $name: ${SECONDS_EACH}s"
  # 512 MB for one allocation is far beyond any input of max_len bytes: a
  # decoder that asks for it trusts a count it has not checked.
  if QT_QPA_PLATFORM=offscreen \
     ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0} \
     UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
     "$FUZZ_DIR/fuzz_$name" "$corpus" -max_total_time="$SECONDS_EACH" -max_len=65536 \
       -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 \
       -artifact_prefix="$artifacts/" > "$BUILD_DIR/$name.log" 2>&1; then
    grep -E "stat::number_of_executed_units|cov:" "$BUILD_DIR/$name.log" | tail -n 2 || true
  else
    echo "!!! $name failed; input and log: $artifacts/, $BUILD_DIR/$name.log"
    grep -E "^==[0-9]+==ERROR|runtime error|SUMMARY" "$BUILD_DIR/$name.log" | head -n 5 || true
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}"
  exit 1
fi
echo "No crash in ${#harnesses[@]} harnesses."
