// The built Trelvane.clap, loaded through its clap_entry and driven as a CLAP
// host drives it: descriptor, ports, parameters and their texts, presets,
// state, bypass, audio compared with the processor class run directly in this
// test, and (with an X display) the editor embedded in a host window.
#include "plugin/TrelvaneAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/clap.h>
#include <clap/factory/preset-discovery.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <iostream>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <functional>
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Deprecation warnings stay silenced from here to the matching end macro at the bottom of the
// file, which covers calls such as the processor's setParameter in runDirect.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
// The id asked of the factory when creating an instance; the descriptor test and the preset
// metadata are both checked against it.
constexpr const char* pluginId = "audio.quav.trelvane";
// Five bands of eight parameters each, in the order expectedParameters builds them; the host
// bypass parameter comes on top of these as a forty-first.
constexpr int numParameters = 40;
// The largest block passed to activate and to the directly run processor's prepareToPlay; the
// large-block audio case uses blocks of exactly this size.
constexpr uint32_t maxBlock = 4096;

//==============================================================================
// The module under test: the build's, or another named by
// TRELVANE_CLAP_UNDER_TEST (to run these tests on an older build).
const char* clapFile()
{
    // When the variable is set, its path replaces the build-time one for every test, since
    // clapModule opens whatever this returns.
    const char* other = std::getenv ("TRELVANE_CLAP_UNDER_TEST");
    return other != nullptr ? other : TRELVANE_CLAP_FILE;
}

// The module, opened once as a host opens it.
struct ClapModule
{
    // Each of these stays null if its step fails, and SetUp asserts them in order, so the first
    // step that failed is the one reported.
    void* handle = nullptr;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;

    ClapModule()
    {
        // RTLD_NOW resolves every symbol at open, so a module with an unresolved symbol fails
        // here, where dlerror can report it, rather than partway through a test; RTLD_LOCAL keeps
        // its symbols out of the global namespace.
        handle = dlopen (clapFile(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        entry = static_cast<const clap_plugin_entry*> (dlsym (handle, "clap_entry"));
        // The entry is given the module's path, as a host gives it; if init refuses, the entry is
        // dropped so no test reaches a factory of an uninitialised module.
        if (entry == nullptr || ! entry->init (clapFile()))
        {
            entry = nullptr;
            return;
        }
        // The factory is null when the module offers no plug-in factory, which SetUp reports as
        // its own failure.
        factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    }
};

// A function-local static, so the module is opened at first use and shared by every test after
// that; C++ makes this first construction happen exactly once.
ClapModule& clapModule()
{
    static ClapModule module;
    return module;
}

//==============================================================================
// Records what the plug-in asks of its host.
struct TestHost
{
    // The struct handed to the plug-in. Its host_data points back at this object, so a TestHost
    // must stay where it was constructed: a copy would carry a pointer to the original.
    clap_host host {};
    // The thread that constructs the host counts as the main thread; the thread-check extension
    // compares against it.
    std::thread::id mainThread = std::this_thread::get_id();
    // All calls come from one OS thread, so this flag, set by ClapInstance around process,
    // start/stop and flush, is what lets the thread check tell the audio thread from the main
    // thread.
    bool inAudioThread = false;

    // Counts of the plug-in's mark-dirty calls; tests reset it before an action and check it
    // afterwards.
    int dirtyMarks = 0;
    int flushRequests = 0;
    int callbackRequests = 0;
    // Every rescan request is OR-ed in, so a test can check that a particular flag was raised
    // since it last reset this.
    uint32_t rescanFlags = 0;
    // Ids of the timers the plug-in has registered and not yet unregistered; idle fires each of
    // them on every pass.
    std::vector<clap_id> timers;
    // Ids are handed out from 100 upward, one per registration, so no two registrations share an
    // id.
    clap_id nextTimer = 100;

    TestHost()
    {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "trelvane-clap-test";
        host.vendor = "QUAV";
        host.url = "";
        host.version = "1";
        host.get_extension = getExtension;
        // Restart and process requests are accepted and ignored: the tests drive processing
        // themselves.
        host.request_restart = [] (const clap_host*) {};
        host.request_process = [] (const clap_host*) {};
        // Only counted here; idle runs on_main_thread once when the count is above zero, however
        // many requests piled up.
        host.request_callback = [] (const clap_host* h) { self (h).callbackRequests++; };
    }

    // Every callback receives only the clap_host pointer; this recovers the TestHost through
    // host_data.
    static TestHost& self (const clap_host* h) { return *static_cast<TestHost*> (h->host_data); }

    // The extension structs are function-local statics, so the pointers returned stay valid for
    // the whole run; all TestHosts share them, and each callback finds its own host through
    // host_data.
    static const void* getExtension (const clap_host*, const char* id)
    {
        static const clap_host_state state { [] (const clap_host* h) { self (h).dirtyMarks++; } };
        // The members follow clap_host_params: rescan, clear, request_flush. Clears are ignored.
        static const clap_host_params params {
            [] (const clap_host* h, clap_param_rescan_flags flags) { self (h).rescanFlags |= flags; },
            [] (const clap_host*, clap_id, clap_param_clear_flags) {},
            [] (const clap_host* h) { self (h).flushRequests++; }
        };
        // The requested period is ignored: a registered timer fires on each pass of idle, roughly
        // every 10 ms, and never between calls to idle.
        static const clap_host_timer_support timers {
            [] (const clap_host* h, uint32_t, clap_id* id)
            {
                *id = self (h).nextTimer++;
                self (h).timers.push_back (*id);
                return true;
            },
            [] (const clap_host* h, clap_id id)
            {
                auto& t = self (h).timers;
                // Erase-remove drops every entry with the id, and an id never registered still
                // reports success.
                t.erase (std::remove (t.begin(), t.end(), id), t.end());
                return true;
            }
        };
        // Main thread means the constructing thread outside the audio-thread window; audio thread
        // is the flag alone.
        static const clap_host_thread_check threads {
            [] (const clap_host* h) { return std::this_thread::get_id() == self (h).mainThread && ! self (h).inAudioThread; },
            [] (const clap_host* h) { return self (h).inAudioThread; }
        };
        // Every resize, show and hide request is granted without doing anything, so the editor
        // test sees no host refusing.
        static const clap_host_gui gui {
            [] (const clap_host*) {},
            [] (const clap_host*, uint32_t, uint32_t) { return true; },
            [] (const clap_host*) { return true; },
            [] (const clap_host*) { return true; },
            [] (const clap_host*, bool) {}
        };
        // Latency changes are ignored; no test checks latency.
        static const clap_host_latency latency { [] (const clap_host*) {} };

        // Plain string comparison against each extension id; any other id, including later drafts,
        // gets null, as from a host without that extension.
        if (std::strcmp (id, CLAP_EXT_STATE) == 0) return &state;
        if (std::strcmp (id, CLAP_EXT_PARAMS) == 0) return &params;
        if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timers;
        if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0) return &threads;
        if (std::strcmp (id, CLAP_EXT_GUI) == 0) return &gui;
        if (std::strcmp (id, CLAP_EXT_LATENCY) == 0) return &latency;
        return nullptr;
    }
};

//==============================================================================
struct EventList
{
    // The events the plug-in reads for one block, in the order given; every one sits at time 0 as
    // built by ClapInstance::event.
    std::vector<clap_event_param_value> values;
    // The list's context is this object, so an EventList must be filled where it will be read: a
    // copy would still point at the original's values.
    clap_input_events input { this,
                              [] (const clap_input_events* l) { return (uint32_t) static_cast<const EventList*> (l->ctx)->values.size(); },
                              [] (const clap_input_events* l, uint32_t i)
                              { return &static_cast<const EventList*> (l->ctx)->values[i].header; } };
};

// Collects what the plug-in sends back during process or flush: parameter value events are kept,
// gesture begins and ends are counted together, and other events are dropped.
struct OutputEvents
{
    std::vector<clap_event_param_value> values;
    int gestures = 0;
    // Cleared in place: the list's context is this object.
    void clear()
    {
        values.clear();
        gestures = 0;
    }
    // Each push is accepted (returns true), so the plug-in never meets a full output queue; the
    // cast copies the event only after its type has been checked.
    clap_output_events output { this, [] (const clap_output_events* l, const clap_event_header* e)
                                {
                                    auto& self = *static_cast<OutputEvents*> (l->ctx);
                                    if (e->space_id == CLAP_CORE_EVENT_SPACE_ID && e->type == CLAP_EVENT_PARAM_VALUE)
                                        self.values.push_back (*reinterpret_cast<const clap_event_param_value*> (e));
                                    if (e->space_id == CLAP_CORE_EVENT_SPACE_ID
                                        && (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END))
                                        self.gestures++;
                                    return true;
                                } };
};

// One plug-in instance, created, initialised and activated as a host does.
struct ClapInstance
{
    // Declared first, so the host is constructed before the plug-in is created and destroyed only
    // after the destructor body has destroyed the plug-in.
    TestHost host;
    // Null when the module has no factory or creation or init fails; tests assert it before
    // anything else.
    const clap_plugin* plugin = nullptr;
    // Each extension pointer is null when the plug-in does not offer it; tests that need one
    // assert it first.
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    const clap_plugin_audio_ports* ports = nullptr;
    const clap_plugin_gui* gui = nullptr;
    const clap_plugin_preset_load* presetLoad = nullptr;
    const clap_plugin_timer_support* timerSupport = nullptr;
    // One entry per parameter, in the plug-in's index order, read once at construction; info()
    // relies on this order matching the plug-in's own table.
    std::vector<clap_param_info> infos;
    // True only when activate succeeded, so the destructor stops and deactivates only an instance
    // that was started.
    bool active = false;
    // Holds the output events of the most recent process or flush only; both clear it before
    // calling the plug-in.
    OutputEvents lastOutput;

    // Passing false for activate keeps the instance inactive, for queries a host makes before
    // activation, such as audio ports.
    explicit ClapInstance (double rate = 48000.0, bool activate = true)
    {
        auto& m = clapModule();
        if (m.factory == nullptr)
            return;
        // The plug-in keeps the host pointer, which is why the instance must not be copied or
        // moved after this.
        plugin = m.factory->create_plugin (m.factory, &host.host, pluginId);
        if (plugin == nullptr || ! plugin->init (plugin))
        {
            plugin = nullptr;
            return;
        }
        params = static_cast<const clap_plugin_params*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
        state = static_cast<const clap_plugin_state*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
        ports = static_cast<const clap_plugin_audio_ports*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS));
        gui = static_cast<const clap_plugin_gui*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
        presetLoad = static_cast<const clap_plugin_preset_load*> (plugin->get_extension (plugin, CLAP_EXT_PRESET_LOAD));
        timerSupport = static_cast<const clap_plugin_timer_support*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
        // A failed get_info still pushes a zero-filled entry, keeping indexes aligned with the
        // plug-in's.
        if (params != nullptr)
            for (uint32_t i = 0; i < params->count (plugin); ++i)
            {
                clap_param_info info {};
                params->get_info (plugin, i, &info);
                infos.push_back (info);
            }
        if (activate)
        {
            // The minimum frame count is 1 because the irregular audio case passes single-sample
            // blocks.
            active = plugin->activate (plugin, rate, 1, maxBlock);
            // start_processing is an audio-thread call in CLAP, so the flag is raised around it
            // for the plug-in's thread checks.
            host.inAudioThread = true;
            plugin->start_processing (plugin);
            host.inAudioThread = false;
        }
    }

    // Teardown runs in the reverse order of setup: stop_processing on the audio thread, deactivate
    // on the main thread, then destroy.
    ~ClapInstance()
    {
        if (plugin == nullptr)
            return;
        if (active)
        {
            host.inAudioThread = true;
            plugin->stop_processing (plugin);
            host.inAudioThread = false;
            plugin->deactivate (plugin);
        }
        plugin->destroy (plugin);
    }

    // The parameter with the given id in the plug-in's own table ("gain1").
    const clap_param_info* info (const std::string& tableId) const
    {
        // The table id is turned into an index by the plug-in's own ParameterStore, then looked up
        // in infos; an unknown id or an index past the list gives null.
        const int index = ParameterStore::indexOf (juce::String (tableId));
        return index >= 0 && index < (int) infos.size() ? &infos[(size_t) index] : nullptr;
    }

    // The first parameter carrying the bypass flag, or null; the forty table parameters are
    // checked elsewhere never to carry it.
    const clap_param_info* bypassInfo() const
    {
        for (const auto& i : infos)
            if ((i.flags & CLAP_PARAM_IS_BYPASS) != 0)
                return &i;
        return nullptr;
    }

    // A value event at time 0 of the next block, with the parameter's cookie so the plug-in may
    // use it.
    clap_event_param_value event (const clap_param_info& i, double value) const
    {
        clap_event_param_value e {};
        e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        e.param_id = i.id;
        e.cookie = i.cookie;
        // -1 in note id, port, channel and key means the change applies globally rather than to
        // one note.
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = value;
        return e;
    }

    // Processes n frames of the two channels in place from the caller's view: the input is first
    // copied to separate buffers, so the plug-in reads and writes distinct memory, as many hosts
    // give it.
    void process (float* left, float* right, int n, const std::vector<clap_event_param_value>& events = {})
    {
        std::vector<float> inL (left, left + n), inR (right, right + n);
        float* inputs[] = { inL.data(), inR.data() };
        float* outputs[] = { left, right };
        // 32-bit data only, no 64-bit pointers, two channels, no latency and no channels marked
        // constant.
        clap_audio_buffer in { inputs, nullptr, 2, 0, 0 };
        clap_audio_buffer out { outputs, nullptr, 2, 0, 0 };
        // The event list lives only for this call, which is all the plug-in may rely on.
        EventList list;
        list.values = events;
        lastOutput.clear();
        clap_process p {};
        // -1 tells the plug-in that no steady sample time is available.
        p.steady_time = -1;
        p.frames_count = (uint32_t) n;
        p.audio_inputs = &in;
        p.audio_outputs = &out;
        p.audio_inputs_count = 1;
        p.audio_outputs_count = 1;
        p.in_events = &list.input;
        p.out_events = &lastOutput.output;
        // The flag is raised only around the process call, so main-thread calls made from inside
        // other helpers are still judged main-thread.
        host.inAudioThread = true;
        plugin->process (plugin, &p);
        host.inAudioThread = false;
    }

    void flush()
    {
        EventList none;
        lastOutput.clear();
        // CLAP calls flush on the audio thread while the plug-in is active and on the main thread
        // otherwise, so the flag follows the active state.
        host.inAudioThread = active;
        params->flush (plugin, &none.input, &lastOutput.output);
        host.inAudioThread = false;
    }

    // v starts at -1 so that a refused call, already flagged by EXPECT_TRUE, also shows as an
    // impossible normalised value.
    double value (const clap_param_info& i) const
    {
        double v = -1.0;
        EXPECT_TRUE (params->get_value (plugin, i.id, &v));
        return v;
    }

    std::string text (const clap_param_info& i, double value) const
    {
        char buffer[256] = "<none>";
        if (! params->value_to_text (plugin, i.id, value, buffer, sizeof (buffer)))
            return "<refused>";
        return buffer;
    }

    // Gathers the plug-in's saved block through a stream that takes at most 100 bytes per write,
    // so a plug-in must loop on short writes; one that assumed a single write took everything
    // would lose bytes and fail the byte comparisons.
    std::vector<uint8_t> save() const
    {
        std::vector<uint8_t> bytes;
        clap_ostream s { &bytes, [] (const clap_ostream* o, const void* b, uint64_t size) -> int64_t
                         {
                             auto& v = *static_cast<std::vector<uint8_t>*> (o->ctx);
                             // A host that takes at most 100 bytes at a time.
                             size = std::min<uint64_t> (size, 100);
                             v.insert (v.end(), static_cast<const uint8_t*> (b), static_cast<const uint8_t*> (b) + size);
                             return (int64_t) size;
                         } };
        EXPECT_TRUE (state->save (plugin, &s));
        return bytes;
    }

    // Feeds a saved block back through a stream that returns at most 77 bytes per read, a
    // different chunk size from save; 200 bytes are read as 77, 77, 46, then 0.
    bool load (const std::vector<uint8_t>& bytes)
    {
        struct Reader
        {
            const std::vector<uint8_t>& bytes;
            size_t position = 0;
        } reader { bytes };
        clap_istream s { &reader, [] (const clap_istream* i, void* b, uint64_t size) -> int64_t
                         {
                             auto& r = *static_cast<Reader*> (i->ctx);
                             // When position reaches the end, n is 0, which is how the stream
                             // signals its end to the plug-in.
                             const auto n = std::min<uint64_t> ({ size, 77, r.bytes.size() - r.position });
                             std::memcpy (b, r.bytes.data() + r.position, n);
                             r.position += n;
                             return (int64_t) n;
                         } };
        // Returns the plug-in's own verdict, which the bad-state tests expect to be false.
        return state->load (plugin, &s);
    }

    // Runs what the plug-in's message loop has queued (host timers and main
    // thread callbacks), as a host's idle loop does.
    void idle (int milliseconds)
    {
        // A do-while, so even idle(0) runs one pass of timers and callbacks.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        do
        {
            // The timer list is copied before iterating because a timer callback may register or
            // unregister timers, which would change the vector under the loop.
            for (auto id : std::vector<clap_id> (host.timers))
                if (timerSupport != nullptr)
                    timerSupport->on_timer (plugin, id);
            if (host.callbackRequests > 0)
            {
                // The count is cleared before the call, so a request made from inside
                // on_main_thread is served on the next pass rather than lost.
                host.callbackRequests = 0;
                plugin->on_main_thread (plugin);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        } while (std::chrono::steady_clock::now() < end);
    }
};

//==============================================================================
struct ExpectedParameter
{
    std::string id;
    double storedDefault;
};

// Eight parameters per band, in the fixed slot order gain, freq, width, angle, level, type,
// bypass, solo; parameter index is band times eight plus slot, e.g. 13 is band 2's type.
std::vector<ExpectedParameter> expectedParameters()
{
    const double freqDefaults[] = { 0.1, 0.3, 0.5, 0.7, 0.9 };
    // These hold float values; the test casts each default through float once more, which leaves
    // them unchanged, and 0.5 is exact in float either way.
    const double angleDefaults[] = { (double) 0.1f, (double) 0.3f, 0.5, (double) 0.7f, (double) 0.9f };

    std::vector<ExpectedParameter> list;
    for (int band = 0; band < 5; ++band)
    {
        const auto n = std::to_string (band + 1);
        list.push_back ({ "gain" + n, 0.5 });
        list.push_back ({ "freq" + n, freqDefaults[band] });
        list.push_back ({ "width" + n, 0.5 });
        list.push_back ({ "angle" + n, angleDefaults[band] });
        list.push_back ({ "level" + n, 0.5 });
        // One seventh is the normalised value that reads as "Peak" in the text cases below.
        list.push_back ({ "type" + n, 1.0 / 7.0 });
        list.push_back ({ "bypass" + n, 0.0 });
        list.push_back ({ "solo" + n, 0.0 });
    }
    return list;
}

// A parameter by its table id and a normalised value, applied at the start of a block in both the
// hosted and the direct run.
struct Step
{
    std::string id;
    float value = 0.0f;
};

// Settings that touch every band: types and frequencies changed, band 4 bypassed, so a mismatch in
// any band's handling would show in the comparisons.
const std::vector<Step> variedSettings {
    { "type1", 1.0f / 8.0f }, { "gain1", 0.8f }, { "freq1", 0.35f }, { "angle1", 0.2f },
    { "type2", 1.0f / 2.0f }, { "freq2", 0.25f }, { "width2", 0.6f }, { "angle2", 0.5f },
    { "type3", 1.0f / 5.0f }, { "freq3", 0.55f }, { "width3", 0.9f }, { "level3", 0.7f },
    { "gain4", 1.0f }, { "level4", 1.0f }, { "bypass4", 1.0f },
    { "type5", 1.0f / 9.0f }, { "gain5", 0.2f }, { "angle5", 0.95f }, { "level5", 0.4f },
};

// A deterministic stereo test signal: a low tone (50 Hz left, 80 Hz right), a 1 kHz tone offset by
// the channel number in radians, a 9 kHz tone and noise of at most plus or minus 0.1, so the peak
// stays below 0.55.
juce::AudioBuffer<float> makeSignal (int length, double rate)
{
    juce::AudioBuffer<float> signal (2, length);
    // A fixed seed, so every call yields the same samples and the hosted and direct runs process
    // identical input.
    juce::Random random (20240611);
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* d = signal.getWritePointer (ch);
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const double tones = 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * (ch == 0 ? 50.0 : 80.0) * t)
                               + 0.15 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t + ch)
                               + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 9000.0 * t);
            d[i] = (float) (tones + 0.2 * (random.nextDouble() - 0.5));
        }
    }
    return signal;
}

// The steps, each in a short silent block of its own, then the signal in the
// given block pattern; `changes` are written just before the signal's block
// of that number.
struct AudioCase
{
    const char* name;
    double rate;
    // Block sizes are used in a cycle; the last block is cut short to fit the signal.
    std::vector<int> blockSizes;
    std::vector<Step> steps;
    // Keyed by the index of the signal block, counted from 0 after the silent step blocks.
    std::map<int, std::vector<Step>> changes;
};

// Lets googletest print a case by its name instead of dumping its bytes.
void PrintTo (const AudioCase& c, std::ostream* os) { *os << c.name; }

// Shared by the hosted and the direct run so both see the same blocks and the same changes at the
// same places; apply is not used.
template <typename Apply, typename Process>
juce::AudioBuffer<float> run (const AudioCase& c, const juce::AudioBuffer<float>& signal, Apply&& apply, Process&& process)
{
    // Each step gets its own 16-sample silent block so the plug-in's state advances identically in
    // both runs; these outputs are discarded.
    juce::AudioBuffer<float> silence (2, 16);
    for (const auto& step : c.steps)
    {
        silence.clear();
        process (silence.getWritePointer (0), silence.getWritePointer (1), 16, std::vector<Step> { step });
    }

    juce::AudioBuffer<float> out (signal);
    size_t block = 0;
    for (int pos = 0; pos < out.getNumSamples(); ++block)
    {
        // Cycling the pattern: at 44.1 kHz the signal has 11025 samples, the pattern sums to 1386,
        // seven rounds reach 9702, and the next round ends with a 129-sample block cut to 66.
        const int n = std::min (c.blockSizes[block % c.blockSizes.size()], out.getNumSamples() - pos);
        const auto change = c.changes.find ((int) block);
        process (out.getWritePointer (0, pos), out.getWritePointer (1, pos), n,
                 change == c.changes.end() ? std::vector<Step>() : change->second);
        pos += n;
    }
    juce::ignoreUnused (apply);
    return out;
}

// Each step becomes a value event at time 0 of its block, the normalised value passed straight
// through as the parameter's range is 0 to 1.
juce::AudioBuffer<float> runHosted (ClapInstance& instance, const AudioCase& c, const juce::AudioBuffer<float>& signal)
{
    return run (c, signal, 0, [&] (float* l, float* r, int n, const std::vector<Step>& steps)
                {
                    std::vector<clap_event_param_value> events;
                    for (const auto& s : steps)
                        events.push_back (instance.event (*instance.info (s.id), s.value));
                    instance.process (l, r, n, events);
                });
}

// Steps are set on the processor before processBlock, which matches events placed at time 0 of the
// hosted block.
juce::AudioBuffer<float> runDirect (TrelvaneAudioProcessor& processor, const AudioCase& c, const juce::AudioBuffer<float>& signal)
{
    juce::MidiBuffer midi;
    return run (c, signal, 0, [&] (float* l, float* r, int n, const std::vector<Step>& steps)
                {
                    for (const auto& s : steps)
                        processor.setParameter (processor.findParameterIndex (s.id), s.value);
                    float* channels[] = { l, r };
                    // The buffer refers to the caller's two pointers instead of allocating, so the
                    // processor writes straight into the output.
                    juce::AudioBuffer<float> view (channels, 2, n);
                    processor.processBlock (view, midi);
                });
}

// Exact sample comparison over both channels; both buffers must have the same length, as a's
// length is used for both.
int countDifferences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int differences = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            differences += a.getSample (ch, i) != b.getSample (ch, i) ? 1 : 0;
    return differences;
}

std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    return { static_cast<const uint8_t*> (block.getData()), static_cast<const uint8_t*> (block.getData()) + block.getSize() };
}

// The processor's own saved block, to be compared byte for byte with what the CLAP state extension
// saves.
std::vector<uint8_t> directState (TrelvaneAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return bytesOf (block);
}

//==============================================================================
class HostedClap : public ::testing::Test
{
protected:
    // Every test needs the module, its entry and its factory; the first missing one stops the test
    // with its reason.
    void SetUp() override
    {
        ASSERT_NE (clapModule().handle, nullptr) << dlerror();
        ASSERT_NE (clapModule().entry, nullptr) << "no clap_entry in " << clapFile();
        ASSERT_NE (clapModule().factory, nullptr);
    }
};

TEST_F (HostedClap, TheFactoryDescribesOneStereoEqualiserEffect)
{
    const auto* f = clapModule().factory;
    // Exactly one plug-in in the factory, whose descriptor must match the expected identity
    // strings and features.
    ASSERT_EQ (f->get_plugin_count (f), 1u);
    const auto* d = f->get_plugin_descriptor (f, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (d->clap_version));
    EXPECT_STREQ (d->id, pluginId);
    EXPECT_STREQ (d->name, "Trelvane");
    EXPECT_STREQ (d->vendor, "QUAV");
    EXPECT_STREQ (d->url, "https://quav.audio");
    EXPECT_STREQ (d->version, "1.0.8");

    std::vector<std::string> features;
    for (const char* const* p = d->features; p != nullptr && *p != nullptr; ++p)
        features.push_back (*p);
    EXPECT_EQ (features, (std::vector<std::string> { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_EQUALIZER, CLAP_PLUGIN_FEATURE_STEREO }));

    TestHost host;
    // An id the module does not know must not create anything.
    EXPECT_EQ (f->create_plugin (f, &host.host, "audio.quav.other"), nullptr);
}

TEST_F (HostedClap, OneStereoInputAndOneStereoOutputAndNoNotePorts)
{
    // Left inactive: audio ports are queried here as a host queries them before activation.
    ClapInstance instance (48000.0, false);
    ASSERT_NE (instance.plugin, nullptr);
    ASSERT_NE (instance.ports, nullptr);
    for (const bool isInput : { true, false })
    {
        ASSERT_EQ (instance.ports->count (instance.plugin, isInput), 1u);
        clap_audio_port_info info {};
        ASSERT_TRUE (instance.ports->get (instance.plugin, 0, isInput, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_NE (info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
        // An in-place pair means the host may pass one buffer as both input and output of this
        // port.
        EXPECT_NE (info.in_place_pair, CLAP_INVALID_ID);
    }
    // Note ports are optional; if offered, they must report none in either direction.
    const auto* notes = static_cast<const clap_plugin_note_ports*> (instance.plugin->get_extension (instance.plugin, CLAP_EXT_NOTE_PORTS));
    if (notes != nullptr)
        for (const bool isInput : { true, false })
            EXPECT_EQ (notes->count (instance.plugin, isInput), 0u);
}

// Ids, ranges and defaults are those of the VST3 (the id is the hash of the
// parameter's index as text, as the framework derives it), so automation moves
// between the formats; names are readable; switches are stepped.
TEST_F (HostedClap, FortyParametersWithTheVst3IdsRangesAndDefaultsAndReadableNames)
{
    ClapInstance instance;
    ASSERT_NE (instance.plugin, nullptr);
    ASSERT_GE (instance.infos.size(), (size_t) numParameters);

    const auto expected = expectedParameters();
    const char* const names[] = { "Gain", "Frequency", "Q", "Angle", "Output", "Type", "Bypass", "Solo" };
    for (int i = 0; i < numParameters; ++i)
    {
        SCOPED_TRACE (expected[(size_t) i].id);
        const auto& info = instance.infos[(size_t) i];
        // The expected id is the hash of the index's decimal text, e.g. parameter 0 has the hash
        // of "0".
        EXPECT_EQ (info.id, (clap_id) juce::String (i).hashCode());
        EXPECT_EQ (info.min_value, 0.0);
        EXPECT_EQ (info.max_value, 1.0);
        // Stored defaults are floats, so the expected value goes through float before comparing
        // exactly.
        EXPECT_EQ (info.default_value, (double) (float) expected[(size_t) i].storedDefault);
        EXPECT_EQ (instance.value (info), info.default_value);
        // Index 13 gives "Band 2" and names[5], so the name must be "Band 2 Type" and the module
        // "Band 2".
        const auto band = "Band " + std::to_string (i / 8 + 1);
        EXPECT_EQ (std::string (info.name), band + " " + names[i % 8]);
        EXPECT_EQ (std::string (info.module), band);
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        // Bypass and solo switch: 0 and 1 are their only values. Type stays
        // continuous: a stepped CLAP parameter holds whole numbers between
        // its ends, and type's values are fractions within 0 to 1.
        const bool isSwitch = i % 8 == 6 || i % 8 == 7;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, isSwitch);
        // None of the forty carry the bypass flag; the host bypass is a separate parameter.
        EXPECT_EQ (info.flags & CLAP_PARAM_IS_BYPASS, 0u);
    }
}

struct TextCase
{
    const char* id;
    double value;
    const char* text;
};

// What a user reads in a host for these values.
const TextCase textCases[] = {
    { "gain1", 0.75, "10.0 dB" }, { "gain1", 0.5, "0.0 dB" }, { "gain2", 0.0, "-20.0 dB" }, { "gain3", 0.2, "-12.0 dB" },
    { "freq1", 0.0, "16 Hz" }, { "freq3", 0.5, "593 Hz" }, { "freq4", 0.7, "2.52 kHz" }, { "freq5", 1.0, "22.0 kHz" },
    { "width1", 0.0, "Q 0.10" }, { "width2", 0.5, "Q 0.50" }, { "width4", 1.0, "Q 6.50" },
    { "angle1", 0.0, "-45.0 deg" }, { "angle1", (double) 0.1f, "-36.0 deg" }, { "angle3", 0.5, "0.0 deg" }, { "angle5", 1.0, "45.0 deg" },
    { "level1", 0.25, "-10.0 dB" }, { "level2", 1.0, "20.0 dB" },
    { "type1", 1.0, "Low-pass" }, { "type1", 1.0 / 7.0, "Peak" }, { "type2", 1.0 / 9.0, "High shelf" },
    { "type3", 1.0 / 6.0, "All-pass" }, { "type4", 0.0, "Off" },
    { "bypass1", 0.0, "Off" }, { "bypass1", 1.0, "On" }, { "bypass2", 0.3, "On" },
    { "solo1", 1.0, "On" }, { "solo1", 0.5, "Off" },
};

TEST_F (HostedClap, ValueTextsDescribeTheValueAskedAbout)
{
    ClapInstance instance;
    ASSERT_NE (instance.plugin, nullptr);
    for (const auto& c : textCases)
    {
        SCOPED_TRACE (std::string (c.id) + " at " + std::to_string (c.value));
        // Asserted first, because the next line dereferences the looked-up parameter.
        ASSERT_NE (instance.info (c.id), nullptr);
        EXPECT_EQ (instance.text (*instance.info (c.id), c.value), c.text);
    }
}

struct ReadCase
{
    const char* id;
    const char* text;
    // Gain readings follow (dB + 20) / 40: "0.5" is read as 0.5 dB, giving 0.5125; "+3" gives
    // 0.575 and "-6dB" gives 0.35.
    double value; // < 0: the text is refused
};

// Frequency maps logarithmically from 16 Hz to 22 kHz, as the expressions for "1.2k" and "500hz"
// show; angle spans -45 to 45 degrees, so "-22.5" reads as 0.25.
const ReadCase readCases[] = {
    { "gain1", "0.5", 0.5125 }, { "gain1", "10 dB", 0.75 }, { "gain1", "-20.00 dB", 0.0 }, { "gain1", "99 dB", 1.0 },
    { "freq1", "16 Hz", 0.0 }, { "freq1", "22.0 kHz", 1.0 }, { "freq1", "0", 0.0 },
    { "freq1", "1.2k", std::log (1200.0 / 16.0) / std::log (22000.0 / 16.0) },
    { "freq1", "500hz", std::log (500.0 / 16.0) / std::log (22000.0 / 16.0) },
    { "width1", "Q: 0.500", 0.5 }, { "width1", "Q 0.50", 0.5 }, { "width1", "0.1", 0.0 },
    { "gain1", "+3", 0.575 }, { "gain1", "-6dB", 0.35 }, { "angle2", "45deg", 1.0 },
    { "type1", "All-pass", (double) (float) (1.0 / 6.0) }, { "type1", "low shelf", (double) (float) (1.0 / 8.0) },
    { "angle2", "45 deg", 1.0 }, { "angle2", "-22.5", 0.25 },
    { "level3", "-10 dB", 0.25 },
    { "type1", "LP", 1.0 }, { "type1", "highshelf", (double) (float) (1.0 / 9.0) }, { "type1", "Off", 0.0 },
    { "bypass1", "On", 1.0 }, { "bypass1", "off", 0.0 }, { "solo1", "1", 1.0 },
    { "gain1", "", -1 }, { "gain1", "loud", -1 }, { "gain1", "nan", -1 }, { "gain1", "0.5 Hz", -1 },
    { "type1", "Bell", -1 }, { "bypass1", "maybe", -1 },
};

TEST_F (HostedClap, TextsAreReadBackAndNonsenseIsRefused)
{
    ClapInstance instance;
    ASSERT_NE (instance.plugin, nullptr);
    for (const auto& c : readCases)
    {
        SCOPED_TRACE (std::string (c.id) + " from \"" + c.text + "\"");
        double value = -7.0;
        // The text is read through the parameter's CLAP id, looked up by table id.
        const bool read = instance.params->text_to_value (instance.plugin, instance.info (c.id)->id, c.text, &value);
        if (c.value < 0)
            EXPECT_FALSE (read);
        else
        {
            EXPECT_TRUE (read);
            // Compared within 1e-6 rather than exactly, as the expected values are computed in
            // double.
            EXPECT_NEAR (value, c.value, 1e-6);
        }
    }

    // Every parameter, every text it writes: read back, it names a value that
    // gives the same text.
    for (int i = 0; i < numParameters; ++i)
        for (const double v : { 0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0 })
        {
            // The read-back value need not equal v, because texts are rounded; it must only
            // produce the same text again.
            const auto& info = instance.infos[(size_t) i];
            const auto text = instance.text (info, v);
            double back = -1.0;
            SCOPED_TRACE (std::string (info.name) + ": " + text);
            ASSERT_TRUE (instance.params->text_to_value (instance.plugin, info.id, text.c_str(), &back));
            EXPECT_EQ (instance.text (info, back), text);
        }
}

//==============================================================================
class HostedClapAudio : public HostedClap, public ::testing::WithParamInterface<AudioCase>
{
};

std::vector<AudioCase> audioCases()
{
    // The varied settings plus band 3 soloed, so solo is tested with the other bands active.
    auto soloed = variedSettings;
    soloed.push_back ({ "solo3", 1.0f });
    // Four cases across 44.1, 48 and 96 kHz: defaults, irregular blocks including one-sample ones,
    // large blocks, and a change every ten 64-sample blocks that also toggles band 2's bypass.
    return {
        { "defaults48k", 48000.0, { 512 }, {}, {} },
        { "variedSettingsIrregularBlocks", 44100.0, { 480, 1, 37, 256, 480, 3, 129 }, variedSettings,
          { { 5, { { "gain1", 0.2f }, { "freq2", 0.9f } } }, { 9, { { "type4", 1.0f } } } } },
        { "soloedBandLargeBlocks", 96000.0, { 4096, 64 }, soloed, { { 3, { { "solo3", 0.0f } } } } },
        { "aChangeEveryFewSmallBlocks", 48000.0, { 64 }, {},
          { { 10, { { "type2", 1.0f / 8.0f }, { "gain2", 0.9f } } }, { 20, { { "freq2", 0.8f } } },
            { 30, { { "angle2", 0.0f } } }, { 40, { { "bypass2", 1.0f } } }, { 50, { { "bypass2", 0.0f } } } } },
    };
}

TEST_P (HostedClapAudio, HostedOutputEqualsTheProcessorRunDirectlyBitForBit)
{
    const auto& c = GetParam();
    // A quarter second: 12000 samples at 48 kHz, 24000 at 96 kHz.
    const auto signal = makeSignal ((int) (c.rate * 0.25), c.rate);

    ClapInstance hosted (c.rate);
    ASSERT_NE (hosted.plugin, nullptr);
    const auto hostedOut = runHosted (hosted, c, signal);

    TrelvaneAudioProcessor direct;
    // Prepared with the same maximum block size the hosted instance was activated with.
    direct.prepareToPlay (c.rate, (int) maxBlock);
    const auto directOut = runDirect (direct, c, signal);

    EXPECT_EQ (countDifferences (hostedOut, directOut), 0);
    // After the same history, the CLAP state must be byte for byte the processor's own saved
    // block.
    EXPECT_EQ (hosted.save(), directState (direct));

    // The largest change any sample underwent; without it, both runs passing the signal through
    // untouched would also satisfy the equality above.
    double changed = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            changed = std::max (changed, (double) std::abs (hostedOut.getSample (ch, i) - signal.getSample (ch, i)));
    EXPECT_GT (changed, 1e-3) << "the bands and the samplers should change the signal";
}

// Each instantiated test is named after its case.
INSTANTIATE_TEST_SUITE_P (Cases, HostedClapAudio, ::testing::ValuesIn (audioCases()),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (HostedClap, StateSavedRestoresIntoANewInstanceWithTheSameBytes)
{
    const AudioCase settings { "state", 48000.0, { 256 }, variedSettings, {} };
    const auto signal = makeSignal (2048, 48000.0);

    ClapInstance source;
    ASSERT_NE (source.plugin, nullptr);
    // Only the settings matter here; the processed audio is discarded.
    runHosted (source, settings, signal);
    const auto saved = source.save();

    TrelvaneAudioProcessor direct;
    direct.prepareToPlay (48000.0, (int) maxBlock);
    runDirect (direct, settings, signal);
    // The same history on the processor must give the same bytes, so states move between the
    // formats.
    EXPECT_EQ (saved, directState (direct)) << "the block the VST3 and LV2 save for the same settings";

    ClapInstance target;
    ASSERT_NE (target.plugin, nullptr);
    // Loading must succeed and saving again must give back the very same bytes.
    ASSERT_TRUE (target.load (saved));
    EXPECT_EQ (target.save(), saved);
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (target.value (target.infos[(size_t) i]), source.value (source.infos[(size_t) i])) << source.infos[(size_t) i].name;

    // And it plays as the source does.
    // And it plays as the processor given the same block.
    TrelvaneAudioProcessor restored;
    restored.prepareToPlay (48000.0, (int) maxBlock);
    // A fresh processor given the saved block must play exactly like the instance that loaded it.
    restored.setStateInformation (saved.data(), (int) saved.size());
    const AudioCase none { "none", 48000.0, { 256 }, {}, {} };
    EXPECT_EQ (countDifferences (runHosted (target, none, signal), runDirect (restored, none, signal)), 0);
}

// A way of damaging a good saved block into one the plug-in must refuse.
struct BadState
{
    const char* name;
    std::function<std::vector<uint8_t> (const std::vector<uint8_t>&)> damage;
};

void PrintTo (const BadState& c, std::ostream* os) { *os << c.name; }

class HostedClapBadState : public HostedClap, public ::testing::WithParamInterface<BadState>
{
};

TEST_P (HostedClapBadState, IsRefusedAndChangesNothing)
{
    const auto signal = makeSignal (2048, 48000.0);
    ClapInstance source;
    ASSERT_NE (source.plugin, nullptr);
    // A source with settings different from the target's, so a partly applied load would show in
    // the target's state.
    runHosted (source, { "source", 48000.0, { 256 }, { { "gain2", 0.9f }, { "type2", 1.0f / 7.0f } }, {} }, signal);
    const auto good = source.save();

    ClapInstance target;
    ASSERT_NE (target.plugin, nullptr);
    const AudioCase varied { "target", 48000.0, { 256 }, variedSettings, {} };
    // The target holds the varied settings before the damaged load, giving something that could be
    // overwritten.
    runHosted (target, varied, signal);
    const auto before = target.save();
    target.host.dirtyMarks = 0;
    target.host.rescanFlags = 0;

    // A refused load must report false and leave the saved bytes as they were before.
    EXPECT_FALSE (target.load (GetParam().damage (good))) << "a state that was not loaded reported as loaded";
    EXPECT_EQ (target.save(), before) << "the settings changed";

    // It plays what it played: the processor with the same history.
    const AudioCase none { "none", 48000.0, { 256 }, {}, {} };
    const auto hostedOut = runHosted (target, none, signal);
    TrelvaneAudioProcessor direct;
    direct.prepareToPlay (48000.0, (int) maxBlock);
    // The direct processor replays the target's history without the refused load, so equal output
    // means the refusal left no trace in the sound.
    runDirect (direct, varied, signal);
    EXPECT_EQ (countDifferences (hostedOut, runDirect (direct, none, signal)), 0);

    // The good state itself is taken: a refusal, not a plug-in that takes nothing.
    EXPECT_TRUE (target.load (good));
    EXPECT_EQ (target.save(), good);
}

// Damages: nothing, only the first eight bytes, the first half, all but the last eight bytes, and
// random bytes of the right length.
INSTANTIATE_TEST_SUITE_P (Cases, HostedClapBadState,
                          ::testing::Values (
                              BadState { "empty", [] (const auto&) { return std::vector<uint8_t>(); } },
                              BadState { "eightBytes", [] (const auto& g) { return std::vector<uint8_t> (g.begin(), g.begin() + 8); } },
                              BadState { "cutInHalf", [] (const auto& g) { return std::vector<uint8_t> (g.begin(), g.begin() + (long) g.size() / 2); } },
                              BadState { "lastEightBytesCut", [] (const auto& g) { return std::vector<uint8_t> (g.begin(), g.end() - 8); } },
                              BadState { "randomBytes", [] (const auto& g)
                                         {
                                             // A fixed seed, so the random block is the same on
                                             // every run.
                                             juce::Random r (7);
                                             std::vector<uint8_t> b (g.size());
                                             for (auto& x : b)
                                                 x = (uint8_t) r.nextInt (256);
                                             return b;
                                         } }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// The ten programs, reached as the plug-in's own presets: listed by the preset
// discovery factory, loaded through the preset-load extension.
TEST_F (HostedClap, TheTenProgramsAreListedAndLoadedAsPresets)
{
    // Preset discovery comes from the module's entry, as a host's indexer reaches it, not from an
    // instance.
    const auto* discovery = static_cast<const clap_preset_discovery_factory*> (
        clapModule().entry->get_factory (CLAP_PRESET_DISCOVERY_FACTORY_ID));
    ASSERT_NE (discovery, nullptr) << "no preset discovery factory";
    ASSERT_EQ (discovery->count (discovery), 1u);

    // Records each location the provider declares, so the test can check their kinds and paths.
    struct Indexer
    {
        std::vector<uint32_t> kinds;
        std::vector<std::string> locations;
        clap_preset_discovery_indexer indexer {};
    } indexer;
    indexer.indexer.clap_version = CLAP_VERSION;
    indexer.indexer.name = "test";
    indexer.indexer.indexer_data = &indexer;
    indexer.indexer.declare_filetype = [] (const clap_preset_discovery_indexer*, const clap_preset_discovery_filetype*) { return true; };
    indexer.indexer.declare_location = [] (const clap_preset_discovery_indexer* i, const clap_preset_discovery_location* l)
    {
        auto& self = *static_cast<Indexer*> (i->indexer_data);
        self.kinds.push_back (l->kind);
        // A location of the plug-in kind carries a null path; constructing a std::string from null
        // is undefined, so it is recorded as "<null>".
        self.locations.push_back (l->location == nullptr ? "<null>" : l->location);
        return true;
    };
    indexer.indexer.declare_soundpack = [] (const clap_preset_discovery_indexer*, const clap_preset_discovery_soundpack*) { return true; };
    indexer.indexer.get_extension = [] (const clap_preset_discovery_indexer*, const char*) -> const void* { return nullptr; };

    const auto* descriptor = discovery->get_descriptor (discovery, 0);
    ASSERT_NE (descriptor, nullptr);
    // The provider declares its locations from init, through the indexer given here.
    const auto* provider = discovery->create (discovery, &indexer.indexer, descriptor->id);
    ASSERT_NE (provider, nullptr);
    ASSERT_TRUE (provider->init (provider));
    // Exactly one location, of the plug-in kind: the programs live inside the plug-in, not in
    // files.
    ASSERT_EQ (indexer.kinds, std::vector<uint32_t> { CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN });
    EXPECT_EQ (indexer.locations, std::vector<std::string> { "<null>" });

    struct Receiver
    {
        std::vector<std::pair<std::string, std::string>> presets; // name, load key
        std::vector<std::string> pluginIds;
        clap_preset_discovery_metadata_receiver receiver {};
    } receiver;
    receiver.receiver.receiver_data = &receiver;
    receiver.receiver.on_error = [] (const clap_preset_discovery_metadata_receiver*, int32_t, const char*) {};
    // Each preset begins with its name and its load key, which preset-load later receives.
    receiver.receiver.begin_preset = [] (const clap_preset_discovery_metadata_receiver* r, const char* name, const char* key)
    {
        static_cast<Receiver*> (r->receiver_data)->presets.emplace_back (name, key);
        return true;
    };
    // Recorded as "abi:id", so the check below can compare plain strings.
    receiver.receiver.add_plugin_id = [] (const clap_preset_discovery_metadata_receiver* r, const clap_universal_plugin_id* id)
    { static_cast<Receiver*> (r->receiver_data)->pluginIds.push_back (std::string (id->abi) + ":" + id->id); };
    receiver.receiver.set_soundpack_id = [] (const clap_preset_discovery_metadata_receiver*, const char*) {};
    receiver.receiver.set_flags = [] (const clap_preset_discovery_metadata_receiver*, uint32_t) {};
    receiver.receiver.add_creator = [] (const clap_preset_discovery_metadata_receiver*, const char*) {};
    receiver.receiver.set_description = [] (const clap_preset_discovery_metadata_receiver*, const char*) {};
    receiver.receiver.set_timestamps = [] (const clap_preset_discovery_metadata_receiver*, clap_timestamp, clap_timestamp) {};
    receiver.receiver.add_feature = [] (const clap_preset_discovery_metadata_receiver*, const char*) {};
    receiver.receiver.add_extra_info = [] (const clap_preset_discovery_metadata_receiver*, const char*, const char*) {};
    // Metadata is requested for the plug-in location, whose path is null.
    ASSERT_TRUE (provider->get_metadata (provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &receiver.receiver));
    provider->destroy (provider);

    TrelvaneAudioProcessor direct;
    ASSERT_EQ (receiver.presets.size(), 10u);
    for (int p = 0; p < 10; ++p)
    {
        EXPECT_EQ (receiver.presets[(size_t) p].first, direct.getProgramName (p).toStdString());
        // Load keys are the program's zero-based index as decimal text, "0" to "9".
        EXPECT_EQ (receiver.presets[(size_t) p].second, std::to_string (p));
    }
    // All ten presets name this plug-in under the "clap" abi.
    EXPECT_EQ (receiver.pluginIds, std::vector<std::string> (10, std::string ("clap:") + pluginId));

    // Loading: program 1 gets an edit, program 2 is loaded (it still holds
    // the defaults), then program 1 again, which kept its edit.
    ClapInstance instance;
    ASSERT_NE (instance.plugin, nullptr);
    ASSERT_NE (instance.presetLoad, nullptr) << "no preset-load extension";
    direct.prepareToPlay (48000.0, (int) maxBlock);
    const auto signal = makeSignal (1024, 48000.0);
    // The edit lands on the first program, key "0", which is the current one after creation.
    const AudioCase edit { "edit", 48000.0, { 256 }, { { "gain1", 0.9f } }, {} };
    runHosted (instance, edit, signal);
    runDirect (direct, edit, signal);

    // Cleared so the check below sees only what this preset load raised.
    instance.host.rescanFlags = 0;
    ASSERT_TRUE (instance.presetLoad->from_location (instance.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "1"));
    direct.setCurrentProgram (1);
    EXPECT_NE (instance.host.rescanFlags & CLAP_PARAM_RESCAN_VALUES, 0u) << "the host is not told that the values changed";
    // The second program was never edited, so gain1 is back at its default.
    EXPECT_EQ (instance.value (*instance.info ("gain1")), 0.5);
    EXPECT_EQ (instance.save(), directState (direct));

    ASSERT_TRUE (instance.presetLoad->from_location (instance.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "0"));
    direct.setCurrentProgram (0);
    // The first program kept its edit; stored as float, it reads back as 0.9f rather than 0.9.
    EXPECT_EQ (instance.value (*instance.info ("gain1")), (double) 0.9f);
    EXPECT_EQ (instance.save(), directState (direct));
    const AudioCase none { "none", 48000.0, { 256 }, {}, {} };
    EXPECT_EQ (countDifferences (runHosted (instance, none, signal), runDirect (direct, none, signal)), 0);

    // Keys outside "0" to "9": one past the last, a negative one, a word and an empty text; each
    // must be refused.
    for (const char* badKey : { "10", "-1", "x", "" })
        EXPECT_FALSE (instance.presetLoad->from_location (instance.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, badKey)) << badKey;
    // A file location is refused, since the presets exist only inside the plug-in.
    EXPECT_FALSE (instance.presetLoad->from_location (instance.plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp/x", "0"));
    // The refusals must leave the state equal to the processor that stayed on the first program.
    EXPECT_EQ (instance.save(), directState (direct)) << "a refused preset changed something";
}

//==============================================================================
// The host's bypass: stepped, off by default; on, the input passes unchanged
// once the fade is over.
TEST_F (HostedClap, TheHostBypassPassesTheInputThroughAndIsNotPartOfTheSavedBlock)
{
    ClapInstance instance;
    ASSERT_NE (instance.plugin, nullptr);
    const auto* bypass = instance.bypassInfo();
    ASSERT_NE (bypass, nullptr) << "no parameter marked CLAP_PARAM_IS_BYPASS";
    EXPECT_EQ (instance.infos.size(), (size_t) numParameters + 1);
    // The bypass is appended last, so the forty table parameters keep their indexes and therefore
    // their ids.
    EXPECT_EQ (bypass, &instance.infos.back()) << "the forty keep their places";
    EXPECT_NE (bypass->flags & CLAP_PARAM_IS_STEPPED, 0u);
    EXPECT_NE (bypass->flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
    EXPECT_EQ (bypass->min_value, 0.0);
    EXPECT_EQ (bypass->max_value, 1.0);
    EXPECT_EQ (bypass->default_value, 0.0);
    // Its id must differ from every table id, or a host could confuse it with a band parameter.
    for (int i = 0; i < numParameters; ++i)
        EXPECT_NE (bypass->id, instance.infos[(size_t) i].id);
    EXPECT_EQ (instance.text (*bypass, 1.0), "On");
    EXPECT_EQ (instance.text (*bypass, 0.0), "Off");

    const auto signal = makeSignal (4096, 48000.0);
    const AudioCase varied { "varied", 48000.0, { 256 }, variedSettings, {} };
    // The varied settings make the un-bypassed output differ from the input, so the pass-through
    // checks mean something.
    runHosted (instance, varied, signal);
    const auto before = instance.save();

    // Switched on, the output fades to the input over 20 ms (960 samples at
    // 48 kHz), as in the other formats, and is the input from then on.
    juce::AudioBuffer<float> out (signal);
    // One 4096-sample block with the bypass switched on at its first sample.
    instance.process (out.getWritePointer (0), out.getWritePointer (1), out.getNumSamples(), { instance.event (*bypass, 1.0) });
    EXPECT_EQ (instance.value (*bypass), 1.0);
    EXPECT_GT (countDifferences (out, signal), 0) << "the switch fades rather than jumps";
    // 20 ms at 48 kHz: 0.02 times 48000 gives 960 samples.
    const int fade = 960;
    // The part of the block after the fade: 4096 - 960 = 3136 samples.
    juce::AudioBuffer<float> tail (2, signal.getNumSamples() - fade), tailIn (2, signal.getNumSamples() - fade);
    for (int ch = 0; ch < 2; ++ch)
    {
        tail.copyFrom (ch, 0, out, ch, fade, tail.getNumSamples());
        tailIn.copyFrom (ch, 0, signal, ch, fade, tail.getNumSamples());
    }
    EXPECT_EQ (countDifferences (tail, tailIn), 0);
    out.makeCopyOf (signal);
    // The next block, still bypassed, must equal the input throughout.
    instance.process (out.getWritePointer (0), out.getWritePointer (1), out.getNumSamples(), {});
    EXPECT_EQ (countDifferences (out, signal), 0);
    // The host bypass is not saved: the block is the one saved before switching it on.
    EXPECT_EQ (instance.save(), before);

    // Switched off again, the bands work on the signal once more.
    instance.process (out.getWritePointer (0), out.getWritePointer (1), out.getNumSamples(), { instance.event (*bypass, 0.0) });
    EXPECT_GT (countDifferences (out, signal), 0);
}

//==============================================================================
// The editor in a host's X11 window. Needs an X display (the test command
// runs this under Xvfb); skipped without one.
TEST_F (HostedClap, TheEditorEmbedsShowsHidesAndItsEditsReachTheHost)
{
    // No display, no X11 editor; the test is skipped rather than failed.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    ClapInstance instance;
    ASSERT_NE (instance.plugin, nullptr);
    ASSERT_NE (instance.gui, nullptr);
    const auto* g = instance.gui;
    const auto* p = instance.plugin;
    // Embedded X11 windows are supported, floating ones are not.
    EXPECT_TRUE (g->is_api_supported (p, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (g->is_api_supported (p, CLAP_WINDOW_API_X11, true));
    // The editor is created for embedding before the host window exists, as CLAP orders it:
    // create, then size, then set_parent.
    ASSERT_TRUE (g->create (p, CLAP_WINDOW_API_X11, false));
    EXPECT_TRUE (g->set_scale (p, 1.0));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (g->get_size (p, &width, &height));
    EXPECT_EQ (width, 650u);
    EXPECT_EQ (height, 543u);

    // The test's own connection to the X server, playing the host's part.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    // Xlib's error handler is one for the whole process; the default one ends
    // it. A host keeps going past an X error of a plug-in, and so does this.
    static int xErrors = 0;
    XSetErrorHandler ([] (Display*, XErrorEvent*) { ++xErrors; return 0; });
    // A host window of exactly the size the editor reported.
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, 0);
    XMapWindow (display, window);
    // Flushed so the server has created and mapped the window before the plug-in reparents its
    // editor into it.
    XFlush (display);

    clap_window parent {};
    parent.api = CLAP_WINDOW_API_X11;
    parent.x11 = window;
    ASSERT_TRUE (g->set_parent (p, &parent));
    EXPECT_TRUE (g->show (p));
    // Runs the plug-in's timers and main-thread callbacks for 1.5 s so the editor has time to
    // paint.
    instance.idle (1500);
    // Printed for the log only; X errors do not fail the test.
    std::cout << "X errors while embedding: " << xErrors << std::endl;

    // The capture: a picture of the host window with the editor in it.
    const std::string capture = TRELVANE_CLAP_CAPTURE;
    // ImageMagick's import captures the window by its id into the capture path.
    const auto importCommand = "import -window " + std::to_string (window) + " " + capture;
    ASSERT_EQ (std::system (importCommand.c_str()), 0);
    juce::File captured (capture);
    auto image = juce::ImageFileFormat::loadFrom (captured);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 650);
    EXPECT_EQ (image.getHeight(), 543);
    std::set<juce::uint32> colours;
    // Every third pixel in both directions; a painted editor gives many distinct colours, a blank
    // window only a few.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 200u) << "the window looks empty: " << colours.size() << " colours";

    // A click on band 1's bypass button, as a user makes it: the host hears
    // the new value and that its project has changed.
    instance.host.dirtyMarks = 0;
    const auto* bypass1 = instance.info ("bypass1");
    // xdotool moves the pointer to the button's coordinates relative to the window and clicks the
    // first button.
    const auto click = "xdotool mousemove --window " + std::to_string (window) + " " + TRELVANE_CLAP_BYPASS1_BUTTON + " click 1";
    ASSERT_EQ (std::system (click.c_str()), 0);
    // Gives the plug-in's message loop time to handle the click and queue the change for the host.
    instance.idle (500);
    // The flush collects the parameter events the editor queued; the instance is active, so this
    // runs as an audio-thread call.
    instance.flush();
    bool heard = false;
    // Heard if any event sent bypass1 to 1.
    for (const auto& e : instance.lastOutput.values)
        heard = heard || (e.param_id == bypass1->id && e.value == 1.0);
    EXPECT_TRUE (heard) << "the host did not hear the click";
    EXPECT_EQ (instance.value (*bypass1), 1.0);
    EXPECT_GT (instance.host.dirtyMarks, 0) << "the project is not marked as changed";

    // The editor must survive being hidden and shown again while embedded.
    EXPECT_TRUE (g->hide (p));
    EXPECT_TRUE (g->show (p));
    // The editor is destroyed before its parent window and the display connection are, so it is
    // never left inside a window that is gone.
    g->destroy (p);
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}
} // namespace

// Ends the region of silenced deprecation warnings opened at the top of the file.
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
