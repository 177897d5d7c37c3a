#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need. Safe to run again.
# Usage: scripts/install-deps.sh [--no-gui]
set -euo pipefail

gui=1
[ "${1:-}" = "--no-gui" ] && gui=0

packages=(
  build-essential cmake pkg-config ninja-build python3 ccache
  libsqlite3-dev libsqlitecpp-dev libxml2-dev libcurl4-openssl-dev zlib1g-dev
  libpcre2-dev rapidjson-dev libjpeg62-turbo-dev libssl-dev libcli11-dev libcpp-httplib-dev
  libzip-dev libgtest-dev libgmock-dev libbenchmark-dev libjpeg-turbo-progs
  dpkg-dev file lintian
)
if [ "$gui" = 1 ]; then
  # libqt6webenginecore6-bin holds QtWebEngineProcess, which no library package pulls in.
  packages+=(qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-svg-dev libgl1-mesa-dev
             libqscintilla2-qt6-dev qt6-webengine-dev libqt6webenginecore6-bin
             qt6-translations-l10n fonts-noto-cjk xvfb xauth libx11-dev librsvg2-bin desktop-file-utils appstream)
fi

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
