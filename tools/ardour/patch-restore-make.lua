-- Run by ardour7-lua: a session with one MIDI track holding the plug-in, where program "P2" was
-- chosen from the preset list, then Patch moved to 2 and back to 1 and Volume set to +6 dB in
-- Ardour's generic controls; saved.
ARDOUR.config ():set_hide_dummy_backend (false)
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local s = create_session (os.getenv ("ORVANE_SESSION_DIR"), "restore", 48000)
assert (s, "cannot create the session")

local info = ARDOUR.LuaAPI.new_plugin_info ("Orvane Player", ARDOUR.PluginType.VST3)
assert (not info:isnil (), "the plug-in is not installed")
s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
                  true, info, nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local proc = s:route_by_name ("Synth"):nth_plugin (0)
local plugin = proc:to_insert ():plugin (0)

local preset = plugin:preset_by_label ("P2")
assert (preset and preset.valid, "no program P2 in the preset list")
assert (plugin:load_preset (preset), "P2 did not load")
ARDOUR.LuaAPI.usleep (300000)
ARDOUR.LuaAPI.set_processor_param (proc, 0, 1 / 15) -- Patch 2
ARDOUR.LuaAPI.usleep (100000)
ARDOUR.LuaAPI.set_processor_param (proc, 0, 0.0) -- Patch 1
ARDOUR.LuaAPI.set_processor_param (proc, 1, 1.0) -- Volume +6.0 dB
ARDOUR.LuaAPI.usleep (300000)

s:save_state ("", false, false, false, false, false)
close_session ()
print ("session ready")
