#!/usr/bin/env bash
# The DSP core's fast-path tests (oversampler, K-weighting, clipper, engine fast paths, correlation)
# in builds of their own, without JUCE, where a fault would not show in the release build:
#   o0        unoptimised (-O0, assertions on): nothing is inlined that is not forced
#   x86-64-v3 the per-CPU clones left out and everything built for AVX2 with FMA (multiply-adds
#             not fused by the compiler: in the shipped build the plain references and per-sample
#             forms the tests compare with are baseline code, which has no FMA)
#   baseline  the per-CPU clones left out and everything built for baseline x86-64
# Each has its own build directory (build-core-<name>); the hand-made instruction-set forms run in
# every one of them, each form this CPU has.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}" CCACHE_NOHASHDIR=1

# One compile at a time on a shared machine.
locked() { if command -v flock > /dev/null; then flock /tmp/olvex-build.lock "$@"; else "$@"; fi; }

variant() {
    local name="$1" type="$2" flags="$3"
    local dir="build-core-$name" start
    start=$(date +%s)
    locked cmake -S . -B "$dir" -G Ninja -DOLVEX_CORE_ONLY=ON -DCMAKE_BUILD_TYPE="$type" \
        -DCMAKE_CXX_FLAGS="$flags" > /dev/null
    locked cmake --build "$dir" -j"$(nproc)" --target olvex_core_tests
    "./$dir/olvex_core_tests" --gtest_brief=1
    echo "core tests ($name): $(( $(date +%s) - start )) s"
}

variant o0 Debug "-O0"

if [ "$(uname -m)" = x86_64 ]; then
    if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then
        variant x86-64-v3 Release "-march=x86-64-v3 -ffp-contract=off -DOLVEX_SINGLE_INSTRUCTION_SET=1"
    fi
    variant baseline Release "-DOLVEX_SINGLE_INSTRUCTION_SET=1"
fi
