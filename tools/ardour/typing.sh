#!/usr/bin/env bash
# Typing in the plug-in's window inside Ardour: the library's search box takes text after a
# click, and Escape leaves the search box and then closes the library.
# Prints PASS or FAIL for each step; exits 0 when all pass.
set -uo pipefail
source "$(dirname "$0")/gui-session.sh"
open_session_and_plugin_window || exit 2

# Positions inside the host's window at the panel's design size (the host's bar is 34 high).
panel_area() { region_sum "$window" 30 180 460 120; } # the main screen, hidden by the library
text_area() { region_sum "$window" 210 48 300 18; }  # the search box, right of the caret

failures=0
check() { if [[ $1 == 0 ]]; then echo "PASS $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi; }

panel=$(panel_area)
click_at "$window" 671 64 # LIBRARY
sleep 1
[[ $(panel_area) != "$panel" ]]; check $? "the library opens"

click_at "$window" 399 57 # the search box
sleep 1
empty=$(text_area)
xdotool type --delay 60 "WWWWWWWWWW"
sleep 1
[[ $(text_area) != "$empty" ]]; check $? "typed text reaches the search box"

xdotool key Escape
sleep 0.5
xdotool key Escape
sleep 1
[[ $(panel_area) == "$panel" ]]; check $? "Escape in the search box, then in the browser, closes the library"

ardour_alive; check $? "Ardour still runs"
exit $((failures > 0))
