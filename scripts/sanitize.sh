#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole
# test suite. Every report, also one from a program a test starts (vistrel-cli, the stand-in),
# is written to $build/sanitizer-logs and fails the run, whatever the test made of the exit
# status.
# Usage: scripts/sanitize.sh [CTEST_ARGS...]
#   build folder: build-asan, or $VISTREL_BUILD_DIR; VISTREL_GUI=OFF leaves the desktop
#   program and its tests out; VISTREL_JOBS (default 2) builds and tests in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VISTREL_BUILD_DIR:-build-asan}
jobs=${VISTREL_JOBS:-2}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVISTREL_GUI="${VISTREL_GUI:-ON}" \
  -DVISTREL_SANITIZE=address,undefined -DVISTREL_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"

logs=$(realpath "$build")/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
# Chromium inside Qt WebEngine frees some of its own objects with a sized delete of another
# size (new-delete-type-mismatch in libQt6WebEngineCore, no frame of ours); that one check is
# off, every other report still fails the run.
export ASAN_OPTIONS="log_path=$logs/asan exitcode=86 detect_leaks=1 new_delete_type_mismatch=0 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="log_path=$logs/ubsan print_stacktrace=1 halt_on_error=1 exitcode=87 suppressions=$(pwd)/tests/support/ubsan.supp ${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$(pwd)/tests/support/lsan.supp ${LSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen

status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900 "$@") || status=$?
if compgen -G "$logs/*" >/dev/null; then
  echo "== sanitizer reports:"
  for f in "$logs"/*; do
    echo "-- $f"
    head -n 60 "$f"
  done
  status=1
fi
exit $status
