#!/usr/bin/env bash
# Builds and runs every benchmark in one go and writes the ratio table
# (build/linux/bench/results/table.md) and the chart for the README
# (bench/performance.png, the one result kept in the repository). Not part
# of scripts/test.sh: speed is measured here only.
#
# Usage: bash bench/run_benchmarks.sh
# VELQUIN_BENCH_CPU=N pins the Octave benchmarks to core N (taskset), so a
# shared machine's other work moves them less.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/functions.sh
results=build/linux/bench/results
mkdir -p "$results"
cmake --preset linux >/dev/null
# Every function's MEX module for Octave (<function>_octave) and the native
# modules, the floors and the kernel benchmark.
cmake --build --preset linux --target velquin_bench "${velquin_functions[@]/%/_octave}" \
  octave_modules velquin_host_floor velquin_octave_floor
native=build/linux/gateway/oct
pin=()
if [ -n "${VELQUIN_BENCH_CPU:-}" ]; then
  pin=(taskset -c "$VELQUIN_BENCH_CPU")
fi

# Repetitions in random interleaving, so a slow spell of a shared machine
# spreads over every case instead of landing on one; the best repetition
# of each case is reported (the file keeps every repetition).
build/linux/bench/velquin_bench \
  --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.1 --benchmark_display_aggregates_only=true \
  --benchmark_out="$results/kernel.json" --benchmark_out_format=json

"${pin[@]}" bash scripts/octave.sh bench/velquin_bench.m "$native" "$results/octave.txt" velquin
"${pin[@]}" bash scripts/octave.sh bench/velquin_bench.m "$native" "$results/octave_exp.txt" velquinexp
"${pin[@]}" bash scripts/octave.sh bench/call_bench.m "$native" dist build/linux/bench "$results/call.txt"

python3 bench/report.py "$results/kernel.json" "$results/octave.txt" "$results/octave_exp.txt" \
  "$results/call.txt" "$results/table.md" bench/performance.png
cat "$results/table.md"
