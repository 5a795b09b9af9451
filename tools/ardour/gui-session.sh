# Sourced by the editor checks in this folder: Ardour 7 with its GUI on the dummy
# backend, under Xvfb and openbox, in a throw-away HOME, with one MIDI track that
# holds the plug-in: the bundle named by ORVANE_BUNDLE, else the installed one
# (~/.vst3, see tools/install.sh).
# Needs: apt-get install -y ardour xdotool xvfb openbox x11-utils ffmpeg imagemagick
# Everything started here is stopped by its own id in stop_gui_session.

gui_display=${ORVANE_DISPLAY:-:93}
# A new throw-away folder for the next session; stop_gui_session removes the last one.
new_gui_work()
{
    gui_work=$(mktemp -d /tmp/orvane-ardour.XXXXXX)
    gui_home="$gui_work/home"
    gui_session="$gui_work/session"
    gui_log="$gui_work/ardour.log"
    gui_pids=()
}
new_gui_work
gui_bundle=${ORVANE_BUNDLE:-$HOME/.vst3/Orvane Player.vst3}

export DISPLAY=$gui_display

say() { printf '%s\n' "$*" >&2; }

# Waits up to $2 seconds (default 60) for a visible window whose name matches $1; prints its id.
wait_for_window()
{
    local pattern=$1 limit=${2:-60} id
    for _ in $(seq $((limit * 4))); do
        id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -1) || true
        [[ -n $id ]] && { echo "$id"; return 0; }
        sleep 0.25
    done
    return 1
}

# Moves the pointer to ($2, $3) inside window $1.
point_at()
{
    local x y
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')
    xdotool mousemove $((x + $2)) $((y + $3))
}

click_at() { point_at "$@"; sleep 0.2; xdotool click 1; }

# True while the Ardour process started here runs.
ardour_alive() { kill -0 "$gui_ardour_pid" 2>/dev/null; }

# Saves window $1 ("root" for the whole screen) as the picture $2. import waits for ever on a
# window whose program has just died.
screenshot() { timeout 20 import -window "$1" "$2" || say "could not take a picture of window $1"; }

# A checksum of the pixels of the rectangle ($2, $3, $4 x $5) inside window $1.
region_sum()
{
    local x y
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')
    timeout 20 ffmpeg -loglevel error -f x11grab -video_size "${4}x${5}" -i "$gui_display+$((x + $2)),$((y + $3))" \
        -frames:v 1 -f rawvideo - | md5sum | cut -d' ' -f1
}

start_gui_session() { prepare_gui_session && launch_ardour; }

# Xvfb, openbox, the throw-away HOME with the plug-in scanned, and the session, without Ardour.
prepare_gui_session()
{
    [[ -d $gui_bundle ]] || { say "no plug-in at $gui_bundle: run tools/install.sh first"; return 1; }

    Xvfb "$gui_display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
    gui_pids+=($!)
    for _ in $(seq 40); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.25; done

    if [[ ${ORVANE_NO_WM:-0} != 1 ]]; then
        openbox >/dev/null 2>&1 &
        gui_pids+=($!)
    fi

    mkdir -p "$gui_home/.config/ardour7"
    touch "$gui_home/.config/ardour7/.a7" # no first-run wizard
    touch "$gui_home/.config/ardour7/.nevernag" # no request for donations after an export
    mkdir -p "$gui_home/.vst3"
    cp -rp "$gui_bundle" "$gui_home/.vst3/" # older than the scan, or Ardour deems the scan stale
    cat > "$gui_home/.config/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
</Ardour>
EOF
    HOME=$gui_home LD_LIBRARY_PATH=/usr/lib/ardour7 \
        /usr/lib/ardour7/ardour-vst3-scanner -q "$gui_home/.vst3/$(basename "$gui_bundle")" >"$gui_work/scan.log" 2>&1 \
        || { say "Ardour's scanner rejects the plug-in:"; tail -5 "$gui_work/scan.log" >&2; return 1; }
    # Now and then Ardour's Lua tool ends on a port it says exists already: once more then.
    for _ in 1 2; do
        rm -rf "$gui_session"
        HOME=$gui_home ORVANE_SESSION_DIR=$gui_session \
            ardour7-lua "$(dirname "${BASH_SOURCE[0]}")/make-session.lua" >"$gui_work/lua.log" 2>&1 || true
        grep -q "session ready" "$gui_work/lua.log" && break
    done
    grep -q "session ready" "$gui_work/lua.log" \
        || { say "could not make the session:"; tail -5 "$gui_work/lua.log" >&2; return 1; }
}

# Starts Ardour on the session and waits for its main window ($gui_main), showing the mixer.
launch_ardour()
{
    HOME=$gui_home ardour -n -a "$gui_session/orvane.ardour" >>"$gui_log" 2>&1 &
    gui_ardour_pid=$!
    gui_pids+=($gui_ardour_pid)

    # A HOME without an engine set-up asks for one: pick the dummy backend in the dialog.
    # A warning that the device changed may come first; Return dismisses it.
    local setup=""
    gui_main=""
    for _ in $(seq 120); do
        gui_main=$(xdotool search --onlyvisible --name "orvane - Ardour" 2>/dev/null | head -1) || true
        [[ -n $gui_main ]] && break
        setup=$(xdotool search --onlyvisible --name "Audio/MIDI Setup" 2>/dev/null | head -1) || true
        [[ -n $setup ]] && break
        xdotool search --onlyvisible --classname "." >/dev/null 2>&1 && xdotool key Return
        sleep 1
    done
    if [[ -z $gui_main ]]; then
        [[ -n $setup ]] || { say "no Audio/MIDI Setup dialog"; return 1; }
        sleep 1
        click_at "$setup" 285 49
        sleep 1
        xdotool key Down Down Return
        sleep 1
        click_at "$setup" 498 351
        gui_main=$(wait_for_window "orvane - Ardour" 60) || { say "the session did not open"; return 1; }
    fi
    sleep 2
    click_at "$gui_main" 1325 72 # Mix
    sleep 2
}

# Opens the plug-in's window from the mixer strip; prints its id.
open_plugin_window()
{
    point_at "$gui_main" 338 186 # the plug-in in the strip's processor box
    xdotool click --repeat 2 --delay 80 1
    wait_for_window "Orvane Player.*VST3" 30
}

# Starts the session, stops it when the caller's shell exits, and opens the plug-in's window
# into $window.
open_session_and_plugin_window()
{
    trap stop_gui_session EXIT
    start_gui_session || return 1
    window=$(open_plugin_window) || { say "the plug-in's window did not open"; return 1; }
    sleep 2
}

# The plug-in's own X window: the grandchild of the host's window $1.
plugin_child() { xwininfo -tree -id "$1" | awk '/^        0x/ {print $1; exit}'; }

# Width and height of window $1, as "W H".
window_size() { xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}'; }

# Saves, then quits Ardour, waiting until it has ended.
save_and_quit()
{
    local before
    before=$(stat -c %Y.%s "$gui_session/orvane.ardour")
    xdotool windowactivate --sync "$gui_main" >/dev/null 2>&1
    xdotool key ctrl+s
    for _ in $(seq 40); do
        [[ $(stat -c %Y.%s "$gui_session/orvane.ardour") != "$before" ]] && break
        sleep 0.25
    done
    sleep 1
    xdotool windowactivate --sync "$gui_main" >/dev/null 2>&1
    xdotool key ctrl+q
    for _ in $(seq 120); do ardour_alive || break; sleep 0.25; done
    ardour_alive && { screenshot root "$gui_work/quit.png"; say "Ardour did not quit: see $gui_work/quit.png"; return 1; }
    wait "$gui_ardour_pid" 2>/dev/null
    return 0
}

stop_gui_session()
{
    local i
    for ((i = ${#gui_pids[@]} - 1; i >= 0; i--)); do
        kill "${gui_pids[i]}" 2>/dev/null || true
        wait "${gui_pids[i]}" 2>/dev/null || true
    done
    [[ ${ORVANE_KEEP:-0} == 1 ]] && say "kept $gui_work" || rm -rf "$gui_work"
}
