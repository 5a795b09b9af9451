-- Run by ardour7-lua: opens the session, lets the engine run some blocks, prints the host's view
-- of Patch and Volume and saves a snapshot "check" holding the plug-in's state as it is now.
ARDOUR.config ():set_hide_dummy_backend (false)
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local s = load_session (os.getenv ("ORVANE_SESSION_DIR"), "restore")
assert (s, "cannot load the session")
ARDOUR.LuaAPI.usleep (500000)
local proc = s:route_by_name ("Synth"):nth_plugin (0)
print (string.format ("host view: patch %.4f volume %.4f",
                      ARDOUR.LuaAPI.get_processor_param (proc, 0, true),
                      ARDOUR.LuaAPI.get_processor_param (proc, 1, true)))
s:save_state ("check", false, false, false, false, false)
close_session ()
