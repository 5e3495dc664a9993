#!/usr/bin/env bash
# The simulator's frame rate at 1 kHz over 10 s while another process keeps both cores busy:
# sent_hz of sim_rate/ours/1kHz_10s should stay within 1000 ± 1.
#   scripts/sim-rate-under-load.sh [busy processes, default: one per core]
set -euo pipefail
cd "$(dirname "$0")/.."

busy=${1:-$(nproc)}
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target frame_latency_bench

pids=()
stop_load() { kill "${pids[@]}" 2>/dev/null || true; }
trap stop_load EXIT
for ((i = 0; i < busy; i++)); do
  bash -c 'while :; do :; done' &
  pids+=($!)
done

build/default/bench/net/frame_latency_bench --benchmark_filter='^sim_rate/' \
  --benchmark_counters_tabular=true
