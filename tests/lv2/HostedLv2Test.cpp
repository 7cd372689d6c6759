// The built Trelvane.lv2 bundle, read and run through lilv as an LV2 host
// reads and runs it: what its description promises (identity, ports,
// parameters, presets), state through the LV2 state interface, and audio
// compared with the processor class run directly in this test.
#include "dsp/BandSettings.h"
#include "plugin/TrelvaneAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
constexpr const char* pluginUri = TRELVANE_LV2_URI;
constexpr int numParameters = 40;
constexpr int maxBlock = 4096;

//==============================================================================
// What a host should see, written out from the plug-in's parameter table
// (as in the VST3 hosting test).
struct ExpectedParameter
{
    std::string id;
    double storedDefault;
    std::string label;
};

std::vector<ExpectedParameter> expectedParameters()
{
    const double freqDefaults[] = { 0.1, 0.3, 0.5, 0.7, 0.9 };
    const double angleDefaults[] = { (double) 0.1f, (double) 0.3f, 0.5, (double) 0.7f, (double) 0.9f };

    std::vector<ExpectedParameter> list;
    for (int band = 0; band < 5; ++band)
    {
        const auto n = std::to_string (band + 1);
        const auto name = "Band " + n + " ";
        list.push_back ({ "gain" + n, 0.5, name + "Gain" });
        list.push_back ({ "freq" + n, freqDefaults[band], name + "Frequency" });
        list.push_back ({ "width" + n, 0.5, name + "Q" });
        list.push_back ({ "angle" + n, angleDefaults[band], name + "Angle" });
        list.push_back ({ "level" + n, 0.5, name + "Output" });
        list.push_back ({ "type" + n, 1.0 / 7.0, name + "Type" });
        list.push_back ({ "bypass" + n, 0.0, name + "Bypass" });
        list.push_back ({ "solo" + n, 0.0, name + "Solo" });
    }
    return list;
}

int expectedIndexOf (const std::string& id)
{
    const auto list = expectedParameters();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id)
            return (int) i;
    return -1;
}

// The parameter's LV2 address: the plug-in's URI, a colon and its id.
std::string parameterUri (int index) { return std::string (pluginUri) + ":" + expectedParameters()[(size_t) index].id; }

//==============================================================================
// The URID map and unmap a host hands to the plug-in and to lilv.
class UridMapper
{
public:
    UridMapper()
    {
        mapFeatureData = { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMapper*> (h)->map (uri); } };
        unmapFeatureData = { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<UridMapper*> (h)->unmap (urid); } };
    }

    LV2_URID map (const char* uri)
    {
        const auto it = ids.find (uri);
        if (it != ids.end())
            return it->second;
        uris.push_back (uri);
        return ids[uri] = (LV2_URID) uris.size();
    }

    const char* unmap (LV2_URID urid) const
    {
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    LV2_URID_Map mapFeatureData;
    LV2_URID_Unmap unmapFeatureData;

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

UridMapper& urids()
{
    static UridMapper mapper;
    return mapper;
}

//==============================================================================
// One lilv world for the whole run, holding the bundle from the build tree
// only (never a copy installed in the user's LV2 folders).
class Lv2World
{
public:
    Lv2World()
    {
        world = lilv_world_new();
        const std::string bundlePath = std::string (TRELVANE_LV2_BUNDLE) + "/";
        auto* bundle = lilv_new_file_uri (world, nullptr, bundlePath.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        auto* uri = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        // lilv reads a plug-in's description files when it is first asked
        // about the plug-in; the queries on the world below need them read.
        if (plugin != nullptr)
            lilv_plugin_get_num_ports (plugin);
        lilv_node_free (uri);
    }

    ~Lv2World()
    {
        for (auto* n : nodes)
            lilv_node_free (n);
        lilv_world_free (world);
    }

    // A URI node owned by this world.
    const LilvNode* node (const char* uri)
    {
        nodes.push_back (lilv_new_uri (world, uri));
        return nodes.back();
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;

private:
    std::vector<LilvNode*> nodes;
};

Lv2World& lv2()
{
    static Lv2World w;
    return w;
}

std::string nodeText (const LilvNode* n) { return n != nullptr ? lilv_node_as_string (n) : std::string(); }

// The value of subject's property (first one), or an empty string.
std::string valueOf (const LilvNode* subject, const char* property)
{
    auto* v = lilv_world_get (lv2().world, subject, lv2().node (property), nullptr);
    std::string text = v != nullptr ? nodeText (v) : std::string();
    lilv_node_free (v);
    return text;
}

//==============================================================================
// A running instance with its ports connected the way a host connects them.
class Lv2Instance
{
public:
    explicit Lv2Instance (double rate)
    {
        auto& u = urids();
        options[0] = { LV2_OPTIONS_INSTANCE, 0, u.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), u.map (LV2_ATOM__Int), &maxBlockLength };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        featureStorage[0] = { LV2_URID__map, &u.mapFeatureData };
        featureStorage[1] = { LV2_URID__unmap, &u.unmapFeatureData };
        featureStorage[2] = { LV2_OPTIONS__options, options };
        featureStorage[3] = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        for (int i = 0; i < 4; ++i)
            features[i] = &featureStorage[i];
        features[4] = nullptr;

        instance = lilv_plugin_instantiate (lv2().plugin, rate, features);
        if (instance == nullptr)
            return;

        for (auto& b : audio)
            b.assign (maxBlock, 0.0f);
        controlIn.assign (sequenceBytes / sizeof (uint64_t), 0);
        controlOut.assign (sequenceBytes / sizeof (uint64_t), 0);

        const auto index = [] (const char* symbol)
        {
            auto* s = lilv_new_string (lv2().world, symbol);
            const auto* port = lilv_plugin_get_port_by_symbol (lv2().plugin, s);
            lilv_node_free (s);
            return port != nullptr ? lilv_port_get_index (lv2().plugin, port) : UINT32_MAX;
        };
        lilv_instance_connect_port (instance, index ("audio_in_1"), audio[0].data());
        lilv_instance_connect_port (instance, index ("audio_in_2"), audio[1].data());
        lilv_instance_connect_port (instance, index ("audio_out_1"), audio[2].data());
        lilv_instance_connect_port (instance, index ("audio_out_2"), audio[3].data());
        lilv_instance_connect_port (instance, index ("in"), controlIn.data());
        lilv_instance_connect_port (instance, index ("out"), controlOut.data());
        lilv_instance_connect_port (instance, index ("latency"), &latency);
        lilv_instance_connect_port (instance, index ("freeWheeling"), &freeWheeling);
        lilv_instance_connect_port (instance, index ("enabled"), &enabled);
        lilv_instance_activate (instance);
    }

    ~Lv2Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    // Sends values as patch:Set messages with the next block, as a host's
    // generic controls do.
    void queue (int parameterIndex, float value) { pending.push_back ({ parameterIndex, value }); }

    // Runs one block of up to maxBlock samples in place on the two channels.
    void process (float* left, float* right, int n)
    {
        auto& u = urids();
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &u.mapFeatureData);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (controlIn.data()), sequenceBytes);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [index, value] : pending)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, u.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, u.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, u.map (parameterUri (index).c_str()));
            lv2_atom_forge_key (&forge, u.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);
        pending.clear();

        // The output sequence: empty, with its capacity as the size.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (controlOut.data());
        out->atom.type = u.map (LV2_ATOM__Chunk);
        out->atom.size = sequenceBytes - sizeof (LV2_Atom);

        std::copy (left, left + n, audio[0].begin());
        std::copy (right, right + n, audio[1].begin());
        lilv_instance_run (instance, (uint32_t) n);
        std::copy (audio[2].begin(), audio[2].begin() + n, left);
        std::copy (audio[3].begin(), audio[3].begin() + n, right);

        // What the plug-in tells the host: patch:Set messages, by URI.
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            if (event->body.type != u.map (LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != u.map (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, u.map (LV2_PATCH__property), &property, u.map (LV2_PATCH__value), &value, 0);
            if (property != nullptr && property->type == u.map (LV2_ATOM__URID) && value != nullptr && value->type == u.map (LV2_ATOM__Float))
                reported[u.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
    }

    // The values the plug-in reported since the last clear, by parameter URI.
    std::map<std::string, float> reported;

    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    LilvInstance* instance = nullptr;
    const LV2_Feature* const* getFeatures() const { return features; }

private:
    static constexpr uint32_t sequenceBytes = 65536;
    int32_t maxBlockLength = maxBlock;
    LV2_Options_Option options[2];
    LV2_Feature featureStorage[4];
    const LV2_Feature* features[5];
    std::vector<float> audio[4];
    std::vector<uint64_t> controlIn, controlOut;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    std::vector<std::pair<int, float>> pending;
};

//==============================================================================
// The plug-in's saved block as the LV2 state interface hands it out: every
// property stored, by key.
struct StoredProperty
{
    std::string key, type;
    std::string value;
    uint32_t flags = 0;
};

std::vector<StoredProperty> saveThroughInterface (Lv2Instance& instance)
{
    std::vector<StoredProperty> stored;
    const auto* iface = instance.stateInterface();
    if (iface == nullptr)
        return stored;
    const auto status = iface->save (lilv_instance_get_handle (instance.instance),
                                     [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags)
                                     {
                                         auto& list = *static_cast<std::vector<StoredProperty>*> (h);
                                         list.push_back ({ urids().unmap (key), urids().unmap (type),
                                                           std::string (static_cast<const char*> (value), size), flags });
                                         return LV2_STATE_SUCCESS;
                                     },
                                     &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, instance.getFeatures());
    EXPECT_EQ (status, LV2_STATE_SUCCESS);
    return stored;
}

// The processor's own state block inside the one stored property.
juce::MemoryBlock savedBlock (Lv2Instance& instance)
{
    const auto stored = saveThroughInterface (instance);
    EXPECT_EQ (stored.size(), 1u);
    if (stored.empty())
        return {};
    EXPECT_EQ (stored[0].type, LV2_ATOM__String);
    EXPECT_TRUE ((stored[0].flags & LV2_STATE_IS_PORTABLE) != 0);
    juce::MemoryBlock block;
    EXPECT_TRUE (block.fromBase64Encoding (juce::String::fromUTF8 (stored[0].value.c_str())));
    return block;
}

// Restores through the interface from a set of properties a host kept.
LV2_State_Status restoreThroughInterface (Lv2Instance& instance, const std::vector<StoredProperty>& properties)
{
    const auto* iface = instance.stateInterface();
    return iface->restore (lilv_instance_get_handle (instance.instance),
                           [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
                           {
                               const auto& list = *static_cast<const std::vector<StoredProperty>*> (h);
                               for (const auto& p : list)
                                   if (p.key == urids().unmap (key))
                                   {
                                       *size = p.value.size();
                                       *type = urids().map (p.type.c_str());
                                       *flags = p.flags;
                                       return p.value.data();
                                   }
                               return nullptr;
                           },
                           const_cast<std::vector<StoredProperty>*> (&properties), 0, instance.getFeatures());
}

//==============================================================================
// Settings as a host applies them: a parameter and the value it sends, or a
// program (LV2 preset) to load.
struct Step
{
    std::string id; // empty: load the preset of `program`
    float value = 0.0f;
    int program = -1;
};

Step set (const char* id, float value) { return { id, value, -1 }; }
Step selectProgram (int index) { return { {}, 0.0f, index }; }

const std::vector<Step> variedSettings {
    set ("type1", 1.0f / 8.0f), set ("gain1", 0.8f), set ("freq1", 0.35f), set ("angle1", 0.2f),
    set ("type2", 1.0f / 2.0f), set ("freq2", 0.25f), set ("width2", 0.6f), set ("angle2", 0.5f),
    set ("type3", 1.0f / 5.0f), set ("freq3", 0.55f), set ("width3", 0.9f), set ("level3", 0.7f),
    set ("gain4", 1.0f), set ("level4", 1.0f), set ("bypass4", 1.0f),
    set ("type5", 1.0f / 9.0f), set ("gain5", 0.2f), set ("angle5", 0.95f), set ("level5", 0.4f),
};

// The preset of program `index`, loaded from the bundle's description.
void loadPreset (Lv2Instance& instance, int index)
{
    auto* presetUri = lilv_new_uri (lv2().world, (std::string (pluginUri) + ":preset" + std::to_string (index + 1)).c_str());
    auto* state = lilv_state_new_from_world (lv2().world, &urids().mapFeatureData, presetUri);
    ASSERT_NE (state, nullptr);
    lilv_state_restore (state, instance.instance, nullptr, nullptr, 0, instance.getFeatures());
    lilv_state_free (state);
    lilv_node_free (presetUri);
}

void applyToLv2 (Lv2Instance& instance, const Step& step)
{
    if (step.program >= 0)
        loadPreset (instance, step.program);
    else
        instance.queue (expectedIndexOf (step.id), step.value);
}

void applyDirectly (TrelvaneAudioProcessor& processor, const Step& step)
{
    if (step.program >= 0)
        processor.setCurrentProgram (step.program);
    else
        processor.setParameter (processor.findParameterIndex (step.id), step.value);
}

juce::AudioBuffer<float> makeSignal (int length, double rate)
{
    juce::AudioBuffer<float> signal (2, length);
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

// Both paths see each step with a short silent block after it, then the
// signal in the given block pattern.
template <typename ApplyStep, typename Process>
juce::AudioBuffer<float> run (const std::vector<Step>& steps, const std::vector<int>& blockSizes,
                              const juce::AudioBuffer<float>& signal, ApplyStep&& applyStep, Process&& process)
{
    juce::AudioBuffer<float> silence (2, 16);
    for (const auto& step : steps)
    {
        applyStep (step);
        silence.clear();
        process (silence.getWritePointer (0), silence.getWritePointer (1), 16);
    }

    juce::AudioBuffer<float> out (signal);
    size_t next = 0;
    for (int pos = 0; pos < out.getNumSamples();)
    {
        const int n = std::min (blockSizes[next++ % blockSizes.size()], out.getNumSamples() - pos);
        process (out.getWritePointer (0, pos), out.getWritePointer (1, pos), n);
        pos += n;
    }
    return out;
}

juce::AudioBuffer<float> runLv2 (Lv2Instance& instance, const std::vector<Step>& steps, const std::vector<int>& blockSizes,
                                 const juce::AudioBuffer<float>& signal)
{
    return run (steps, blockSizes, signal,
                [&] (const Step& s) { applyToLv2 (instance, s); },
                [&] (float* l, float* r, int n) { instance.process (l, r, n); });
}

juce::AudioBuffer<float> runDirect (TrelvaneAudioProcessor& processor, const std::vector<Step>& steps, const std::vector<int>& blockSizes,
                                    const juce::AudioBuffer<float>& signal)
{
    juce::MidiBuffer midi;
    return run (steps, blockSizes, signal,
                [&] (const Step& s) { applyDirectly (processor, s); },
                [&] (float* l, float* r, int n)
                {
                    float* channels[] = { l, r };
                    juce::AudioBuffer<float> view (channels, 2, n);
                    processor.processBlock (view, midi);
                });
}

int countDifferences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int differences = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            differences += a.getSample (ch, i) != b.getSample (ch, i) ? 1 : 0;
    return differences;
}

//==============================================================================
class HostedLv2 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (lv2().plugin, nullptr) << "no plug-in " << pluginUri << " in " << TRELVANE_LV2_BUNDLE;
    }
};

TEST_F (HostedLv2, TheBundleDescribesTheProductItsBinaryItsEditorAndWhatItNeeds)
{
    const auto* p = lv2().plugin;
    EXPECT_EQ (nodeText (lilv_plugin_get_uri (p)), pluginUri);

    auto* name = lilv_plugin_get_name (p);
    EXPECT_EQ (nodeText (name), "Trelvane");
    lilv_node_free (name);
    auto* author = lilv_plugin_get_author_name (p);
    EXPECT_EQ (nodeText (author), "QUAV");
    lilv_node_free (author);
    auto* homepage = lilv_plugin_get_author_homepage (p);
    EXPECT_EQ (nodeText (homepage), "https://quav.audio");
    lilv_node_free (homepage);

    // The library sits in the bundle itself.
    const std::string library = lilv_file_uri_parse (nodeText (lilv_plugin_get_library_uri (p)).c_str(), nullptr);
    EXPECT_EQ (juce::File (library).getParentDirectory(), juce::File (TRELVANE_LV2_BUNDLE));
    EXPECT_TRUE (juce::File (library).existsAsFile());

    // An effect, not an instrument; the editor as an X11 window a host embeds.
    EXPECT_EQ (nodeText (lilv_plugin_class_get_uri (lilv_plugin_get_class (p))), LV2_CORE__Plugin);
    auto* uis = lilv_plugin_get_uis (p);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    EXPECT_TRUE (lilv_ui_is_a (ui, lv2().node (LV2_UI__X11UI)));
    lilv_uis_free (uis);

    // What a host must offer, and the state interface it can use.
    auto* required = lilv_plugin_get_required_features (p);
    std::vector<std::string> requiredList;
    LILV_FOREACH (nodes, i, required)
        requiredList.push_back (nodeText (lilv_nodes_get (required, i)));
    lilv_nodes_free (required);
    std::sort (requiredList.begin(), requiredList.end());
    EXPECT_EQ (requiredList, (std::vector<std::string> { LV2_BUF_SIZE__boundedBlockLength, LV2_OPTIONS__options, LV2_URID__map }));
    EXPECT_TRUE (lilv_plugin_has_extension_data (p, lv2().node (LV2_STATE__interface)));
}

TEST_F (HostedLv2, StereoAudioInAndOutAndNoControlPortsBeyondTheHostsOwn)
{
    const auto* p = lv2().plugin;
    const auto* audio = lv2().node (LV2_CORE__AudioPort);
    const auto* input = lv2().node (LV2_CORE__InputPort);
    const auto* output = lv2().node (LV2_CORE__OutputPort);
    const auto* control = lv2().node (LV2_CORE__ControlPort);

    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (p, audio, input, nullptr), 2u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (p, audio, output, nullptr), 2u);

    // The two inputs are left and right, in that order, and so are the outputs.
    const char* symbols[] = { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };
    for (uint32_t i = 0; i < 4; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (p, i);
        ASSERT_NE (port, nullptr);
        EXPECT_TRUE (lilv_port_is_a (p, port, audio)) << i;
        EXPECT_EQ (nodeText (lilv_port_get_symbol (p, port)), symbols[i]);
        auto* designation = lilv_port_get (p, port, lv2().node (LV2_CORE__designation));
        EXPECT_EQ (nodeText (designation), i % 2 == 0 ? "http://lv2plug.in/ns/ext/port-groups#left"
                                                       : "http://lv2plug.in/ns/ext/port-groups#right");
        lilv_node_free (designation);
    }

    // The parameters travel as messages (see the next test); the only control
    // ports are the designated ones a host drives itself.
    std::vector<std::string> controlSymbols;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (p); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (p, i);
        if (lilv_port_is_a (p, port, control))
            controlSymbols.push_back (nodeText (lilv_port_get_symbol (p, port)));
    }
    EXPECT_EQ (controlSymbols, (std::vector<std::string> { "latency", "freeWheeling", "enabled" }));
}

TEST_F (HostedLv2, FortyParametersInOrderWithTheirDefaultsAndRanges)
{
    const auto* p = lv2().plugin;
    auto* writable = lilv_world_find_nodes (lv2().world, lilv_plugin_get_uri (p), lv2().node (LV2_PATCH__writable), nullptr);
    auto* readable = lilv_world_find_nodes (lv2().world, lilv_plugin_get_uri (p), lv2().node (LV2_PATCH__readable), nullptr);
    EXPECT_EQ (lilv_nodes_size (writable), (unsigned) numParameters) << "the forty, and nothing a wrapper adds";
    EXPECT_EQ (lilv_nodes_size (readable), (unsigned) numParameters);

    const auto expected = expectedParameters();
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& e = expected[(size_t) i];
        SCOPED_TRACE (e.id);
        auto* uri = lilv_new_uri (lv2().world, parameterUri (i).c_str());
        EXPECT_TRUE (lilv_nodes_contains (writable, uri));
        EXPECT_TRUE (lilv_nodes_contains (readable, uri));

        // The URI (found above) keeps the id, by which sessions store values;
        // the label the host shows is the readable name.
        EXPECT_EQ (valueOf (uri, LILV_NS_RDFS "label"), e.label);
        EXPECT_EQ (valueOf (uri, LILV_NS_RDF "type"), LV2_CORE_PREFIX "Parameter");
        EXPECT_EQ (valueOf (uri, LILV_NS_RDFS "range"), LV2_ATOM__Float);

        // Defaults and the normalised range. The framework writes the
        // description's numbers with six significant digits: a host that
        // resets type to its default sends 0.142857 rather than the 32-bit 1/7
        // the other formats send; that must still select the same filter.
        auto* def = lilv_world_get (lv2().world, uri, lv2().node (LV2_CORE__default), nullptr);
        auto* min = lilv_world_get (lv2().world, uri, lv2().node (LV2_CORE__minimum), nullptr);
        auto* max = lilv_world_get (lv2().world, uri, lv2().node (LV2_CORE__maximum), nullptr);
        ASSERT_NE (def, nullptr);
        ASSERT_NE (min, nullptr);
        ASSERT_NE (max, nullptr);
        EXPECT_NEAR (lilv_node_as_float (def), e.storedDefault, 1e-6);
        if (e.id.rfind ("type", 0) == 0)
            EXPECT_EQ (BandSettings::designIndex (lilv_node_as_float (def)), BandSettings::designIndex (e.storedDefault));
        else
            EXPECT_EQ (lilv_node_as_float (def), (float) e.storedDefault);
        EXPECT_EQ (lilv_node_as_float (min), 0.0f);
        EXPECT_EQ (lilv_node_as_float (max), 1.0f);
        lilv_node_free (def);
        lilv_node_free (min);
        lilv_node_free (max);
        lilv_node_free (uri);
    }
    lilv_nodes_free (writable);
    lilv_nodes_free (readable);

    // Hosts that show the parameters in the order of the description show
    // them in the VST3's order (lilv itself hands them out sorted).
    const auto description = juce::File (TRELVANE_LV2_BUNDLE).getChildFile ("dsp.ttl").loadFileAsString();
    const auto listed = description.fromFirstOccurrenceOf ("patch:writable", false, false).upToFirstOccurrenceOf (";", false, false);
    juce::StringArray names;
    names.addTokens (listed, ", \t\n", "");
    names.removeEmptyStrings();
    ASSERT_EQ (names.size(), numParameters) << listed;
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (names[i].toStdString(), "plug:" + expected[(size_t) i].id);

    // Each address drives its own parameter of the processor: forty distinct
    // values sent by URI land at forty distinct positions.
    Lv2Instance instance (48000.0);
    ASSERT_NE (instance.instance, nullptr);
    for (int i = 0; i < numParameters; ++i)
        instance.queue (i, (float) (i + 1) / 64.0f);
    float left[16] {}, right[16] {};
    instance.process (left, right, 16);
    const auto block = savedBlock (instance);
    TrelvaneAudioProcessor reader;
    reader.setStateInformation (block.getData(), (int) block.getSize());
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (reader.getParameter (i), (float) (i + 1) / 64.0f) << expected[(size_t) i].id;
}

TEST_F (HostedLv2, TenPresetsNamedAsThePrograms)
{
    auto* presets = lilv_plugin_get_related (lv2().plugin, lv2().node (LV2_PRESETS__Preset));
    std::map<std::string, std::string> labelByUri;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (lv2().world, preset);
        labelByUri[nodeText (preset)] = valueOf (preset, LILV_NS_RDFS "label");
    }
    lilv_nodes_free (presets);

    ASSERT_EQ (labelByUri.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (labelByUri[std::string (pluginUri) + ":preset" + std::to_string (i + 1)], "Program " + std::to_string (i + 1));
}

std::vector<Step> stateSteps();

// A host learns the values it did not send from the plug-in's messages:
// all forty when the plug-in starts, after a restored state and after a
// preset; a value the host sent itself is not echoed.
TEST_F (HostedLv2, ThePlugInTellsTheHostEveryValueAfterItStartsARestoreAndAPreset)
{
    const auto expected = expectedParameters();
    const auto check = [&] (Lv2Instance& instance, const std::map<std::string, float>& want, const char* when)
    {
        SCOPED_TRACE (when);
        EXPECT_EQ (instance.reported.size(), (size_t) numParameters);
        for (int i = 0; i < numParameters; ++i)
        {
            const auto& id = expected[(size_t) i].id;
            const auto it = instance.reported.find (parameterUri (i));
            ASSERT_NE (it, instance.reported.end()) << id;
            EXPECT_EQ (it->second, want.count (id) ? want.at (id) : (float) expected[(size_t) i].storedDefault) << id;
        }
        instance.reported.clear();
    };
    float left[16] {}, right[16] {};

    Lv2Instance source (48000.0);
    ASSERT_NE (source.instance, nullptr);
    source.process (left, right, 16);
    check (source, {}, "after the start");

    std::map<std::string, float> written;
    for (const auto& step : stateSteps())
    {
        source.queue (expectedIndexOf (step.id), step.value);
        written[step.id] = step.value;
    }
    source.process (left, right, 16);
    EXPECT_TRUE (source.reported.empty()) << "values the host sent came back";
    const auto state = saveThroughInterface (source);

    Lv2Instance target (48000.0);
    ASSERT_NE (target.instance, nullptr);
    target.process (left, right, 16);
    target.reported.clear();
    ASSERT_EQ (restoreThroughInterface (target, state), LV2_STATE_SUCCESS);
    target.process (left, right, 16);
    check (target, written, "after a restore");

    loadPreset (target, 3);
    target.process (left, right, 16);
    check (target, {}, "after the preset of program 4");
}

//==============================================================================
struct AudioCase
{
    const char* name;
    double rate;
    std::vector<int> blockSizes; // cycled until the signal is used up
    std::vector<Step> steps;
};

void PrintTo (const AudioCase& c, std::ostream* os) { *os << c.name; }

std::vector<AudioCase> audioCases()
{
    std::vector<Step> soloed = variedSettings;
    soloed.push_back (set ("solo3", 1.0f));

    // Program 1 gets loud changes, then the preset of program 2 is loaded (it
    // still holds the defaults) and changed in one band: what plays must be
    // program 2.
    std::vector<Step> presetSwitch { set ("level3", 0.95f), set ("type1", 1.0f), set ("freq1", 0.2f),
                                     selectProgram (1), set ("angle4", 0.05f), set ("type4", 1.0f / 3.0f) };

    return {
        { "defaults48k", 48000.0, { 512 }, {} },
        { "variedSettingsIrregularBlocks", 44100.0, { 480, 1, 37, 256, 480, 3, 129 }, variedSettings },
        { "soloedBandLargeBlocks", 96000.0, { 4096, 64 }, soloed },
        { "presetLoadedThroughTheHost", 48000.0, { 256 }, presetSwitch },
    };
}

class HostedLv2Audio : public HostedLv2, public ::testing::WithParamInterface<AudioCase>
{
};

TEST_P (HostedLv2Audio, HostedOutputEqualsTheProcessorRunDirectlyBitForBit)
{
    const auto& c = GetParam();
    const auto signal = makeSignal ((int) (c.rate * 0.25), c.rate);

    Lv2Instance hosted (c.rate);
    ASSERT_NE (hosted.instance, nullptr);
    const auto hostedOut = runLv2 (hosted, c.steps, c.blockSizes, signal);

    // The plug-in prepares for the host's largest block when it is created.
    TrelvaneAudioProcessor direct;
    direct.prepareToPlay (c.rate, maxBlock);
    const auto directOut = runDirect (direct, c.steps, c.blockSizes, signal);

    EXPECT_EQ (countDifferences (hostedOut, directOut), 0);

    // Both ran the same settings: the saved blocks are identical too.
    juce::MemoryBlock directState;
    direct.getStateInformation (directState);
    EXPECT_TRUE (savedBlock (hosted) == directState);

    double changed = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (hostedOut.getSample (ch, i)));
            changed = std::max (changed, (double) std::abs (hostedOut.getSample (ch, i) - signal.getSample (ch, i)));
        }
    EXPECT_GT (changed, 1e-3) << "the signal should be changed by the bands and the samplers";
}

INSTANTIATE_TEST_SUITE_P (Cases, HostedLv2Audio, ::testing::ValuesIn (audioCases()),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
// Values written through the host into program 1, plus a second program
// selected and changed, so that the saved block holds more than one program.
std::vector<Step> stateSteps()
{
    auto steps = variedSettings;
    steps.push_back (set ("solo2", 1.0f));
    steps.push_back (set ("angle3", 0.125f));
    return steps;
}

TEST_F (HostedLv2, StateSavedThroughTheHostRestoresIntoANewInstance)
{
    const double rate = 48000.0;
    const auto signal = makeSignal (6000, rate);

    Lv2Instance original (rate);
    ASSERT_NE (original.instance, nullptr);
    runLv2 (original, stateSteps(), { 256 }, signal);
    const auto block = savedBlock (original);
    ASSERT_GT (block.getSize(), 0u);

    // The values the host wrote are the ones in the block: read by the
    // processor class, each of the forty is what was sent (or its default).
    TrelvaneAudioProcessor reader;
    reader.setStateInformation (block.getData(), (int) block.getSize());
    std::map<std::string, float> written;
    for (const auto& s : stateSteps())
        written[s.id] = s.value;
    const auto expected = expectedParameters();
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& e = expected[(size_t) i];
        const float want = written.count (e.id) ? written[e.id] : (float) e.storedDefault;
        EXPECT_EQ (reader.getParameter (i), want) << e.id;
    }

    // As a host saves a session: lilv takes the state from the instance, writes
    // it to a folder and reads it back; a new instance is given it.
    const auto folder = juce::File::createTempFile ("trelvane-lv2-state");
    folder.createDirectory();
    auto* state = lilv_state_new_from_instance (lv2().plugin, original.instance, &urids().mapFeatureData,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, original.getFeatures());
    ASSERT_NE (state, nullptr);
    ASSERT_EQ (lilv_state_save (lv2().world, &urids().mapFeatureData, &urids().unmapFeatureData, state, nullptr,
                                folder.getFullPathName().toRawUTF8(), "state.ttl"), 0);
    lilv_state_free (state);

    auto* reloaded = lilv_state_new_from_file (lv2().world, &urids().mapFeatureData, nullptr,
                                               folder.getChildFile ("state.ttl").getFullPathName().toRawUTF8());
    ASSERT_NE (reloaded, nullptr);
    Lv2Instance restored (rate);
    ASSERT_NE (restored.instance, nullptr);
    lilv_state_restore (reloaded, restored.instance, nullptr, nullptr, 0, restored.getFeatures());
    lilv_state_free (reloaded);
    folder.deleteRecursively();

    // The restored instance saves the identical block and sounds like the
    // original with the same input.
    EXPECT_TRUE (savedBlock (restored) == block) << "sizes " << block.getSize() << " and " << savedBlock (restored).getSize();
    const auto a = runLv2 (original, {}, { 256 }, signal);
    const auto b = runLv2 (restored, {}, { 256 }, signal);
    TrelvaneAudioProcessor direct;
    direct.prepareToPlay (rate, maxBlock);
    runDirect (direct, stateSteps(), { 256 }, signal);
    const auto c = runDirect (direct, {}, { 256 }, signal);
    EXPECT_EQ (countDifferences (a, c), 0) << "the original, against the processor with the same history";
    // The restored instance has a shorter history; after the same block of
    // signal both have settled into the same filters, so compare the end.
    int lateDifferences = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = signal.getNumSamples() / 2; i < signal.getNumSamples(); ++i)
            lateDifferences += std::abs (a.getSample (ch, i) - b.getSample (ch, i)) > 1e-6f ? 1 : 0;
    EXPECT_EQ (lateDifferences, 0);
}

//==============================================================================
// A host may send a value outside the 0 to 1 the description gives. The
// plug-in takes it limited to 0 or 1: it plays as the limited value, and the
// state the host saves records that value, so a reopened session plays the
// same. Unlimited, level1 = 3 played at +99.8 dB and gain1 = 5 at +72 dB,
// and the saved state read back 1.
TEST_F (HostedLv2, ValuesOutsideTheRangeAreTakenLimited)
{
    struct Case { const char* id; float sent; float limited; };
    const Case cases[] = {
        { "level1", 3.0f, 1.0f }, { "gain1", 5.0f, 1.0f }, { "width1", -1.0f, 0.0f },
        { "freq2", 1.5f, 1.0f }, { "level3", 1e30f, 1.0f }, { "type4", -1.0f, 0.0f },
    };
    const double rate = 48000.0;
    const auto signal = makeSignal (9600, rate);
    const auto levelDb = [] (const juce::AudioBuffer<float>& b)
    {
        double sum = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = b.getNumSamples() / 2; i < b.getNumSamples(); ++i)
                sum += juce::square ((double) b.getSample (ch, i));
        return 10.0 * std::log10 (sum / b.getNumSamples());
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " = " + std::to_string (c.sent));
        Lv2Instance sentOutside (rate), sentLimited (rate);
        ASSERT_NE (sentOutside.instance, nullptr);
        ASSERT_NE (sentLimited.instance, nullptr);
        const auto outside = runLv2 (sentOutside, { set (c.id, c.sent) }, { 256 }, signal);
        const auto limited = runLv2 (sentLimited, { set (c.id, c.limited) }, { 256 }, signal);

        EXPECT_NEAR (levelDb (outside), levelDb (limited), 0.01);
        EXPECT_EQ (countDifferences (outside, limited), 0);

        const auto block = savedBlock (sentOutside);
        TrelvaneAudioProcessor reader;
        reader.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (reader.getParameter (expectedIndexOf (c.id)), c.limited) << "in the saved state";
        EXPECT_TRUE (block == savedBlock (sentLimited));
    }
}

//==============================================================================
// What a host may hand back instead of a good state: nothing, the wrong type,
// or a damaged text. The plug-in keeps exactly what it had.
struct BadStateCase
{
    const char* name;
    std::function<std::vector<StoredProperty> (const std::vector<StoredProperty>& good)> make;
    LV2_State_Status expectedStatus;
};

void PrintTo (const BadStateCase& c, std::ostream* os) { *os << c.name; }

std::vector<BadStateCase> badStateCases()
{
    const auto withValue = [] (std::string value)
    {
        return [value] (const std::vector<StoredProperty>& good)
        {
            auto copy = good;
            copy[0].value = value;
            return copy;
        };
    };
    const auto encoded = [] (std::function<void (juce::MemoryBlock&)> damage)
    {
        return [damage] (const std::vector<StoredProperty>& good)
        {
            juce::MemoryBlock block;
            block.fromBase64Encoding (juce::String::fromUTF8 (good[0].value.c_str()));
            damage (block);
            auto copy = good;
            copy[0].value = block.toBase64Encoding().toStdString() + '\0';
            return copy;
        };
    };

    return {
        { "noPropertyAtAll", [] (const auto&) { return std::vector<StoredProperty>(); }, LV2_STATE_ERR_NO_PROPERTY },
        { "wrongType", [] (const auto& good) { auto c = good; c[0].type = LV2_ATOM__Int; return c; }, LV2_STATE_ERR_BAD_TYPE },
        { "emptyText", withValue (std::string (1, '\0')), LV2_STATE_SUCCESS },
        { "notBase64", withValue (std::string ("this is not a saved state") + '\0'), LV2_STATE_SUCCESS },
        { "cutInHalf", encoded ([] (juce::MemoryBlock& b) { b.setSize (b.getSize() / 2); }), LV2_STATE_SUCCESS },
        { "closingTagCut", encoded ([] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 8); }), LV2_STATE_SUCCESS },
        { "headerOverwritten", encoded ([] (juce::MemoryBlock& b) { std::memset (b.getData(), 0x5a, std::min<size_t> (16, b.getSize())); }), LV2_STATE_SUCCESS },
        { "randomBytes", encoded ([] (juce::MemoryBlock& b)
                                  {
                                      juce::Random r (7);
                                      for (size_t i = 0; i < b.getSize(); ++i)
                                          static_cast<uint8_t*> (b.getData())[i] = (uint8_t) r.nextInt (256);
                                  }), LV2_STATE_SUCCESS },
    };
}

class HostedLv2BadState : public HostedLv2, public ::testing::WithParamInterface<BadStateCase>
{
};

TEST_P (HostedLv2BadState, AMissingOrDamagedStateChangesNothing)
{
    const auto& c = GetParam();
    const double rate = 48000.0;
    const auto signal = makeSignal (4000, rate);

    // A good state from one instance, spoilt, handed to another that holds
    // different settings.
    Lv2Instance source (rate);
    ASSERT_NE (source.instance, nullptr);
    runLv2 (source, { set ("gain2", 0.9f), set ("type2", 1.0f / 7.0f) }, { 256 }, signal);
    const auto good = saveThroughInterface (source);
    ASSERT_EQ (good.size(), 1u);

    Lv2Instance target (rate);
    ASSERT_NE (target.instance, nullptr);
    runLv2 (target, variedSettings, { 256 }, signal);
    const auto before = savedBlock (target);

    EXPECT_EQ (restoreThroughInterface (target, c.make (good)), c.expectedStatus);
    EXPECT_TRUE (savedBlock (target) == before) << "the settings changed";

    // It still plays what it played: the processor with the same history.
    const auto hostedOut = runLv2 (target, {}, { 256 }, signal);
    TrelvaneAudioProcessor direct;
    direct.prepareToPlay (rate, maxBlock);
    runDirect (direct, variedSettings, { 256 }, signal);
    const auto directOut = runDirect (direct, {}, { 256 }, signal);
    EXPECT_EQ (countDifferences (hostedOut, directOut), 0);

    // The good state itself is taken: the test can tell a refusal from a no-op.
    EXPECT_EQ (restoreThroughInterface (target, good), LV2_STATE_SUCCESS);
    EXPECT_FALSE (savedBlock (target) == before);
}

INSTANTIATE_TEST_SUITE_P (Cases, HostedLv2BadState, ::testing::ValuesIn (badStateCases()),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
