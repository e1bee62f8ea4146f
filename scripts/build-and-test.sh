#!/usr/bin/env bash
# Fresh machine to green tests: installs what is missing, builds everything (plug-in formats,
# tests, benchmarks, tools) with warnings, runs the suite, then the sanitizer jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

start=$(date +%s)
bash scripts/install-deps.sh
bash scripts/configure.sh
cmake --build build -j"$(nproc)"

(cd build && ctest --output-on-failure --timeout 900 -j"$(nproc)")

for job in scripts/run-window-tests.sh scripts/run-fuzz.sh scripts/run-tsan.sh; do
    if [ -f "$job" ]; then
        echo "== $job"
        bash "$job"
    fi
done

echo "build and tests took $(( $(date +%s) - start )) s"
