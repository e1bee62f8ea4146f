#!/usr/bin/env bash
# Fresh machine to green tests: installs what is missing, checks the layout of the C++ files,
# builds everything (plug-in formats, tests, benchmarks, tools) with warnings, runs the suite, then
# the jobs that build the code in other ways: the DSP core unoptimised and per instruction-set level,
# AddressSanitizer/UBSan, the state-chunk fuzzer and ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
# For every compile of every step, not only the configure: the cache is shared across checkouts.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}" CCACHE_NOHASHDIR=1

start=$(date +%s)
bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/configure.sh
cmake --build build -j"$(nproc)"

(cd build && ctest --output-on-failure --timeout 900 -j"$(nproc)" -LE window)

# The editor in real windows (Xvfb + window manager), in the Standalone app and in JUCE's VST3 and
# LV2 hosts; a failing one gets up to two more runs.
(cd build && ctest --output-on-failure -L window --repeat until-pass:3)

for job in scripts/run-window-tests.sh scripts/run-core-variants.sh scripts/run-asan.sh scripts/run-fuzz.sh scripts/run-tsan.sh; do
    if [ -f "$job" ]; then
        echo "== $job"
        job_start=$(date +%s)
        bash "$job"
        echo "== $job took $(( $(date +%s) - job_start )) s"
    fi
done

echo "build and tests took $(( $(date +%s) - start )) s"
