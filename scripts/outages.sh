#!/usr/bin/env bash
# Outage run (not part of the test suite): a RobotSession through 100 outages against the simulator on
# loopback, alternately every connection dropped by the controller and the korvu-sim program killed
# (SIGKILL) and started again on the same port.
#   scripts/outages.sh [--outages N]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default
cmake --build --preset default -j2 --target robot_session_outages
build/default/tests/soak/robot_session_outages "$@"
