#!/usr/bin/env bash
# Checks the systemd user units with systemd-analyze verify, their ExecStart pointed at the
# built vistrel-cli (the installed one is found on systemd's own search path).
# Usage: units_test.sh SOURCE_FOLDER BIN_FOLDER. Skipped (77) without systemd-analyze.
set -euo pipefail

units=$1/resources/systemd
bin=$(realpath "$2")
command -v systemd-analyze >/dev/null || { echo "skipped: systemd-analyze is missing"; exit 77; }

work=$(mktemp -d /tmp/vistrel-units.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
cp "$units/vistrel-watch.service" "$units/vistrel-watch.timer" "$work/"
grep -qx 'ExecStart=vistrel-cli watch' "$work/vistrel-watch.service" ||
  { echo "FAIL: the service does not run 'vistrel-cli watch'" >&2; exit 1; }
sed -i "s|^ExecStart=vistrel-cli |ExecStart=$bin/vistrel-cli |" "$work/vistrel-watch.service"
# A user manager needs a runtime folder; the manual page may not be installed yet.
if ! out=$(cd "$work" && XDG_RUNTIME_DIR="$work/runtime" systemd-analyze --user --man=no \
    verify ./vistrel-watch.service ./vistrel-watch.timer 2>&1); then
  echo "$out" >&2
  echo "FAIL: systemd-analyze verify" >&2
  exit 1
fi
[ -z "$out" ] || { echo "$out" >&2; echo "FAIL: systemd-analyze warned" >&2; exit 1; }
echo "units verified"
