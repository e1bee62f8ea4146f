#!/usr/bin/env bash
# Builds the state-chunk fuzz target (clang, libFuzzer, address and undefined-behaviour sanitizers)
# in its own build directory and runs it for SECONDS (default 60), starting from a corpus of saved
# states. Exits non-zero on any finding; the input that caused it is kept in <build>/artifacts/.
#
#   scripts/run-fuzz.sh [SECONDS]        OLVEX_FUZZ_BUILD_DIR overrides the build directory
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OLVEX_FUZZ_BUILD_DIR:-$root/build-fuzz}"
fuzzer="$build/olvex_state_chunk_fuzzer"

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR=1

# One compile at a time on a shared machine.
locked() { if command -v flock > /dev/null; then flock /tmp/olvex-build.lock "$@"; else "$@"; fi; }

started=$(date +%s)

if [ ! -f "$build/build.ninja" ]; then
    mkdir -p "$build"
    locked cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DOLVEX_BUILD_FUZZERS=ON -DOLVEX_BUILD_TESTS=OFF -DOLVEX_BUILD_BENCHMARKS=OFF > "$build/configure.log" 2>&1 \
        || { cat "$build/configure.log"; exit 1; }
fi

locked cmake --build "$build" --target olvex_state_chunk_fuzzer -j2
built=$(date +%s)

# libFuzzer adds what it finds to the first corpus directory; the seeds in the tree stay untouched.
mkdir -p "$build/corpus" "$build/artifacts"
log="$build/fuzz.log"

set +e
"$fuzzer" "$build/corpus" "$root/tests/data/state-corpus" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -dict="$root/tools/fuzz/state.dict" -artifact_prefix="$build/artifacts/" \
    -print_final_stats=1 > "$log" 2>&1
status=$?
set -e

finished=$(date +%s)
runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo "?")

if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "state-chunk fuzzing: FINDING after $runs executions (artifacts in $build/artifacts)" >&2
    exit "$status"
fi

echo "state-chunk fuzzing: $runs executions in ${seconds}s without a finding (build $((built - started))s, total $((finished - started))s)"
