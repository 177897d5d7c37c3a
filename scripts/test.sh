#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test; then configures, builds and
# tests a second build without the desktop program (-DVISTREL_GUI=OFF), which shows that the
# core, the command line and the stand-in need no Qt. Used by CI.
# Usage: scripts/test.sh            (build folders: build-test and build-test-nogui)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=${VISTREL_BUILD_DIR:-build-test}
# With ccache the second build compiles almost nothing: only the GUI switch differs, and no
# object outside the desktop program depends on it.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# GUI tests draw on Qt's offscreen platform; browser tests start their own Xvfb.
export QT_QPA_PLATFORM=offscreen
for gui in ON OFF; do
  dir=$build
  [ "$gui" = OFF ] && dir=$build-nogui
  echo "== VISTREL_GUI=$gui in $dir"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_GUI="$gui" \
    "${launcher[@]}" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
  (cd "$dir" && ctest --output-on-failure -j "$(nproc)" --timeout 600)
done
