#!/usr/bin/env bash
# Every test, as CI runs them:
#   1. the release build and the whole suite;
#   2. the whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. the tangible-input and engine tests under ThreadSanitizer;
#   4. bounded runs of the fuzz targets.
# MESARION_QUICK_TESTS=1 stops after the first stage.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${MESARION_FUZZ_SECONDS:-30}

stage() { printf '\n=== %s\n' "$*"; }

run_preset() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" "$@"
}

stage "release build, every test"
run_preset release
[ "${MESARION_QUICK_TESTS:-0}" = 1 ] && exit 0

stage "AddressSanitizer + UndefinedBehaviorSanitizer, every test"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp:print_suppressions=0" run_preset asan

stage "ThreadSanitizer, tangible input and engine"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_preset tsan -L "input|engine"

stage "fuzzing, ${fuzz_seconds} s per target"
for target in fuzz_osc_packet fuzz_scene_file fuzz_tracker_script fuzz_questions_file; do
  bash scripts/run-fuzz.sh "$target" "$fuzz_seconds"
done
