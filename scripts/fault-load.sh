#!/usr/bin/env bash
# The fault-load run at full size: a download of 2,000 items (or ITEMS) at 5 workers from the
# stand-in injecting 5 % HTTP errors and 1 % each of stalls past the read time-out, broken gzip
# bodies and non-JSON replies; then a second run of the failed tasks with the faults off. The
# test suite runs the same test with 100 items. Prints the tasks, requests, faults, failed
# tasks and the peak memory of the run.
# Usage: scripts/fault-load.sh [ITEMS]     (build folder: build, or $VISTREL_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VISTREL_BUILD_DIR:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "${VISTREL_JOBS:-2}" --target test_reliability vistrel-cli vistrel-marketsim
VISTREL_FAULT_LOAD_ITEMS=${1:-2000} nice "$build/bin/test_reliability" --gtest_filter='FaultLoad.*'
