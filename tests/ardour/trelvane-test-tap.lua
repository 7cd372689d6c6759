ardour {
	["type"]    = "dsp",
	name        = "Trelvane Test Tap",
	category    = "Utility",
	license     = "MIT",
	author      = "QUAV",
	description = [[Records what passes through it while the transport rolls, by
transport position, into its shared memory (left, then right). With "Generate"
on it first replaces the audio with a known stereo signal of the position
(silence while stopped), so that a tap before a plug-in and a tap after it
record its input and its output sample for sample.]]
}

-- Recorded length per channel: the session script reads the same number.
local frames = 72000

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

function dsp_params ()
	return { { ["type"] = "input", name = "Generate", min = 0, max = 1, default = 0, toggled = true } }
end

function dsp_init (rate)
	self:shmem ():allocate (2 * frames)
	self:shmem ():clear ()
end

-- Tones that differ between the channels and noise from a hash of the
-- position: the same position always gives the same samples.
local function signal (p, c)
	local t = p / 48000
	local tone = (c == 1) and (0.2 * math.sin (2 * math.pi * 55 * t) + 0.12 * math.sin (2 * math.pi * 1200 * t))
	                       or (0.2 * math.sin (2 * math.pi * 90 * t) + 0.12 * math.sin (2 * math.pi * 5100 * t + 1))
	local h = ((p * 2654435761 + c * 40503) % 4294967296) / 4294967296
	return tone + 0.25 * (h - 0.5)
end

function dsp_run (ins, outs, n_samples)
	local generate = CtrlPorts:array ()[1] > 0.5
	local rolling = Session:transport_rolling ()
	local pos = Session:transport_sample ()
	local mem = self:shmem ():to_float (0):array ()
	for c = 1, 2 do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
		local o = outs[c]:array ()
		for i = 1, n_samples do
			local p = pos + i - 1
			if generate then
				o[i] = rolling and signal (p, c) or 0
			end
			if rolling and p >= 0 and p < frames then
				mem[(c - 1) * frames + p + 1] = o[i]
			end
		end
	end
end
