#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs each for the given seconds on a copy of its seed corpus.
# Usage: scripts/fuzz.sh SECONDS [TARGET ...]
set -euo pipefail
source "$(dirname "$0")/common.sh"
SECONDS_EACH="${1:-30}"
shift || true
ensure_packages "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev
FUZZ_DIR="${FUZZ_DIR:-$ROOT/build-fuzz}"
if [ ! -f "$FUZZ_DIR/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQV_FUZZ=ON -DBUILD_TESTING=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
fi
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(fuzz_ini fuzz_hive fuzz_regtext fuzz_commalist fuzz_texttoint fuzz_gamenumber fuzz_missionname
    fuzz_saverecord fuzz_steamvdf fuzz_launcheryaml fuzz_heroic fuzz_prefixcache fuzz_winemenu
    fuzz_launchersettings fuzz_filename)
cmake --build "$FUZZ_DIR" --target "${TARGETS[@]}"
for t in "${TARGETS[@]}"; do
    work="$(mktemp -d)"
    cp "$ROOT/fuzz/corpus/$t/"* "$work/"
    echo "== $t: ${SECONDS_EACH}s"
    status=0
    UBSAN_OPTIONS=print_stacktrace=1 "$FUZZ_DIR/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$FUZZ_DIR/$t-" "$work" >"$work.log" 2>&1 || status=$?
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done|==[0-9]+==ERROR|SUMMARY|INFO: Seed)' "$work.log" || true
    if [ "$status" -ne 0 ]; then tail -40 "$work.log"; fi
    rm -f "$work.log"
    rm -rf "$work"
    if [ "$status" -ne 0 ]; then echo "$t failed (status $status)"; exit 1; fi
done
