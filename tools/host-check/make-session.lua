-- ardour7-lua make-session.lua DIR NAME RATE BPM SECONDS
-- A session at a constant tempo with LUMBRANT (VST3) on one MIDI track and a
-- range over the first SECONDS, saved and closed. The plug-in keeps its default
-- state here; the saved state is put into the session file afterwards.
local dir, name = arg[1], arg[2]
local rate, bpm, seconds = tonumber (arg[3]), tonumber (arg[4]), tonumber (arg[5])

local function fail (message)
	print ("make-session: " .. message)
	os.exit (1)
end

if not create_session (dir, name, rate) then fail ("cannot create a session in " .. dir) end

local tm = Temporal.TempoMap.fetch_writable ()
tm:set_tempo (Temporal.Tempo (bpm, bpm, 4), Temporal.timepos_t (0))
Temporal.TempoMap.update (tm)

local info = ARDOUR.LuaAPI.new_plugin_info ("LUMBRANT", ARDOUR.PluginType.VST3)
if info:isnil () then fail ("Ardour does not know the VST3 plug-in LUMBRANT (scan cache missing?)") end
if info.creator ~= "Ferrovale" then fail ("LUMBRANT is by '" .. info.creator .. "', not Ferrovale") end

local tracks = Session:new_midi_track (
	ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
	true, info, nil, nil, 1, "LUMBRANT", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
if tracks:size () ~= 1 or tracks:front ():nth_plugin (0):isnil () then fail ("no track with LUMBRANT on it") end

-- Lua cannot make a session range; this range becomes it in the session file.
Session:locations ():add_range (Temporal.timepos_t (0), Temporal.timepos_t (math.floor (seconds * rate + 0.5)))

Session:save_state ("", false, false, false, false, false)
close_session ()
print ("make-session: saved " .. dir .. "/" .. name .. ".ardour")
