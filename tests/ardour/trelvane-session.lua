-- One Ardour process of the DAW test, run by ardour7-lua (headless Ardour).
-- Settings come from the environment:
--   TRELVANE_FORMAT    VST3 or LV2
--   TRELVANE_MODE      create: a new session with a stereo track holding
--                      tap, Trelvane, tap; set values, save, record
--                      reopen: load that session, read the values, record
--   TRELVANE_SESSION   the session folder (its name is the folder's name)
--   TRELVANE_SETTINGS  "id=value id=value ..." (create only)
--   TRELVANE_CHANGES   "sample:id=value ..." automated (create only; the
--                      reopened session plays the automation it saved)
--   TRELVANE_RESULTS   folder for values.txt, input.f32 and output.f32
--   TRELVANE_RATE, TRELVANE_PERIOD  the engine's sample rate and period
-- The last line printed is "TRELVANE-DONE" when every step worked.

io.stdout:setvbuf ("no")
local function step (what) print ("TRELVANE-STEP " .. what) end

local format = os.getenv ("TRELVANE_FORMAT")
local mode = os.getenv ("TRELVANE_MODE")
local folder = os.getenv ("TRELVANE_SESSION")
local results = os.getenv ("TRELVANE_RESULTS")
local settings = os.getenv ("TRELVANE_SETTINGS") or ""
local changes = os.getenv ("TRELVANE_CHANGES") or ""
local name = folder:match ("([^/]+)/*$")

local tapName = "Trelvane Test Tap"
local frames = 72000 -- as in the tap

local function fail (message)
	print ("TRELVANE-FAILED: " .. message)
	close_session ()
	os.exit (1)
end

-- The engine stopping under the session is a failure like any other.
local function check_engine ()
	if not AudioEngine:running () then fail ("the audio engine stopped") end
end

local function wait_until (condition, seconds, what)
	local waited = 0
	while not condition () do
		check_engine ()
		if waited > seconds * 1000 then fail ("timed out waiting for " .. what) end
		ARDOUR.LuaAPI.usleep (20000)
		waited = waited + 20
	end
end

-- Nothing of the test goes through the track's ports (the taps play and
-- record inside the track), so they stay unconnected.
local config = ARDOUR.config ()
config:set_input_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)
config:set_output_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)
config:set_auto_connect_standard_busses (false)

-- Ardour's own backend without an audio server or device: it runs the
-- process cycle from a thread of its own at the rate and period given here.
step ("engine")
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if backend:isnil () then
	print ("TRELVANE-FAILED: Ardour has no \"None (Dummy)\" backend")
	os.exit (1)
end
backend:set_sample_rate (tonumber (os.getenv ("TRELVANE_RATE")))
backend:set_buffer_size (tonumber (os.getenv ("TRELVANE_PERIOD")))
if AudioEngine:start (false) ~= 0 then
	print ("TRELVANE-FAILED: the audio engine did not start")
	os.exit (1)
end
if backend:sample_rate () ~= tonumber (os.getenv ("TRELVANE_RATE")) or backend:buffer_size () ~= tonumber (os.getenv ("TRELVANE_PERIOD")) then
	print ("TRELVANE-FAILED: the engine runs at " .. backend:sample_rate () .. " Hz, " .. backend:buffer_size () .. " samples")
	os.exit (1)
end

if mode == "create" then
	if not create_session (folder, name, tonumber (os.getenv ("TRELVANE_RATE"))) then
		print ("TRELVANE-FAILED: could not create the session")
		os.exit (1)
	end
else
	if not load_session (folder, name) then
		print ("TRELVANE-FAILED: could not load the session")
		os.exit (1)
	end
end

ARDOUR.LuaAPI.usleep (300000)
check_engine ()
step ("session")
local track
if mode == "create" then
	local tracks = Session:new_audio_track (2, 2, nil, 1, "Trelvane", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tracks:empty () then fail ("no track") end
	track = tracks:front ()

	local plugin
	if format == "LV2" then
		plugin = ARDOUR.LuaAPI.new_plugin (Session, "https://quav.audio/plugins/trelvane", ARDOUR.PluginType.LV2, "")
	else
		plugin = ARDOUR.LuaAPI.new_plugin (Session, "Trelvane", ARDOUR.PluginType.VST3, "")
	end
	if plugin:isnil () then fail ("Ardour does not know the " .. format .. " plug-in") end
	local before = ARDOUR.LuaAPI.new_luaproc (Session, tapName)
	local after = ARDOUR.LuaAPI.new_luaproc (Session, tapName)
	if before:isnil () or after:isnil () then fail ("no tap processor") end

	-- Each goes to the top of the chain: the order becomes tap, Trelvane, tap.
	step ("chain")
	track:add_processor_by_index (after, 0, nil, true)
	track:add_processor_by_index (plugin, 0, nil, true)
	track:add_processor_by_index (before, 0, nil, true)
	ARDOUR.LuaAPI.set_processor_param (before, 0, 1)
else
	track = Session:route_by_name ("Trelvane")
	if track:isnil () then fail ("the reopened session has no track Trelvane") end
end

-- The chain: the taps and the plug-in, in processing order.
local taps, plugin = {}, nil
local i = 0
while true do
	local p = track:nth_plugin (i)
	if p:isnil () then break end
	if p:display_name () == tapName then
		taps[#taps + 1] = p
	elseif p:display_name () == "Trelvane" then
		if #taps ~= 1 then fail ("Trelvane is not between the two taps") end
		plugin = p
	end
	i = i + 1
end
if plugin == nil or #taps ~= 2 then fail ("the chain is not tap, Trelvane, tap") end
if ARDOUR.LuaAPI.get_processor_param (taps[1], 0) < 0.5 then fail ("the first tap does not generate") end

-- Trelvane's controls by parameter id: plug-in parameters (VST3, named as
-- users read them, "Band 2 Frequency") and plug-in properties (LV2, named
-- "property-" and the URI, which ends in ":" and the id) alike.
local idWords = { Gain = "gain", Frequency = "freq", Q = "width", Angle = "angle",
                  Output = "level", Type = "type", Bypass = "bypass", Solo = "solo" }
local function idOfControl (name)
	local id = name:match ("^property%-.*:(%w+)$")
	if id then return id end
	local band, word = name:match ("^Band (%d) (%a+)$")
	if band and idWords[word] then return idWords[word] .. band end
	return name
end
local controls = {}
local automatable = plugin:to_automatable ()
for p in automatable:all_automatable_params ():iter () do
	local control = automatable:automation_control (p, false)
	if not control:isnil () then
		local name = control:name ()
		controls[idOfControl (name)] = control
	end
end

step ("values")
if mode == "create" then
	for id, value in settings:gmatch ("(%w+)=([%d%.eE%-]+)") do
		local control = controls[id]
		if control == nil then fail ("no control " .. id) end
		control:set_value (tonumber (value), PBD.GroupControlDisposition.NoGroup)
	end
	-- Automation: each change as a step in the control's automation list,
	-- played back when the transport rolls: the value set above from the
	-- start, the new value from the change's sample on. The list is discrete
	-- (it steps at its points): a linear one would ramp between them, and a
	-- point one sample before the change, to hold the value up to it, is
	-- dropped by the list (Ardour 7.3).
	for sample, id, value in changes:gmatch ("(%d+):(%w+)=([%d%.eE%-]+)") do
		local control = controls[id]
		if control == nil then fail ("no control " .. id) end
		local list = control:alist ()
		if list:isnil () then fail ("no automation list for " .. id) end
		list:set_interpolation (Evoral.InterpolationStyle.Discrete)
		list:add (Temporal.timepos_t (0), control:get_value (), false, false)
		list:add (Temporal.timepos_t (tonumber (sample)), tonumber (value), false, false)
		control:set_automation_state (ARDOUR.AutoState.Play)
		if list:events ():size () ~= 2 then fail ("the automation of " .. id .. " holds " .. list:events ():size () .. " points, not 2") end
	end
	-- Let a few cycles pass so that the plug-in holds the values, then save.
	ARDOUR.LuaAPI.usleep (300000)
	if Session:save_state ("", false, false, false, false, false) ~= 0 then fail ("saving failed") end
end

-- The values the session shows for the forty.
local ids = {}
for band = 1, 5 do
	for _, kind in ipairs ({ "gain", "freq", "width", "angle", "level", "type", "bypass", "solo" }) do
		ids[#ids + 1] = kind .. band
	end
end
local out = io.open (results .. "/values.txt", "w")
for _, id in ipairs (ids) do
	local control = controls[id]
	out:write (id .. " " .. (control and string.format ("%.17g", control:get_value ()) or "missing") .. "\n")
end
out:close ()

-- An LV2 host knows only the values it sent or was told, so the values the
-- plug-in itself holds are taken as the host saves them: as a user preset
-- (an LV2 state file under ~/.lv2, read by the test).
if format == "LV2" then
	local preset = plugin:to_insert ():plugin (0):save_preset ("trelvane-" .. mode)
	if not preset or not preset.valid then fail ("Ardour could not save a preset") end
end

step ("roll")
-- Roll from the start: the first tap plays the known signal into Trelvane,
-- both taps record by transport position.
Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
wait_until (function () return Session:transport_sample () == 0 and not Session:transport_rolling () end, 10, "the locate")
ARDOUR.LuaAPI.usleep (100000)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
wait_until (function () return Session:transport_sample () > frames + 4096 end, 20, "the recording")
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
wait_until (function () return not Session:transport_rolling () end, 10, "the stop")

local function write_recording (tap, file)
	local data = tap:to_insert ():plugin (0):to_luaproc ():shmem ():to_float (0):array ()
	local f = io.open (results .. "/" .. file, "wb")
	local chunk = {}
	for k = 1, 2 * frames do
		chunk[#chunk + 1] = string.pack ("<f", data[k])
		if #chunk == 4096 then
			f:write (table.concat (chunk))
			chunk = {}
		end
	end
	f:write (table.concat (chunk))
	f:close ()
end
write_recording (taps[1], "input.f32")
write_recording (taps[2], "output.f32")

close_session ()
print ("TRELVANE-DONE")
