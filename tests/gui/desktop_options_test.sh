#!/usr/bin/env bash
# The desktop program's own options: --help and --version answer without a display, an option
# without its folder is a usage error, and --home and --data put the settings and the store
# where they say (and nothing into the current folder).
# Usage: desktop_options_test.sh PATH/TO/vistrel
set -euo pipefail
vistrel=$(realpath "$1")
work=$(mktemp -d /tmp/vistrel-options.XXXXXX)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$work"
for args in "--version" "--help" "-h"; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$vistrel" $args) ||
    fail "vistrel $args ended with $?"
  case $args in
    --version) [[ $out == "vistrel "[0-9]* ]] || fail "--version printed: $out" ;;
    *) [[ $out == *"--home"*"--data"*"--version"* ]] || fail "$args printed: $out" ;;
  esac
done
for args in "--home" "--data" "--home=" "--data="; do
  status=0
  err=$("$vistrel" $args 2>&1 >/dev/null) || status=$?
  [ "$status" = 2 ] || fail "vistrel $args ended with $status, not 2"
  [[ $err == *"需要一个文件夹"* ]] || fail "vistrel $args said: $err"
done

export HOME="$work/home"
mkdir -p "$HOME" "$work/here"
cd "$work/here"
QT_QPA_PLATFORM=offscreen "$vistrel" --home "$work/h" --data="$work/d" >"$work/log" 2>&1 &
pid=$!
for _ in $(seq 600); do
  [ -f "$work/h/vistrel.conf" ] && [ -f "$work/d/Data.db" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -f "$work/h/vistrel.conf" ] || { cat "$work/log"; fail "no vistrel.conf in --home"; }
[ -f "$work/d/Data.db" ] || { cat "$work/log"; fail "no Data.db in --data"; }
[ -z "$(ls -A "$work/here")" ] || fail "files in the current folder: $(ls -A "$work/here")"
echo "ok"
