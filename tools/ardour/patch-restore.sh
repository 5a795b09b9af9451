#!/usr/bin/env bash
# Reopens an Ardour 7 session whose plug-in state says Patch 1 and Volume +6.0 dB after program
# "P2" had been chosen from Ardour's preset list (Ardour sets that program again on every load),
# and checks what comes back, RELOADS times (default 20). Headless: Ardour's Lua session tool on
# its dummy backend, in a throw-away HOME. Not part of CI.
# Needs: apt-get install -y ardour
# The bundle: ORVANE_BUNDLE, else this tree's Release build (cmake -B build-release ... first).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bundle=${ORVANE_BUNDLE:-$repo/build-release/plugin/OrvanePlayer_artefacts/Release/VST3/Orvane Player.vst3}
reloads=${RELOADS:-20}
[[ -d $bundle ]] || { echo "no plug-in bundle at $bundle" >&2; exit 2; }

work=$(mktemp -d /tmp/orvane-restore.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home ORVANE_SESSION_DIR=$work/session
mkdir -p "$HOME/.vst3"
cp -rp "$bundle" "$HOME/.vst3/" # older than the scan, or Ardour deems the scan stale
# The Lua tool reads Ardour's plug-in cache only, and only after a first start has set up its
# configuration; Ardour's scanner fills the cache.
echo 'print ("first start")' > "$work/first.lua"
timeout 60 ardour7-lua "$work/first.lua" > /dev/null 2>&1
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$HOME/.vst3/$(basename "$bundle")"

source "$here/session-state.sh"

lua() { timeout 120 ardour7-lua "$1" 2>&1 | grep -E '^(host view|session ready|Error)' || true; }

lua "$here/patch-restore-make.lua"
session=$ORVANE_SESSION_DIR/restore.ardour
grep -q 'last-preset-label="P2"' "$session" || { echo "FAIL: the session did not keep program P2" >&2; exit 1; }
echo "saved: patch $(saved_param "$session" patch), volume $(saved_param "$session" volume) dB, program P2"

good=0
for run in $(seq "$reloads"); do
    rm -f "$ORVANE_SESSION_DIR/check.ardour"
    view=$(lua "$here/patch-restore-reload.lua")
    patch=$(saved_param "$ORVANE_SESSION_DIR/check.ardour" patch)
    volume=$(saved_param "$ORVANE_SESSION_DIR/check.ardour" volume)
    # Patch 1 is 0 of Ardour's 0..1 range, +6 dB is 1.
    if [[ $patch == 1 && $volume == 6 && $view == "host view: patch 0.0000 volume 1.0000" ]]; then
        good=$((good + 1)); verdict=ok
    else
        verdict=WRONG
    fi
    echo "reload $run: plug-in patch $patch, volume $volume dB; $view: $verdict"
done

echo "$good of $reloads reloads came back with Patch 1 and Volume +6.0 dB"
if [[ $good == "$reloads" ]]; then echo PASS; else echo FAIL; exit 1; fi
