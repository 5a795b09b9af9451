#!/usr/bin/env bash
# The plug-in's window in Ardour after a musician enlarged it: the panel's corner drags it to about
# 1242 x 925, Ctrl+S, Ctrl+Q, the session reopened (Ardour opens the window again by itself).
# Passes when the reopened editor has the enlarged size and comes back to 940 x 700, by the panel's
# corner and by the window manager.
# Prints the sizes reached and the minimum Ardour asks of the window manager; exits 0 on PASS.
set -uo pipefail
source "$(dirname "$0")/gui-session.sh"
open_session_and_plugin_window || exit 2

# Drags the panel's corner of window $1 by ($2, $3) in ten steps.
drag_corner()
{
    local width height step
    read -r width height < <(window_size "$(plugin_child "$1")")
    point_at "$1" $((width - 5)) $((34 + height - 5))
    xdotool mousedown 1
    for step in $(seq 1 10); do
        point_at "$1" $((width - 5 + step * $2 / 10)) $((34 + height - 5 + step * $3 / 10))
        sleep 0.2
    done
    xdotool mouseup 1
    sleep 2
}

panel_size() { window_size "$(plugin_child "$window")"; }
minimum() { xprop -id "$window" WM_NORMAL_HINTS | awk '/minimum size/ {print $(NF - 2), $NF}'; }

echo "opened at $(panel_size), host window minimum $(minimum)"
drag_corner "$window" 302 225
echo "enlarged by the panel's corner to $(panel_size)"
read -r enlarged_width _ < <(panel_size)

save_and_quit || exit 2
launch_ardour || exit 2
window=$(wait_for_window "Orvane Player.*VST3" 30) || { say "Ardour did not reopen the window"; exit 2; }
sleep 3
read -r reopened_width reopened_height < <(panel_size)
echo "reopened at $reopened_width $reopened_height, host window minimum $(minimum)"

drag_corner "$window" -400 -300
read -r corner_width corner_height < <(panel_size)
echo "after dragging the panel's corner in: $corner_width $corner_height"

drag_corner "$window" 302 225
echo "enlarged again to $(panel_size)"
xdotool windowsize "$window" 626 500 # the window manager's way
sleep 2
read -r wm_width wm_height < <(panel_size)
echo "after the window manager shrinks the window: $wm_width $wm_height"

failures=0
check() { if [[ $1 == 0 ]]; then echo "PASS $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi; }
((enlarged_width > 1200 && reopened_width == enlarged_width)); check $? "the editor reopens at the enlarged size"
((corner_width <= 941 && corner_height <= 701)); check $? "the panel's corner brings it back to 940 x 700"
((wm_width <= 941 && wm_height <= 701)); check $? "the window manager brings it back to 940 x 700"
exit $((failures > 0))
