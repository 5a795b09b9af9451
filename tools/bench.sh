#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all; extra arguments go to each benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh

benches=(orvane_bench analogue_character_bench lcd_bench disk_index_bench library_bench)
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target "${benches[@]}" -j "$(nproc)"
for bench in "${benches[@]}"; do
    "$(find build-release/bench -type f -name "$bench" -perm -u+x | head -n 1)" "$@"
done
