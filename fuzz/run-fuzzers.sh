#!/usr/bin/env bash
# Runs every fuzzer of a built tree for a bounded time on its seed corpus and its
# growing corpus, as many side by side as there are cores, and prints each one's
# final statistics.
# Usage: fuzz/run-fuzzers.sh <build folder> <seconds per fuzzer>
set -euo pipefail
build="$1"
seconds="$2"
here="$(cd "$(dirname "$0")" && pwd)"
fuzz="$build/fuzz"
names=(floppy_image disk_image sound_memory memory_operations processor_state disk_index settings_file update_files)

# Largest input per fuzzer: a whole HFE floppy; a volume with one area in raw CD sectors;
# one memory image; 8 argument bytes and two memory images; a saved state; an index file;
# a settings file; an update file or manifest (capped at 64 KiB and 16 KiB).
declare -A maxLength=(
    [floppy_image]=2097152
    [disk_image]=2097152
    [sound_memory]=737280
    [memory_operations]=1474568
    [processor_state]=1048576
    [disk_index]=65536
    [settings_file]=65536
    [update_files]=65536
)

# Runs one fuzzer into its log and leaves its exit status beside it.
fuzzOne() {
    local name="$1"
    local corpus="$fuzz/corpus/$name"
    local artifacts="$fuzz/artifacts/$name/"
    mkdir -p "$corpus" "$artifacts"

    local options=(-max_total_time="$seconds" -max_len="${maxLength[$name]}" -timeout=30 -rss_limit_mb=4096
                   -print_final_stats=1 -artifact_prefix="$artifacts")
    if [ -f "$here/$name.dict" ]; then
        options+=(-dict="$here/$name.dict")
    fi

    local status=0
    "$fuzz/fuzz_$name" "${options[@]}" "$corpus" "$fuzz/seeds/$name" >"$fuzz/fuzz_$name.log" 2>&1 || status=$?
    echo "$status" >"$fuzz/fuzz_$name.status"
}

slots="$(nproc)"
for name in "${names[@]}"; do
    rm -f "$fuzz/fuzz_$name.status"
    while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do
        wait -n || true
    done
    fuzzOne "$name" &
done
wait

failed=0
for name in "${names[@]}"; do
    echo "== fuzz_$name for ${seconds}s"
    log="$fuzz/fuzz_$name.log"
    if [ "$(cat "$fuzz/fuzz_$name.status" 2>/dev/null)" != 0 ]; then
        failed=1
        tail -n 60 "$log"
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
done
exit "$failed"
