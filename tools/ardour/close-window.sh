#!/usr/bin/env bash
# Closing the plug-in's window with the window manager's close button while the panel holds the
# keyboard: Ardour must survive every close.
# Usage: close-window.sh [rounds, default 20]. Prints PASS or FAIL; exits 0 on PASS.
set -uo pipefail
source "$(dirname "$0")/gui-session.sh"
trap stop_gui_session EXIT
rounds=${1:-20}

start_gui_session || exit 2

closed=0
for ((round = 1; round <= rounds; round++)); do
    window=$(open_plugin_window) || { say "round $round: the plug-in's window did not open"; break; }
    sleep 1
    click_at "$window" 671 64 # LIBRARY, so the panel takes the keyboard
    sleep 0.5
    click_at "$window" 399 57 # the search box
    xdotool type --delay 30 "w"
    frame=$(xwininfo -children -id "$window" | awk '/Parent window id/ {print $4}')
    read -r frame_width _ < <(window_size "$frame")
    click_at "$frame" $((frame_width - 11)) 9 # openbox's close button
    for _ in $(seq 40); do
        xdotool search --onlyvisible --name "Orvane Player.*VST3" >/dev/null 2>&1 || break
        sleep 0.25
    done
    sleep 1
    ardour_alive || break
    closed=$((closed + 1))
done

if ardour_alive && ((closed == rounds)); then
    echo "PASS $closed of $rounds closes"
    exit 0
fi
echo "FAIL Ardour ended after $closed of $rounds closes"
grep -m3 -i "BadWindow\|X Window System error" "$gui_log" >&2
exit 1
