#!/usr/bin/env bash
# A musician's save and reopen in Ardour's GUI, ROUNDS times (default 10), each in a fresh session
# with a note on a MIDI track: in the plug-in's window LIBRARY, a disk of three patches of
# different pitch, LOAD SET, CLOSE; a program from Ardour's preset list in the window's header;
# another patch clicked on the panel and VOLUME moved with the mouse wheel; Ctrl+S, Ctrl+Q; the
# session reopened, where Ardour opens the plug-in's window again by itself. Checks that the main
# screen's patch line and the volume read as they did at the save, that the next save holds the
# saved patch and volume, and that an export from Ardour's export dialog plays the saved patch's
# pitch at the same pitch and level as an export made just before the save.
# Prints one line per round and PASS or FAIL; exits 0 on PASS. Needs what gui-session.sh needs,
# a C++ compiler and sox. ORVANE_DISPLAY picks the X display, so that several can run at once.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
source "$here/gui-session.sh"
source "$here/session-state.sh"
rounds=${ROUNDS:-${1:-10}}

tools=$(mktemp -d /tmp/orvane-reopen.XXXXXX)
trap 'stop_gui_session; rm -rf "$tools"' EXIT
c++ -std=c++17 -O1 -I "$repo/tests" "$here/pitch-disk.cpp" "$repo/tests/support/MemoryImageBuilder.cpp" \
    -o "$tools/pitch-disk" || exit 2

# Note 60 for 2 s from 0.5 s into the track, in a region of 2 beats more; the session's range
# (what an export covers) ends a second after the note. An export from a note at the very start
# of the range now and then came out silent.
add_note()
{
    local file=$gui_session/orvane.ardour midi=$gui_session/interchange/$(basename "$gui_session")/midifiles
    mkdir -p "$midi"
    # One track, 19200 ticks a beat: note on after a beat (0.5 s at 120 bpm), off 4 beats later.
    printf 'MThd\0\0\0\6\0\0\0\1\x4b\0MTrk\0\0\0\x10\x81\x96\0\x90\x3c\x64\x84\xd8\0\x80\x3c\0\0\xff\x2f\0' >"$midi/note.mid"
    local region='name="note" muted="0" opaque="1" locked="0" video-locked="0" automatic="0" import="0" external="0"
        sync-marked="0" left-of-split="0" right-of-split="0" hidden="0" position-locked="0" valid-transients="0"
        start="b0" length="b13440@b0" sync-position="b0" ancestral-start="b0" ancestral-length="b0@b0" stretch="1"
        shift="1" layering-index="0" tags="" contents="0" type="midi" first-edit="nothing" source-0="9001"
        master-source-0="9001"'
    region=$(tr -s ' \n' ' ' <<<"$region")
    sed -i \
        -e 's:id-counter="[0-9]*":id-counter="9100":' \
        -e 's:<Sources/>:<Sources><Source name="note.mid" take-id="" type="midi" flags="Writable,CanRename" id="9001" origin=""/></Sources>:' \
        -e "s:<Regions/>:<Regions><Region $region whole-file=\"1\" id=\"9002\"/></Regions>:" \
        -e 's:<Locations/>:<Locations><Location id="9004" name="session" start="a0" end="a987840000" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/></Locations>:' \
        -e "s:\(<Playlist [^>]*name=\"Orvane\" type=\"midi\"[^>]*\)/>:\1><Region $region whole-file=\"0\" id=\"9003\"/></Playlist>:" \
        "$file"
    grep -q 'id="9003"' "$file" || { say "could not put the note on the track"; return 1; }
}

# What the main screen's patch line and the VOLUME knob's value show, as pixel sums.
screen_sums() { echo "$(region_sum "$window" 38 140 590 48) $(region_sum "$window" 670 148 66 14)"; }

# Exports the session's range through Ardour's export dialog, as the instance plays it now, to $1;
# prints "frequency rms-dB" of 1.6 s of the note. A silent export (now and then the note is not
# heard in one, whatever was saved) is made once more, and says so.
render()
{
    local result
    result=$(export_once "$1")
    if awk -v x="${result#* }" 'BEGIN {exit !(x < -60)}'; then
        say "an export was silent; exporting again"
        result=$(export_once "$1")
    fi
    echo "$result"
}

export_once()
{
    local dialog exported
    rm -f "$gui_session"/export/*.wav
    xdotool windowactivate --sync "$gui_main" >/dev/null 2>&1
    xdotool key alt+e
    dialog=$(wait_for_window "^Export$" 30) || { echo "0 -999"; return; }
    xdotool windowmove "$dialog" 100 100
    sleep 1
    click_at "$dialog" 825 413 # Export
    local report="" width height
    for _ in $(seq 120); do
        report=$(xdotool search --onlyvisible --name "^Export Report" 2>/dev/null | head -1)
        [[ -n $report ]] && break
        sleep 0.25
    done
    [[ -n $report ]] || { echo "0 -999"; return; }
    sleep 1
    read -r width height < <(window_size "$report")
    click_at "$report" $((width - 60)) $((height - 31)) # Close
    exported=$(find "$gui_session/export" -name "*.wav" | head -1)
    [[ -n $exported ]] || { echo "0 -999"; return; }
    mv "$exported" "$1"
    sox "$1" -n remix 1 trim 0.7 1.6 stat 2>&1 | awk '/Rough   frequency/ {f = $3} /RMS     amp/ {a = $3}
        END {printf "%d %.2f\n", f, (a > 0 ? 20 * log(a) / log(10) : -999)}'
}

# One round: prints its verdict line; returns 0 when it came back right.
round()
{
    local r=$1 program=$(($1 % 3)) clicks=$(($1 % 5 + 1))
    local patch=$(((program + 1 + $1 % 2) % 3)) # another patch than the program's
    local want got expected_volume saved_patch saved_volume shown again_patch again_volume
    expected_volume=$(awk -v c="$clicks" 'BEGIN {print -1.6 * c + 0}')

    prepare_gui_session && add_note || return 2
    mkdir -p "$gui_home/Documents"
    "$tools/pitch-disk" "$gui_home/Documents/PITCH.IMG" || return 2
    launch_ardour || return 2
    window=$(open_plugin_window) || { say "the plug-in's window did not open"; return 2; }
    sleep 2

    click_at "$window" 671 64 # LIBRARY
    sleep 1
    click_at "$window" 83 172 # PITCH.IMG, the browser's second row
    sleep 1
    click_at "$window" 512 440 # LOAD SET
    sleep 1
    click_at "$window" 890 58 # CLOSE
    sleep 1
    click_at "$window" 690 16 # the preset list; its items sort P1, P10..P16, P2, P3
    sleep 1
    case $program in
        0) click_at "$window" 674 39 ;;
        1) click_at "$window" 674 183 ;;
        2) click_at "$window" 674 201 ;;
    esac
    sleep 1
    click_at "$window" 100 $((350 + 18 * patch)) # the patch screen's row
    sleep 0.5
    point_at "$window" 703 194 # VOLUME
    sleep 0.3
    xdotool click --repeat "$clicks" --delay 100 5
    sleep 0.5
    xdotool mousemove 1590 1190 # off the panel
    sleep 1
    shown=$(screen_sums)
    want=$(render "$gui_work/saved.wav")
    read -r want_f want_db <<<"$want"
    if ! awk -v x="$want_db" 'BEGIN {exit !(x > -60)}'; then
        # Kept for a look: the window and the instance's state as saved.
        screenshot "$window" "$gui_work/silent.png"
        save_and_quit
        say "round $r: the export before the save is silent"
        return 2
    fi

    save_and_quit || return 2
    saved_patch=$(saved_param "$gui_session/orvane.ardour" patch)
    saved_volume=$(saved_param "$gui_session/orvane.ardour" volume)
    if [[ $saved_patch != $((patch + 1)) || $saved_volume != "$expected_volume" ]] \
        || ! grep -q "last-preset-label=\"P$((program + 1))\"" "$gui_session/orvane.ardour"; then
        say "round $r: the steps did not take (saved patch $saved_patch, volume $saved_volume)"
        return 2
    fi

    launch_ardour || return 2
    window=$(wait_for_window "Orvane Player.*VST3" 30) || { say "round $r: Ardour did not reopen the window"; return 2; }
    sleep 3
    xdotool mousemove 1590 1190
    sleep 0.5
    local reopened_screen
    reopened_screen=$(screen_sums)
    got=$(render "$gui_work/reopened.wav")
    save_and_quit || return 2
    again_patch=$(saved_param "$gui_session/orvane.ardour" patch)
    again_volume=$(saved_param "$gui_session/orvane.ardour" volume)

    read -r got_f got_db <<<"$got"
    local expected_f=$((312 << patch))

    local verdict=ok
    [[ $reopened_screen == "$shown" ]] || verdict="WRONG screen"
    [[ $again_patch == "$saved_patch" && $again_volume == "$saved_volume" ]] || verdict="WRONG next save"
    awk -v a="$want_f" -v b="$got_f" -v e="$expected_f" -v x="$want_db" -v y="$got_db" \
        'BEGIN {exit !(a > 0.97 * e && a < 1.03 * e && b > 0.97 * a && b < 1.03 * a && y - x < 0.3 && x - y < 0.3)}' \
        || verdict="WRONG render"
    echo "round $r: program P$((program + 1)), patch $((patch + 1)), volume $saved_volume dB;" \
        "next save: patch $again_patch, volume $again_volume dB; render: saved $want_f Hz $want_db dB," \
        "reopened $got_f Hz $got_db dB: $verdict"
    [[ $verdict == ok ]]
}

# Rounds vary the program, the patch and the volume by their number; FIRST_ROUND lets runs on
# several displays take different ones.
first=${FIRST_ROUND:-1}
good=0
for ((r = first; r < first + rounds; r++)); do
    round "$r"
    result=$?
    ((result == 0)) && good=$((good + 1))
    ((result == 2)) && echo "round $r could not run"
    if ((result != 0)); then
        ORVANE_KEEP=1 stop_gui_session # says where
    else
        stop_gui_session
    fi
    new_gui_work
done

echo "$good of $rounds rounds came back as saved"
if ((good == rounds)); then echo PASS; else echo FAIL; exit 1; fi
