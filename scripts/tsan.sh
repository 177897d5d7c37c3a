#!/usr/bin/env bash
# Builds the tests of the threaded parts (the main-thread dispatcher, the database's background
# log copies, the download workers, the export workers) under ThreadSanitizer (no GUI) and runs
# them.
# Usage: scripts/tsan.sh [GTEST_FILTER]     (build folder: build-tsan, or $VISTREL_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VISTREL_BUILD_DIR:-build-tsan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVISTREL_GUI=OFF \
  -DVISTREL_SANITIZE=thread -DVISTREL_BENCH=OFF >/dev/null
cmake --build "$build" -j "${VISTREL_JOBS:-2}" --target test_core test_download test_store test_export vistrel-cli \
  vistrel-marketsim

# Any report fails the run.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$build/bin/test_core" --gtest_filter='MainThread*:DataModule.*:Query.*'
"$build/bin/test_store"
"$build/bin/test_download" --gtest_filter="${1:-*}"
"$build/bin/test_export"
