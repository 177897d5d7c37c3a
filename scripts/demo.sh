#!/usr/bin/env bash
# The program's main job on a fresh data folder: installs the dependencies, builds vistrel-cli
# and the marketplace stand-in, starts the stand-in on a free loopback port, registers its API
# key, downloads one shop's items with their pictures, shows what was stored and exports them
# as a Taobao Assistant 5.x package in DATA_FOLDER/package; then authorizes the stand-in's shop
# through its authorization page and publishes the items into it.
# Usage: scripts/demo.sh [DATA_FOLDER]   (default: ./demo-run; it must be empty or an earlier
# demo's folder, which is cleared)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --no-gui

build=${VISTREL_BUILD_DIR:-build-demo}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_GUI=OFF \
  -DVISTREL_TESTS=OFF -DVISTREL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vistrel-cli vistrel-marketsim

run=$(realpath -m "${1:-demo-run}")
if [ -e "$run" ] && [ -n "$(ls -A "$run")" ]; then
  if [ ! -e "$run/.vistrel-demo" ]; then
    echo "demo: $run is not empty and not an earlier demo's folder; name another" >&2
    exit 2
  fi
  rm -rf "$run"
fi
mkdir -p "$run"
touch "$run/.vistrel-demo"

# A generated marketplace of one shop; the same flags give the same catalogue.
sim_flags=(--shops 1 --items 12 --pictures 3 --seed 7)
sim_log="$run/marketsim.log"
"$build/bin/vistrel-marketsim" --port 0 "${sim_flags[@]}" >"$sim_log" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true' EXIT
base=
for _ in $(seq 100); do
  base=$(head -n 1 "$sim_log" 2>/dev/null | grep -o 'http://127\.0\.0\.1:[0-9]*' || true)
  [ -n "$base" ] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$base" ]; then
  echo "demo: the marketplace stand-in did not start:" >&2
  cat "$sim_log" >&2
  exit 1
fi
nick=$("$build/bin/vistrel-marketsim" "${sim_flags[@]}" --dump-catalogue - |
  grep -o '"nick":"[^"]*"' | head -n 1 | cut -d'"' -f4)

# The client talks to the stand-in; vistrel-cli adds the other values at its first start.
printf 'ApiUrl=%s/router/rest\nShopSearchUrl=%s/shop/{sid}/search.htm\n' "$base" "$base" \
  >"$run/vistrel.conf"
cli=("$build/bin/vistrel-cli" --home "$run" --data "$run")

echo "== marketplace stand-in at $base, shop $nick; data folder $run"
"${cli[@]}" version
# The stand-in's built-in key (see vistrel-marketsim --help); the secret goes through stdin.
printf '%s\n' sandbox7d5cf3a2b9e14c6f8a0e2d4b6 | "${cli[@]}" keys add --appkey 21000001 --nick demo

echo "== download the shop's items with their pictures"
status=0
"${cli[@]}" download --shop "$nick" --threads 3 --tag demo || status=$?

echo "== stored items"
"${cli[@]}" items list --tag demo
echo "== picture folders"
for folder in 宝贝图片 宝贝详情图片; do
  count=$(find "$run/$folder" -type f | wc -l)
  size=$(du -sh "$run/$folder" | cut -f1)
  echo "$folder: $count files, $size"
done

echo "== export a Taobao Assistant 5.x package with the default rules"
mkdir -p "$run/package"
"${cli[@]}" export --format tb5 --out "$run/package/shop.csv" --tag demo || status=$?
echo "== the package in $run/package"
if [ -f "$run/package/shop.csv" ]; then
  lines=$(iconv -f UTF-16 -t UTF-8 "$run/package/shop.csv" | wc -l)
  echo "shop.csv: $((lines - 3)) items after the 3 header lines (UTF-16LE, tab-separated)"
fi
for folder in shop shop_描述图片; do
  echo "$folder/: $(find "$run/package/$folder" -type f 2>/dev/null | wc -l) files"
done

# A GET on the stand-in with bash's own /dev/tcp (no HTTP client needed); prints the reply.
sim_get() {
  local port=${base##*:}
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' "$1" >&3
  cat <&3
  exec 3<&-
}
urlencode() {
  local LC_ALL=C text=$1 out= c i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case $c in [a-zA-Z0-9.~_-]) out+=$c ;; *) out+=$(printf '%%%02X' "'$c") ;; esac
  done
  printf '%s' "$out"
}

echo "== authorize the stand-in's shop $nick and publish its items into it"
callback=$(urlencode "http://127.0.0.1/vistrel/authorized")
grant=$(sim_get "/container/grant?appkey=21000001&redirect_uri=$callback&nick=$(urlencode "$nick")")
# The address the page sends the seller back to, pasted whole: checked, and it gives the expiry.
address=$(printf '%s' "$grant" | tr -d '\r' | grep -i '^Location:' | cut -d' ' -f2- || true)
if [ -z "$address" ] || [ "${address#*top_session=}" = "$address" ]; then
  echo "demo: the authorization page gave no session:" >&2
  printf '%s\n' "$grant" >&2
  exit 1
fi
printf '%s\n' "$address" | "${cli[@]}" shops add --appkey 21000001 || status=$?
"${cli[@]}" shops list
"${cli[@]}" publish --shop "$nick" --tag demo || status=$?
echo "== what the shop $nick holds now"
published=$(sim_get "/_published?shop=$(urlencode "$nick")" | grep -o '"num_iid":[0-9]*' |
  cut -d: -f2 || true)
echo "published items: $(printf '%s' "$published" | grep -c . || true)"
echo "ids: $(printf '%s' "$published" | tr '\n' ' ')"
exit "$status"
