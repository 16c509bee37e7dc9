#!/usr/bin/env bash
# Runs the benchmarks behind the performance goals, each beside its peer in the
# same run, and prints one table. Build first (`make bench` or
# `cmake --build --preset release`). The live game's processor use needs a display:
# without one, the script runs that part under xvfb-run.
#   CORES=2,3 scripts/bench-goals.sh [BUILD_DIR]
# CORES pins every benchmark to those cores (taskset); the live game gets them all,
# the others the first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bench=$build/bench
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cores=${CORES:-}
pin=()
pinAll=()
if [ -n "$cores" ]; then
  pin=(taskset -c "${cores%%,*}")
  pinAll=(taskset -c "$cores")
fi

run() {  # run NAME BENCH [ARGS...]: CSV results in $out/NAME.csv
  local name=$1 program=$2
  shift 2
  echo "running $program $*" >&2
  "${pin[@]}" "$bench/$program" --benchmark_out="$out/$name.csv" --benchmark_out_format=csv "$@" >/dev/null 2>"$out/$name.err" ||
    { cat "$out/$name.err" >&2; exit 1; }
}

# value FILE BENCHMARK COLUMN: one column of one benchmark's row.
value() {
  awk -F, -v want="\"$2\"" -v column="$3" '
    /^name,/ { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); index_of[$i] = i } header = 1; next }
    header && $1 == want { print $(index_of[column]); exit }' "$out/$1.csv"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# Repetitions interleaved at random, so that a slower spell of a shared machine falls
# on both decoders alike.
run osc bench_osc --benchmark_filter='Decode(Ours|OscpackUnchecked)/' --benchmark_min_time=0.2 \
  --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
run frame bench_frame --benchmark_filter='Draw(Ours|PlainSdl)'
run receive bench_frame --benchmark_filter='ReceivePathAllocations'
run scenes bench_scene_change
run speech bench_speech --benchmark_filter='ClipReady|Bare' --benchmark_min_time=1
run senders bench_senders

echo "running bench_live_cpu" >&2
live=("${pinAll[@]}" "$bench/bench_live_cpu" --benchmark_out="$out/live.csv" --benchmark_out_format=csv)
if [ -n "${DISPLAY:-}" ]; then
  "${live[@]}" >/dev/null 2>"$out/live.err"
else
  xvfb-run -a -s "-screen 0 1920x1080x24" "${live[@]}" >/dev/null 2>"$out/live.err"
fi

printf '\n| Goal | Ours | Peer | Ours / peer | Target |\n|---|---:|---:|---:|---|\n'
peer=$(value live BM_LiveCpu/iterations:1 peer_core_%)
menu=$(value live BM_LiveCpu/iterations:1 menu_core_%)
exercise=$(value live BM_LiveCpu/iterations:1 exercise_core_%)
printf '| Idle menu, %% of one core (plain SDL2 window) | %.1f | %.1f | %s | < 5 %% of a core |\n' "$menu" "$peer" "$(ratio "$menu" "$peer")"
printf '| Exercise, figure moving, %% of one core (plain SDL2 window) | %.1f | %.1f | %s | <= 1.00 |\n' "$exercise" "$peer" "$(ratio "$exercise" "$peer")"
ours=$(value frame BM_DrawOurs/min_time:2.000/manual_time real_time)
plain=$(value frame BM_DrawPlainSdl/min_time:2.000/manual_time real_time)
printf '| Drawn exercise frame, ms (plain SDL2 frame of the same pictures) | %.2f | %.2f | %s | <= 1.20 |\n' "$ours" "$plain" "$(ratio "$ours" "$plain")"
prepared=$(value scenes BM_FirstVisit/2/iterations:1 worst_frame_ms)
unprepared=$(value scenes BM_FirstVisit/0/iterations:1 worst_frame_ms)
printf '| Longest drawn frame of a scene change, first visits included, ms (pictures made at first draw) | %.2f | %.2f | %s | <= 8 ms |\n' "$prepared" "$unprepared" "$(ratio "$prepared" "$unprepared")"
ahead=$(value scenes BM_FirstVisit/2/iterations:1 worst_prepare_ms)
atLoad=$(value scenes BM_FirstVisit/1/iterations:1 worst_prepare_ms)
printf '| Longest preparation in a scene-loading frame, ms (all made while it loads) | %.2f | %.2f | %s | measured |\n' "$ahead" "$atLoad" "$(ratio "$ahead" "$atLoad")"
for n in 1 10 32; do
  markers=markers
  [ "$n" = 1 ] && markers=marker
  ours=$(value osc "BM_DecodeOurs/$n""_median" real_time)
  theirs=$(value osc "BM_DecodeOscpackUnchecked/$n""_median" real_time)
  printf '| Decode, %s %s, ns (oscpack, unchecked) | %.0f | %.0f | %s | <= 1.00 |\n' "$n" "$markers" "$ours" "$theirs" "$(ratio "$ours" "$theirs")"
done
allocs=$(value receive BM_ReceivePathAllocations/iterations:3000 allocs_per_bundle)
printf '| Heap allocations a bundle on the receive path, steady state | %s | - | - | 0 |\n' "$allocs"
for sentence in question instruction description; do
  ours=$(value speech "BM_SpeakToClipReady/$sentence/manual_time" real_time)
  bare=$(value speech "BM_BareEspeakSynth/$sentence/manual_time" real_time)
  printf '| Speech, %s, ms (bare espeak_Synth) | %.2f | %.2f | %s | <= 1.20 |\n' "$sentence" "$ours" "$bare" "$(ratio "$ours" "$bare")"
done
for sender in "VirtualTableFrame:Virtual table's" "ScriptedTrackerFrame:Scripted tracker's"; do
  time=$(value senders "BM_${sender%%:*}" real_time)
  allocs=$(value senders "BM_${sender%%:*}" allocs_per_frame)
  printf '| %s frame, 9 markers, µs a frame (allocations a frame) | %.2f (%.0f) | - | - | measured |\n' "${sender#*:}" "$time" "$allocs"
done
