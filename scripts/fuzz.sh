#!/usr/bin/env bash
# Builds one libFuzzer target with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs it for SECONDS (or RUNS inputs, whichever ends first), seeded from tests/data/fuzz/TARGET.
# New inputs go to build-fuzz/corpus/TARGET; a crash is written to build-fuzz/crashes/TARGET/
# and ends the run with a non-zero status. Copy it into tests/data/fuzz/TARGET to keep it.
# Usage: scripts/fuzz.sh TARGET SECONDS [RUNS]     (build folder: build-fuzz, or $VISTREL_BUILD_DIR)
# Targets: api_reply crawler_page item_address filer_file desc_filter export_line task_list
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  sed -n '2,7p' "$0" | sed 's/^# //'
  exit 2
fi
target=$1 seconds=$2 runs=${3:--1}
build=${VISTREL_BUILD_DIR:-build-fuzz}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
  -DVISTREL_FUZZ=ON -DVISTREL_TESTS=OFF -DVISTREL_BENCH=OFF -DVISTREL_GUI=OFF >/dev/null
cmake --build "$build" -j "${VISTREL_JOBS:-2}" --target "fuzz_$target"

corpus=$build/corpus/$target crashes=$build/crashes/$target
mkdir -p "$corpus" "$crashes"
export ASAN_OPTIONS="detect_leaks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 suppressions=$(pwd)/tests/support/ubsan.supp ${UBSAN_OPTIONS:-}"
# Dictionaries of tags and of JSON's tokens, so mutations build nesting rather than bytes.
dict=()
case $target in
  crawler_page | desc_filter) dict=(-dict=tests/data/fuzz/html.dict) ;;
  api_reply | filer_file | task_list) dict=(-dict=tests/fuzz/json.dict) ;;
esac
# Inputs of up to 64 KiB; one that runs longer than 10 s counts as a finding.
exec "$build/bin/fuzz_$target" -max_total_time="$seconds" -runs="$runs" -max_len=65536 \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" \
  "${dict[@]}" "$corpus" "tests/data/fuzz/$target"
