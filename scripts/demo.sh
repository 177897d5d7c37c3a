#!/usr/bin/env bash
# The program's main job on a new data folder: installs the dependencies, builds vistrel-cli
# and runs it there. Usage: scripts/demo.sh [DATA_FOLDER]   (default: ./demo-run)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --no-gui

build=${VISTREL_BUILD_DIR:-build-demo}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_GUI=OFF \
  -DVISTREL_TESTS=OFF -DVISTREL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vistrel-cli

run=$(realpath -m "${1:-demo-run}")
mkdir -p "$run"
cli=("$build/bin/vistrel-cli" --home "$run" --data "$run")
echo "== vistrel-cli on $run"
"${cli[@]}" version
"${cli[@]}" settings list
