#!/usr/bin/env bash
# Draws the desktop program's windows with sample data into docs/screenshots, under Xvfb.
# Usage: scripts/screenshots.sh            (build folder: build-gui, or $VISTREL_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VISTREL_BUILD_DIR:-build-gui}
[ -d "$build" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target vistrel-screenshots

QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" \
  "$build/bin/vistrel-screenshots" docs/screenshots
