#!/usr/bin/env bash
# Packs the built programs into a .deb with CPack, checks it with lintian, installs it with
# apt-get, uses the installed vistrel-cli from a fresh home against the marketplace stand-in,
# validates the desktop and AppStream files, removes the package and checks that none of its
# files is left behind.
# Usage: deb_test.sh BUILD_FOLDER GUI(ON|OFF)
# Installs system-wide: needs root (or sudo without a password), else it is skipped (77).
set -euo pipefail

build=$(realpath "$1")
gui=$2
skip() { echo "skipped: $*"; exit 77; }

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  skip "installing a package needs root or sudo without a password"
fi
for tool in apt-get dpkg-shlibdeps cpack lintian; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps.sh)"
done
if dpkg-query -W -f='${Status}' vistrel 2>/dev/null | grep -q 'install ok installed'; then
  echo "FAIL: a vistrel package is installed on this machine already; remove it first" >&2
  exit 1
fi

# A throw-away install needs no disk flushes.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300
  -o Dpkg::Options::=--force-unsafe-io)
work=$(mktemp -d /tmp/vistrel-deb.XXXXXX)
sim_pid=
installed=0
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  if [ "$installed" = 1 ]; then
    "${apt[@]}" purge vistrel >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $* ($SECONDS s)"; }

step "cpack"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/deb/vistrel_*.deb)
dpkg-deb --field "$deb" Package Version Depends
if [ "$gui" = ON ]; then
  dpkg-deb --field "$deb" Depends | grep -q 'qt6-translations-l10n' ||
    fail "the package does not bring Qt's translations"
fi

step "lintian"
# Root is how CI installs; lintian only warns about it, on standard error.
lintian --fail-on error,warning "$deb" 2>/dev/null || { lintian "$deb" >&2 || true; fail "lintian"; }

step "apt-get install ./$(basename "$deb")"
installed=1
"${apt[@]}" install --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install"; }
dpkg-query -L vistrel >"$work/files"

expected=(/usr/bin/vistrel-cli /usr/share/man/man1/vistrel-cli.1.gz
  /usr/lib/systemd/user/vistrel-watch.service /usr/lib/systemd/user/vistrel-watch.timer
  /usr/share/bash-completion/completions/vistrel-cli /usr/share/vistrel/installed)
if [ "$gui" = ON ]; then
  expected+=(/usr/bin/vistrel /usr/share/man/man1/vistrel.1.gz
    /usr/share/applications/vistrel.desktop /usr/share/icons/hicolor/scalable/apps/vistrel.svg)
  for size in 16 22 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/vistrel.png")
  done
fi
for f in "${expected[@]}"; do
  grep -qx "$f" "$work/files" || fail "the package lacks $f"
done
for program in /usr/bin/vistrel-cli /usr/bin/vistrel; do
  [ -e "$program" ] || continue
  if ldd "$program" | grep -q 'not found'; then
    ldd "$program" >&2
    fail "$program misses libraries the package does not depend on"
  fi
done

step "vistrel-cli version"
version=$(/usr/bin/vistrel-cli version)
[ "$version" = "$(/usr/bin/vistrel-cli --version)" ] || fail "version and --version differ"
echo "$version"

step "a short download from a fresh home"
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME VISTREL_HOME
mkdir -p "$HOME/somewhere"
cd "$HOME/somewhere"
/usr/bin/vistrel-cli settings list >"$work/settings"
config="$HOME/.config/vistrel" data="$HOME/.local/share/vistrel"
[ -f "$config/vistrel.conf" ] || fail "no $config/vistrel.conf"
[ -f "$data/Data.db" ] || fail "no $data/Data.db"
for folder in "$HOME/.config" "$config" "$HOME/.local" "$data"; do
  [ "$(stat -c %a "$folder")" = 700 ] || fail "$folder is not owner-only: $(stat -c %a "$folder")"
done
grep -qx "ImageItemPath=$data/宝贝图片/" "$work/settings" ||
  { cat "$work/settings"; fail "the picture folder is not in $data"; }

sim_flags=(--shops 1 --items 3 --pictures 2 --seed 5)
"$build/bin/vistrel-marketsim" --port 0 "${sim_flags[@]}" >"$work/sim.log" 2>&1 &
sim_pid=$!
base=
for _ in $(seq 100); do
  base=$(head -n 1 "$work/sim.log" | grep -o 'http://127\.0\.0\.1:[0-9]*' || true)
  [ -n "$base" ] && break
  sleep 0.1
done
[ -n "$base" ] || { cat "$work/sim.log" >&2; fail "the stand-in did not start"; }
nick=$("$build/bin/vistrel-marketsim" "${sim_flags[@]}" --dump-catalogue - |
  grep -o '"nick":"[^"]*"' | head -n 1 | cut -d'"' -f4)
sed -i -e "s|^ApiUrl=.*|ApiUrl=$base/router/rest|" \
  -e "s|^ShopSearchUrl=.*|ShopSearchUrl=$base/shop/{sid}/search.htm|" "$config/vistrel.conf"
printf '%s\n' sandbox7d5cf3a2b9e14c6f8a0e2d4b6 | /usr/bin/vistrel-cli keys add --appkey 21000001
/usr/bin/vistrel-cli --quiet download --shop "$nick" --threads 2 --tag deb >"$work/download" ||
  { cat "$work/download"; fail "download"; }
items=$(/usr/bin/vistrel-cli items list --tag deb --json | grep -o '"num_iid"' | wc -l)
[ "$items" = 3 ] || fail "$items items stored, not 3"
[ -n "$(ls -A "$data/宝贝图片")" ] || fail "no pictures in $data/宝贝图片"
[ -z "$(ls -A "$HOME/somewhere")" ] ||
  fail "files left in the current folder: $(ls -A "$HOME/somewhere")"

step "vistrel-cli watch as its user unit runs it"
# The unit runs in the home folder, as a seller starts the desktop program.
printf '# test\nshop=%s; mode=new+refresh\n' "$nick" >"$config/watch.conf"
(cd "$HOME" && /usr/bin/vistrel-cli watch) >"$work/watch" 2>&1 || { cat "$work/watch"; fail "watch"; }
grep -q '已在库中 3 个，新宝贝 0 个' "$work/watch" ||
  { cat "$work/watch"; fail "watch did not use the store in $data"; }
if command -v systemd-analyze >/dev/null; then
  mkdir -m 700 "$work/runtime"
  XDG_RUNTIME_DIR="$work/runtime" systemd-analyze --user verify \
    /usr/lib/systemd/user/vistrel-watch.service /usr/lib/systemd/user/vistrel-watch.timer ||
    fail "systemd-analyze verify of the installed units"
fi

step "bash completion"
words=$(bash -c 'source /usr/share/bash-completion/completions/vistrel-cli
  COMP_WORDS=(vistrel-cli export --t); COMP_CWORD=2; _vistrel_cli; echo "${COMPREPLY[*]}"')
[ "$words" = "--target-folder --tag" ] || fail "completion of 'export --t': $words"

if [ "$gui" = ON ]; then
  step "the desktop program from a fresh home"
  export HOME="$work/home-gui"
  mkdir -p "$HOME"
  cd "$HOME"
  QT_QPA_PLATFORM=offscreen /usr/bin/vistrel >"$work/gui.log" 2>&1 &
  gui_pid=$!
  for _ in $(seq 600); do
    [ -f "$HOME/.config/vistrel/vistrel.conf" ] && [ -f "$HOME/.local/share/vistrel/Data.db" ] &&
      break
    kill -0 "$gui_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$gui_pid" 2>/dev/null || true
  wait "$gui_pid" 2>/dev/null || true
  for f in .config/vistrel/vistrel.conf .local/share/vistrel/Data.db; do
    [ -f "$HOME/$f" ] || { cat "$work/gui.log"; fail "vistrel made no ~/$f"; }
  done
  [ -z "$(ls "$HOME")" ] || fail "vistrel left files in the current folder: $(ls "$HOME")"

  step "desktop-file-validate, appstreamcli validate"
  desktop-file-validate /usr/share/applications/vistrel.desktop
  metainfo=$(grep '^/usr/share/metainfo/.*\.metainfo\.xml$' "$work/files")
  appstreamcli validate --no-net "$metainfo"
fi

step "apt-get purge vistrel"
cd /
"${apt[@]}" purge vistrel >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get purge"; }
installed=0
left=()
while read -r f; do
  # Folders the package shares with others (/usr/bin, ...) stay; its own must go.
  if [ -d "$f" ]; then
    case $f in /usr/share/vistrel | /usr/share/doc/vistrel) left+=("$f") ;; esac
  elif [ -e "$f" ] || [ -L "$f" ]; then
    left+=("$f")
  fi
done <"$work/files"
[ "${#left[@]}" -eq 0 ] || fail "left behind: ${left[*]}"
if dpkg-query -W -f='${Status}' vistrel 2>/dev/null | grep -q 'ok installed'; then
  fail "dpkg still has vistrel installed"
fi
step "done"
