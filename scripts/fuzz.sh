#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a while from
# its seed corpus.  Usage: scripts/fuzz.sh [seconds for the whole reader]
set -eu
cd "$(dirname "$0")/.."
reader_secs=${1:-60}
other_secs=${FUZZ_OTHER_SECONDS:-20}
jobs=$(nproc 2>/dev/null || echo 2)
dir=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFOLIONYM_FUZZ=ON -DFOLIONYM_TESTS=OFF -DFOLIONYM_WERROR=ON >/dev/null
cmake --build "$dir" -j "$jobs"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for bin in "$dir"/fuzz/fuzz_*; do
    [ -x "$bin" ] || continue
    name=$(basename "$bin")
    secs=$other_secs
    [ "$name" = fuzz_reader ] && secs=$reader_secs
    work=$dir/corpus/$name
    mkdir -p "$work"
    seeds=fuzz/corpus/${name#fuzz_}
    set -- "$work"
    [ -d "$seeds" ] && set -- "$work" "$seeds"
    echo "== $name for ${secs}s"
    "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
        -print_final_stats=1 "$@" 2>&1 | tail -n 12
done
echo "fuzzing finished without a crash"
