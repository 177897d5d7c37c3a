#!/usr/bin/env bash
# Draws docs/screenshots/launcher.png: Vistrel's menu entry, as `cmake --install` puts it, found
# by a desktop launcher (rofi's application list) under Xvfb. Installs rofi, xwd and netpbm
# when they are missing.
# Usage: scripts/launcher-screenshot.sh    (build folder: build-gui, or $VISTREL_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
tools=(rofi x11-apps netpbm)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
fi

build=${VISTREL_BUILD_DIR:-build-gui}
[ -d "$build" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target vistrel vistrel-cli vistrel-icons

work=$(mktemp -d)
xvfb_pid= rofi_pid=
cleanup() {
  [ -n "$rofi_pid" ] && kill "$rofi_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cmake --install "$build" --prefix "$work/usr" >/dev/null

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 720x400x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xwd -root -silent >/dev/null 2>&1 && break; sleep 0.1; done

# The launcher reads the installed menu entry and icon through the XDG data folders, as a
# desktop does; a fresh home keeps its cache out of the picture.
HOME=$work/home XDG_DATA_DIRS="$work/usr/share:/usr/share" LANGUAGE=zh_CN \
  rofi -show drun -show-icons -filter vis -font "Noto Sans CJK SC 13" \
  -theme-str 'window {width: 600px;} listview {lines: 6;}' >/dev/null 2>&1 &
rofi_pid=$!
sleep 3
out=docs/screenshots/launcher.png
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out"
echo "$out"
