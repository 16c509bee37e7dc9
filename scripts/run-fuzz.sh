#!/usr/bin/env bash
# Builds the fuzz preset and runs one libFuzzer target for a bounded time over a copy
# of its seed corpus (fuzz/corpus/<name>), so the committed seeds stay as they are.
# Needs no terminal. Exit status: 0 when the run ends without a finding; non-zero on a
# finding (the input is kept under <build>/artifacts/<target>/) or a build failure.
#
#   scripts/run-fuzz.sh fuzz_osc_packet 300
#
# MESARION_FUZZ_BUILD_DIR sets the build folder (default build/fuzz).
set -euo pipefail

if [ $# -ne 2 ] || ! [[ $2 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 TARGET SECONDS" >&2
  exit 2
fi
target=$1
seconds=$2

root=$(cd "$(dirname "$0")/.." && pwd)
build=${MESARION_FUZZ_BUILD_DIR:-$root/build/fuzz}
log=$(mktemp)
work=$(mktemp -d)
trap 'rm -rf "$work" "$log"' EXIT

# Quiet unless the build fails.
if ! (cd "$root" && cmake --preset fuzz -B "$build" && cmake --build "$build" --target "$target" -j "$(nproc)") \
    >"$log" 2>&1; then
  cat "$log" >&2
  echo "run-fuzz: could not build $target" >&2
  exit 1
fi

# fuzz_osc_packet reads fuzz/corpus/osc_packet, or else fuzz/corpus/osc; a dictionary
# of the input's words, fuzz/<name>.dict, is used when there is one.
name=${target#fuzz_}
corpus=$root/fuzz/corpus/$name
[ -d "$corpus" ] || corpus=$root/fuzz/corpus/${name%%_*}
mkdir -p "$work/corpus"
if [ -d "$corpus" ]; then
  cp -R "$corpus"/. "$work/corpus"/
fi

dict=()
[ -f "$root/fuzz/$name.dict" ] && dict=(-dict="$root/fuzz/$name.dict")

artifacts=$build/artifacts/$target
mkdir -p "$artifacts"
echo "run-fuzz: $target for ${seconds}s over $(ls "$work/corpus" | wc -l) seeds"
# The target's own console lines (decoder and client reports) are closed off; the
# fuzzer's report goes to standard error. Temporary files go to the work folder, so
# they are gone even when a finding ends the target at once.
mkdir -p "$work/tmp"
TMPDIR="$work/tmp" "$build/fuzz/$target" \
  -max_total_time="$seconds" \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -close_fd_mask=1 \
  -print_final_stats=1 \
  -artifact_prefix="$artifacts/" \
  "${dict[@]}" \
  "$work/corpus" </dev/null
echo "run-fuzz: $target ran ${seconds}s without a finding"
