#!/usr/bin/env bash
# Shrinking the plug-in's window in Ardour, by the window manager and by the panel's corner:
# passes when the panel reaches its smallest size, 626 x 466.
# Prints the sizes reached and the minimum Ardour asks of the window manager; exits 0 on PASS.
set -uo pipefail
source "$(dirname "$0")/gui-session.sh"
open_session_and_plugin_window || exit 2
panel=$(plugin_child "$window")
echo "opened at $(window_size "$panel")"
xprop -id "$window" WM_NORMAL_HINTS | grep -i "minimum" | sed 's/^[[:space:]]*/host window /'

xdotool windowsize "$window" 626 500 # the window manager's way
sleep 2
echo "after the window manager shrinks the window: $(window_size "$panel")"

read -r width height < <(window_size "$panel")
point_at "$window" $((width - 5)) $((34 + height - 5)) # the panel's corner
xdotool mousedown 1
for step in $(seq 1 10); do
    point_at "$window" $((width - 5 - step * 35)) $((34 + height - 5 - step * 26))
    sleep 0.2
done
xdotool mouseup 1
sleep 2
read -r width height < <(window_size "$panel")
echo "after dragging the panel's corner: $width $height"

if ((width <= 627 && height <= 467)); then
    echo "PASS the panel shrinks to its smallest size"
    exit 0
fi
echo "FAIL the panel stops at $width x $height"
exit 1
