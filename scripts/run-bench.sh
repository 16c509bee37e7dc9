#!/usr/bin/env bash
# Builds the benchmarks in the release tree and runs each; figures print as they come.
# `scripts/run-bench.sh bench_frame` runs one.
set -euo pipefail
cd "$(dirname "$0")/.."
# The benchmarks are off unless asked for; this turns them on in the release tree.
cmake --preset release -DMESARION_BUILD_BENCH=ON >/dev/null
cmake --build --preset release -j "${JOBS:-4}"
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(bench_osc bench_speech bench_frame bench_senders bench_scene_change bench_input_latency
  bench_startup bench_flood bench_long_session bench_live_cpu bench_camera bench_progress bench_school_pages)
for bench in "${benches[@]}"; do
  printf '\n=== %s\n' "$bench"
  # The live game's processor use needs a display; without one it gets a virtual one.
  if [ "$bench" = bench_live_cpu ] && [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "./build/release/bench/$bench"
  else
    "./build/release/bench/$bench"
  fi
done
