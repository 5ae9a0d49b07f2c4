#!/usr/bin/env bash
# Builds with clang under sanitizers and runs the tests.
#   scripts/sanitize.sh           AddressSanitizer and UndefinedBehaviorSanitizer,
#                                 every program, the whole suite (build-asan/)
#   scripts/sanitize.sh thread    ThreadSanitizer, the server and its tests,
#                                 the server tests (build-tsan/)
# Any report fails its test program. What the sanitizers must not report (code
# outside this project) is listed, each entry with its reason, in the
# scripts/sanitize-*.supp files. The last lines say how many programs ran,
# passed and failed, and which reports came.
#   JOBS=4                    parallel compiles and tests (default: all cores)
#   SANITIZE_BUILD_DIR=DIR    build folder
#   SANITIZE_CC, SANITIZE_CXX the compilers (default: the distribution's clang)
#   KALMORA_LAUNCHER_PREFIX   command put before every compile (a machine-wide
#                             job limiter such as scripts/jobslot.sh)
#   SANITIZE_TARGETS="a b"    build only these targets (default: everything;
#                             e.g. the server's tests first on a busy machine)
#   extra arguments go to ctest (e.g. -R test_Server_Core)
# Not part of CI: the clang runtime it needs comes with scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
MODE=address
if [ "${1:-}" = thread ] || [ "${1:-}" = address ]; then
  MODE=$1
  shift
fi
JOBS=${JOBS:-$(nproc)}
ROOT=$PWD
if [ "$MODE" = thread ]; then
  DIR=${SANITIZE_BUILD_DIR:-build-tsan}
  FLAGS=thread
else
  DIR=${SANITIZE_BUILD_DIR:-build-asan}
  FLAGS=address,undefined
fi

if [ ! -f "$DIR/CMakeCache.txt" ]; then
  # Sanitizers bring warnings of their own, and clang's differ from gcc's;
  # the ordinary build holds the tree to -Werror, here they stay warnings.
  CC=${SANITIZE_CC:-clang} CXX=${SANITIZE_CXX:-clang++} cmake -S . -B "$DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALMORA_SANITIZE="$FLAGS" -DKALMORA_WERROR=OFF \
    -DKALMORA_BUILD_BENCHMARKS=OFF -DKALMORA_LAUNCHER_PREFIX="${KALMORA_LAUNCHER_PREFIX:-}" >/dev/null
fi

export QT_QPA_PLATFORM=offscreen
export LC_ALL=${LC_ALL:-en_US.UTF-8}
# Stacks name files and lines.
if command -v llvm-symbolizer >/dev/null; then
  export ASAN_SYMBOLIZER_PATH TSAN_SYMBOLIZER_PATH
  ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer)
  TSAN_SYMBOLIZER_PATH=$ASAN_SYMBOLIZER_PATH
fi

if [ "$MODE" = thread ]; then
  targets=(kalmora-server)
  while read -r t; do targets+=("$t"); done < <(ninja -C "$DIR" -t targets all | grep -o '^test_Server_[A-Za-z]*' | sort -u)
  cmake --build "$DIR" -j"$JOBS" --target "${targets[@]}"
  # Every race is reported (the program fails at its exit), not only the first.
  # The clang 14 runtime stops the whole program (CHECK failed in ForkAfter)
  # when Qt starts a child process through clone(); no suppression reaches
  # that, so the tests that start a program (the server as a process, the
  # card program, the SSH server) are left out of this mode.
  export GTEST_FILTER="-ServerProcess.*:CardsServer.CardMethodsAreChargedThroughTheUsersProgram:SecretsServerTest.TheServerUploadsAClaimFileWithALoginTheUserReadsMasked"
  # Qt and the libraries under it are built without the sanitizer and
  # without frame pointers: what their own malloc, realloc and memmove calls
  # touch (Qt's posted-event list, the buffers of texts and events handed
  # from a worker to the main thread through it) is guarded by Qt's futexes,
  # which the sanitizer cannot see, and the stacks stop before any frame a
  # suppression could name. Those calls are not checked; every access made
  # by our code (Qt's inline container code included) still is.
  export TSAN_OPTIONS="ignore_noninstrumented_modules=1:halt_on_error=0:exitcode=66:second_deadlock_stack=1:report_signal_unsafe=0:history_size=4:suppressions=$ROOT/scripts/sanitize-thread.supp"
  regex='^test_Server_'
else
  if [ -n "${SANITIZE_TARGETS:-}" ]; then
    read -ra targets <<<"$SANITIZE_TARGETS"
    cmake --build "$DIR" -j"$JOBS" --target "${targets[@]}"
  else
    cmake --build "$DIR" -j"$JOBS"
  fi
  # Leaks are checked too: a test program that leaks fails at its exit.
  export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1:strict_string_checks=1:abort_on_error=0:suppressions=$ROOT/scripts/sanitize-address.supp"
  export LSAN_OPTIONS="suppressions=$ROOT/scripts/sanitize-leak.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/scripts/sanitize-undefined.supp"
  regex=.
fi

log="$DIR/sanitize.log"
set +e
ctest --test-dir "$DIR" -j"$JOBS" -R "$regex" --output-on-failure --timeout 3600 "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
echo "=== $MODE sanitizer run: $(grep -E '^[0-9]+% tests passed' "$log" | tail -n1)"
echo "=== $MODE sanitizer reports:"
grep -hE "^(==[0-9]+==ERROR|SUMMARY: (Address|Undefined|Leak|Thread)Sanitizer)|runtime error:|WARNING: ThreadSanitizer" "$log" \
  | sed -E 's/==[0-9]+==/==/' | sort | uniq -c | sort -rn | head -n 40 | grep . || echo "none"
exit "$rc"
