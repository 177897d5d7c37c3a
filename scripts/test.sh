#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test. Used by CI.
# Usage: scripts/test.sh            (build folder: build-test)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=${VISTREL_BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"

# GUI tests draw on Qt's offscreen platform; browser tests start their own Xvfb.
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
