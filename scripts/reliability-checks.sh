#!/usr/bin/env bash
# The checks beyond the Release test suite:
#  1. the whole test suite built with AddressSanitizer, LeakSanitizer and
#     UndefinedBehaviorSanitizer (build-asan/); any report fails it;
#  2. the render tests and the window tests built with clang's ThreadSanitizer
#     (build-tsan/): the renderer's worker threads against every caller;
#     any report fails it;
#  3. the store, history and picture fuzzers built with clang and libFuzzer
#     (build-fuzz/), each run for VISARO_FUZZ_SECONDS (60) on a copy of its
#     corpus and regressions, as many at once as there are jobs.
# A fuzzer's finding is kept in build-fuzz/findings/. VISARO_JOBS sets the
# number of parallel jobs (default: the number of cores).
# Usage: scripts/reliability-checks.sh [sanitizers|tsan|fuzz|all]
set -euo pipefail
# A fuzzer that has found nothing yet has no regressions folder (git keeps no
# empty one): its pattern then expands to nothing.
shopt -s nullglob
cd "$(dirname "$0")/.."

what=${1:-all}
jobs=${VISARO_JOBS:-$(nproc)}
fuzz_seconds=${VISARO_FUZZ_SECONDS:-60}
root=$PWD

run_sanitizers() {
  # -O1 keeps the sanitizers' reports exact and the build quick.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -g1" \
    -DVISARO_SANITIZE=ON -DVISARO_BUILD_BENCHMARKS=OFF
  cmake --build build-asan --parallel "$jobs"

  export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1
  export LSAN_OPTIONS=suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export QT_QPA_PLATFORM=offscreen
  # The tests whose handlers throw through Qt's event delivery, where Qt
  # leaks (see lsan.supp). Qt has no frame pointers, so the suppressions only
  # match stacks from the slow unwinder, which makes a test ten times slower:
  # only these tests get it.
  local through_qt='^(ErrorBoundary|ExceptionsUnderLoad|InTheMiddleOfAGeneration/GenerationFailure)\.'
  local failed=0
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -E "$through_qt" || failed=1
  ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0:malloc_context_size=30 \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -R "$through_qt" || failed=1
  return $failed
}

# The test programs that run the renderer's threads: the render tests and
# the windows, which render from the event loop; and the history's, whose
# reading hashes the grids it breeds again on another thread.
tsan_targets=(visaro_render_tests visaro_history_tests visaro_ui_main_tests visaro_ui_image_tests
              visaro_ui_favorites_tests visaro_ui_monitor_tests visaro_ui_reliability_tests)

run_thread_sanitizer() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -g1" \
    -DCMAKE_CXX_COMPILER=clang++ -DVISARO_TSAN=ON -DVISARO_BUILD_BENCHMARKS=OFF
  cmake --build build-tsan --parallel "$jobs" --target "${tsan_targets[@]}"

  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/sanitizers/tsan.supp"
  export QT_QPA_PLATFORM=offscreen
  # The soak's shortest run: under ThreadSanitizer its default length alone
  # would take a minute and a half.
  export VISARO_SOAK_GENERATIONS=100
  # The test programs not built here are listed by CTest as *_NOT_BUILT; the
  # command-line checks run the programs, which are not built here either.
  # The render suite once more on each kernel variant only repeats how the
  # threads hand over their work: the variants differ only in the arithmetic
  # of a block, from constant tables.
  ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" \
    -E '_NOT_BUILT$|^CommandLine\.|^RenderTestsOnKernel\.'
}

run_fuzzers() {
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVISARO_FUZZ=ON -DBUILD_TESTING=OFF -DVISARO_BUILD_BENCHMARKS=OFF
  cmake --build build-fuzz --parallel "$jobs" --target visaro_fuzz_store_bytes visaro_fuzz_store_structure \
    visaro_fuzz_history visaro_fuzz_pictures

  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p build-fuzz/findings
  # Each fuzzer runs for its time on one core, so several run at once.
  local harnesses=(bytes structure history pictures) harness
  for harness in "${harnesses[@]}"; do
    while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do wait -n || true; done
    (
      status=0
      run_fuzzer "$harness" || status=$?
      echo "$status" >"$work/$harness.status"
    ) &
  done
  wait
  local failed=0
  for harness in "${harnesses[@]}"; do
    echo "Fuzzed the $harness reader for $fuzz_seconds s"
    grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|Done )' "$work/$harness.log" || true
    if [[ $(cat "$work/$harness.status") -ne 0 ]]; then
      tail -n 80 "$work/$harness.log" >&2
      echo "The $harness fuzzer found a fault; its input is in build-fuzz/findings/." >&2
      failed=1
    fi
  done
  return $failed
}

# Runs one fuzzer on a copy of its corpus and regressions (libFuzzer adds
# what it finds to the corpus folder), its output in $work/HARNESS.log.
run_fuzzer() {
  local harness=$1
  mkdir "$work/$harness" || return 1
  cp fuzz/corpus/"$harness"/* fuzz/regressions/"$harness"/* "$work/$harness/" || return 1
  local options=(-max_total_time="$fuzz_seconds" -timeout=20 -print_final_stats=1
                 -artifact_prefix="$root/build-fuzz/findings/$harness-")
  if [[ $harness == bytes ]]; then options+=(-dict=fuzz/store.dict); fi
  local program=build-fuzz/bin/visaro_fuzz_store_$harness
  if [[ $harness == history ]]; then program=build-fuzz/bin/visaro_fuzz_history; fi
  if [[ $harness == pictures ]]; then program=build-fuzz/bin/visaro_fuzz_pictures; fi
  "$program" "${options[@]}" "$work/$harness" >"$work/$harness.log" 2>&1
}

case $what in
  sanitizers) run_sanitizers ;;
  tsan) run_thread_sanitizer ;;
  fuzz) run_fuzzers ;;
  all)
    # Each part in a process of its own, so that every part runs and a
    # failure in one still stops that part at once.
    failed=0
    "$0" sanitizers || failed=1
    "$0" tsan || failed=1
    "$0" fuzz || failed=1
    exit $failed
    ;;
  *)
    echo "usage: $0 [sanitizers|tsan|fuzz|all]" >&2
    exit 2
    ;;
esac
