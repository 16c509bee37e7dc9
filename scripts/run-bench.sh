#!/usr/bin/env bash
# Builds the benchmarks in the release tree and runs each; figures print as they come.
# `scripts/run-bench.sh bench_frame` runs one.
set -euo pipefail
cd "$(dirname "$0")/.."
# The benchmarks are off unless asked for; this turns them on in the release tree.
cmake --preset release -DMESARION_BUILD_BENCH=ON >/dev/null
cmake --build --preset release -j "$(nproc)"
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(bench_osc bench_speech bench_frame bench_input_latency bench_startup bench_flood bench_long_session)
for bench in "${benches[@]}"; do
  printf '\n=== %s\n' "$bench"
  "./build/release/bench/$bench"
done
