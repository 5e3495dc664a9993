#!/usr/bin/env bash
# Installs what is missing, configures, builds with two jobs and runs the default test suite.
#   scripts/test.sh [ctest args]         against Qt 5 (preset default, build/default)
#   scripts/test.sh --qt6 [ctest args]   against Qt 6 (preset qt6, build/qt6)
# Extra arguments go to ctest, e.g. scripts/test.sh -L math
set -euo pipefail
cd "$(dirname "$0")/.."
preset=default
if [[ "${1:-}" == "--qt6" ]]; then
  preset=qt6
  shift
fi
scripts/deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j2
ctest --preset "$preset" "$@"
