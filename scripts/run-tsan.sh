#!/usr/bin/env bash
# ThreadSanitizer run of the meters' thread-stress test: a separate clang build in ./build-tsan with
# -fsanitize=thread on everything (JUCE included), building only the olvex_tsan_tests target. Any
# report fails the run (TSan's exit code 66).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}" CCACHE_NOHASHDIR=1

# One compile at a time on a shared machine.
locked() { if command -v flock > /dev/null; then flock /tmp/olvex-build.lock "$@"; else "$@"; fi; }

start=$(date +%s)
# The vector code leaves out its ifunc clones under ThreadSanitizer (their resolvers would run
# before the TSan runtime is up); source/dsp/InstructionSets.h recognises clang's spelling.
flags="-fsanitize=thread -fno-omit-frame-pointer"

locked cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
    -DOLVEX_TSAN_TESTS=ON -DOLVEX_BUILD_BENCHMARKS=OFF > /dev/null
locked cmake --build build-tsan -j"$(nproc)" --target olvex_tsan_tests
built=$(date +%s)

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
OLVEX_STRESS_SECONDS="${OLVEX_STRESS_SECONDS:-8}" ./build-tsan/olvex_tsan_tests

echo "tsan: build $(( built - start )) s, run $(( $(date +%s) - built )) s, no reports"
