#!/usr/bin/env bash
# Every test, as CI runs them:
#   0. the code's layout against .clang-format (clang-format-14), in a second;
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

# Tests that skip themselves (no mount rights, no root here) pass in CTest's count:
# each stage's are gathered from its log, with the reason each gave, and listed
# once more at the very end, whether the run passed or not.
skipped=""
note_skips() {
  local preset=$1 log="build/$1/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || return 0
  local found
  found=$(awk -v preset="$preset" '
    / Test: / { name = $0; sub(/^[^:]* Test: /, "", name); sub(/  # .*$/, "", name); reason = "" }
    reason_next { if ($0 !~ /^\[  SKIPPED \]/) reason = $0; reason_next = 0 }
    /: Skipped$/ { reason_next = 1 }
    /^Skip regular expression found/ { printf "  %s: %s%s\n", preset, name, reason == "" ? "" : " (" reason ")" }
  ' "$log")
  [ -z "$found" ] || skipped+="$found"$'\n'
}
report_skips() {
  [ -n "$skipped" ] || return 0
  stage "skipped, not tested"
  printf '%s' "$skipped"
}
trap report_skips EXIT

run_preset() {
  local preset=$1 status=0
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" "$@" || status=$?
  note_skips "$preset"
  return "$status"
}

stage "layout of the code (clang-format-14)"
# Every tracked source file; a file whose layout differs is named with the lines.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run -Werror

stage "release build, every test"
run_preset release
[ "${MESARION_QUICK_TESTS:-0}" = 1 ] && exit 0

stage "AddressSanitizer + UndefinedBehaviorSanitizer, every test"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp:print_suppressions=0" run_preset asan

stage "ThreadSanitizer, tangible input, engine and storage"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_preset tsan -L "input|engine|store|common"

stage "fuzzing, ${fuzz_seconds} s per target"
for target in fuzz_osc_packet fuzz_scene_file fuzz_tracker_script fuzz_questions_file; do
  bash scripts/run-fuzz.sh "$target" "$fuzz_seconds"
done
