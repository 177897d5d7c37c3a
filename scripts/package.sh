#!/usr/bin/env bash
# Builds the Debian package of Vistrel (both programs) with CPack; its dependencies come from
# dpkg-shlibdeps. Prints the package's path.
# Usage: scripts/package.sh            (build folder: build-package, or $VISTREL_BUILD_DIR)
# Install it with: sudo apt-get install ./build-package/vistrel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=${VISTREL_BUILD_DIR:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_TESTS=OFF \
  -DVISTREL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/vistrel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/vistrel_*.deb
