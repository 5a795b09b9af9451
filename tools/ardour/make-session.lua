-- Run by ardour7-lua: a session with one MIDI track holding the plug-in.
-- The session folder comes from the environment (ORVANE_SESSION_DIR).
-- A running engine connects the track's outputs to the master bus, but on Ardour's own auto-connect
-- thread: a session saved before that has run keeps them unconnected, and every export of it is silent.
local dir = os.getenv ("ORVANE_SESSION_DIR")
ARDOUR.config ():set_hide_dummy_backend (false)
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local s = create_session (dir, "orvane", 48000)
assert (s, "cannot create the session")

local tracks = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
                                 ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
                                 true, ARDOUR.PluginInfo (), nil, nil,
                                 1, "Orvane", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local plugin = ARDOUR.LuaAPI.new_plugin (s, "Orvane Player", ARDOUR.PluginType.VST3, "")
assert (not plugin:isnil (), "the plug-in is not installed")
local outputs_connected = false
for t in tracks:iter () do
  t:add_processor_by_index (plugin, 0, nil, true)
  for _ = 1, 100 do
    outputs_connected = t:output ():nth (0):connected () and t:output ():nth (1):connected ()
    if outputs_connected then break end
    ARDOUR.LuaAPI.usleep (100000)
  end
end
assert (outputs_connected, "the track's outputs are not connected to the master bus")
s:save_state ("", false, false, false, false, false)
close_session ()
print ("session ready")
