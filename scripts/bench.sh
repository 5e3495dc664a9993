#!/usr/bin/env bash
# Builds the benchmarks (default preset) and runs every *_bench program under build/default/bench/.
#   scripts/bench.sh           10 repetitions each, randomly interleaved, JSON into build/default/bench-results/,
#                              then docs/performance.md written by tools/bench-report/bench_report.py
#   scripts/bench.sh --smoke   each benchmark once at minimal duration, no report (CI: they keep working);
#                              with build/qt6 configured, the Qt 6 build's QML pendant benchmark too
# Extra arguments go to every benchmark program, e.g. scripts/bench.sh --benchmark_filter=pose_
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0
if [[ "${1:-}" == "--smoke" ]]; then
  smoke=1
  shift
fi

scripts/deps.sh
cmake --preset default
# Only the benchmark programs: every target whose name ends in _bench.
mapfile -t targets < <(cmake --build --preset default --target help | sed -n 's/^\([A-Za-z0-9_]*_bench\): .*/\1/p')
cmake --build --preset default -j2 --target "${targets[@]}"

# Every *_bench executable under build/default/bench/ that the build produces: a program left behind by a
# renamed target is not run.
mapfile -t programs < <(ninja -C build/default -t targets all |
  sed -n 's#^\(bench/[^:]*_bench\): CXX_EXECUTABLE_LINKER.*#build/default/\1#p' | sort)
if ((${#programs[@]} == 0)); then
  echo "no *_bench program under build/default/bench" >&2
  exit 1
fi

if ((smoke)); then
  # The QML pendant's benchmark needs Qt 6: run it too where the Qt 6 build is configured (CI's Qt 6
  # suite runs first).
  if [[ -f build/qt6/CMakeCache.txt ]]; then
    cmake --build --preset qt6 -j2 --target quick_pendant_bench
    programs+=(build/qt6/bench/quick/quick_pendant_bench)
  fi
  # Google Benchmark 1.7 takes the minimum time in seconds as a plain number.
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  for program in "${programs[@]}"; do
    name=$(basename "$program")
    echo "==== $program"
    "$program" --benchmark_min_time=0.001 --benchmark_out="$out/$name.json" --benchmark_out_format=json "$@"
    if grep -q '"error_occurred": true' "$out/$name.json"; then
      echo "$program: a benchmark reported an error" >&2
      exit 1
    fi
  done
  exit 0
fi

results=build/default/bench-results
rm -rf "$results"
mkdir -p "$results"
manifest="$results/manifest.tsv"
: >"$manifest"
for program in "${programs[@]}"; do
  name=$(basename "$program")
  json="$results/$name.json"
  command=("$program" --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
    --benchmark_report_aggregates_only=true "$@")
  echo "==== ${command[*]}"
  "${command[@]}" --benchmark_out="$json" --benchmark_out_format=json
  printf '%s\t%s\n' "$json" "${command[*]}" >>"$manifest"
done
python3 tools/bench-report/bench_report.py --manifest "$manifest" --build build/default \
  --goals tools/bench-report/goals.json --out docs/performance.md
echo "wrote docs/performance.md"
