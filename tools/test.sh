#!/usr/bin/env bash
# Builds everything the tests need and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh

# The compiler the plug-in ships with: the core's tests, the VST3 bundle loaded as a host loads
# it, and the audio thread's allocations, which only the C library's malloc lets a test count.
# The plug-in's, platform and window tests run in the sanitizer tree below.
# Every tree compiles the core's and the plug-in's sources in batches, and each test binary
# its files one by one on precompiled JUCE and GoogleTest headers (root and tests/CMakeLists.txt).
# Line tables and function names are all the debug data a failure report needs; lld links in a
# third of the time.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_C_FLAGS=-g1 -DCMAKE_C_FLAGS_DEBUG="" -DCMAKE_CXX_FLAGS=-g1 -DCMAKE_CXX_FLAGS_DEBUG="" \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld
cmake --build build --target core_tests host_tests host_window_tests allocation_tests -j "$(nproc)"
# A test without a limit of its own gets this one: a hang fails that test, not the whole run.
timeout=300
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout "$timeout" -L '^(core_tests|host_tests|allocation_tests)$'

# The core, plug-in and window tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# then every fuzzer for a bounded time, in a clang tree of their own. Coverage
# instrumentation covers the code the fuzzers link, not just the fuzzers (fuzz/CMakeLists.txt).
# Debug keeps the assertions; -O2 (JUCE's modules too) lets a fuzzer try inputs by the thousand.
# The tests' own code stays unoptimised (root CMakeLists.txt). Line tables are all a sanitizer's
# report needs, and cost far less to build than full debug data.
sanitizers="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_UNITY_BUILD=ON -DORVANE_FUZZ_COVERAGE=ON \
    -DCMAKE_C_FLAGS="$sanitizers -O2 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="" \
    -DCMAKE_CXX_FLAGS="$sanitizers -O2 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined -fuse-ld=lld" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined -fuse-ld=lld"
cmake --build build-sanitize --target core_tests plugin_tests platform_tests panel_window_tests panel_snapshot fuzzers -j "$(nproc)"
# One test more than there are cores: many of them wait on threads, timers or a child process.
ctest --test-dir build-sanitize --output-on-failure -j "$(($(nproc) + 1))" --timeout "$timeout" \
    -L '^(core_tests|plugin_tests|platform_tests|panel_window_tests)$'
# 30 s each: every fuzzer starts from its seeds and by then reaches at least 95 % of the edges it
# reaches in a minute (15 of 16 measured runs over 98 %); on two cores the second half-minute cost
# 2 minutes.
bash fuzz/run-fuzzers.sh build-sanitize 30

# The audio thread against the message thread under ThreadSanitizer: only the one binary.
# JUCE's debug leak counters are atomics every thread touches; they would order the two
# threads so often that real races go unseen. Unoptimised: the race tests run for seconds, and
# -O0 builds in far less time.
CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_C_FLAGS="-fsanitize=thread -O0 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -O0 -gline-tables-only -DJUCE_CHECK_MEMORY_LEAKS=0" -DCMAKE_CXX_FLAGS_DEBUG="" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread -fuse-ld=lld" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread -fuse-ld=lld"
cmake --build build-tsan --target race_tests -j "$(nproc)"
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/race/race_tests
