#!/usr/bin/env bash
# Builds the snapshot tool and writes panel-1x.png and panel-2x.png of the front panel
# into the current folder, without a display. Arguments go to the tool:
#   --disk FILE           load a floppy or HFE image, or the first area of a hard-disk, ZIP or CD image
#   --area N              the area of a hard-disk, ZIP or CD image to load (from 0)
#   --mode single|multi   play mode (single by default)
#   --about               with the About card open
#   --library             with the disk library shown
#   --text                print each LCD's text rows
#   --out FOLDER          write the PNG files there instead
#   --export-to FOLDER    also export the tones as EXPORT WAV does when FOLDER is chosen
#   --home DIR            use DIR as the home folder (per-user files in DIR/OrvanePlayer/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Debug > /dev/null
cmake --build "$root/build" --target panel_snapshot -j "$(nproc)" > /dev/null
exec "$root/build/tools/panel_snapshot/panel_snapshot" "$@"
