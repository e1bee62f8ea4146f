#!/usr/bin/env bash
# AddressSanitizer and UBSan run of processBlock and setStateInformation: the processor, state,
# A/B, host-integration and metering-processor tests in build-asan/, with the project's own
# sources instrumented (JUCE as in the release build, so the compiler cache serves it). Any report
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}" CCACHE_NOHASHDIR=1

# One compile at a time on a shared machine.
locked() { if command -v flock > /dev/null; then flock /tmp/olvex-build.lock "$@"; else "$@"; fi; }

start=$(date +%s)
locked cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DOLVEX_SANITIZE=address,undefined \
    -DOLVEX_BUILD_BENCHMARKS=OFF -DOLVEX_BUILD_TESTS=OFF > /dev/null
locked cmake --build build-asan -j"$(nproc)" --target olvex_sanitizer_tests
built=$(date +%s)

export ASAN_OPTIONS="detect_leaks=0 abort_on_error=0 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"
./build-asan/olvex_sanitizer_tests --gtest_brief=1

echo "asan+ubsan: build $(( built - start )) s, run $(( $(date +%s) - built )) s, no reports"
