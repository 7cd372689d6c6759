/*
 * Loads an installed LV2 plug-in by URI through lilv and runs it block by block on host-owned
 * buffers. The constructor finds the plug-in and instantiates it with URID-map, options and
 * bounded-block-length features. It then gives each control port a value from the given map or the
 * plug-in's default, and each atom port a sequence buffer. It activates the plug-in only if there
 * are exactly two audio inputs and two outputs. On any failure it records a reason and drops the
 * host, so isLoaded turns false; process and lastOutput dereference the host and need a loaded
 * peer.
 */
#include "Lv2Peer.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Bytes per atom port buffer; output sequences are offered this minus the atom header.
constexpr size_t atomCapacity = 8192;
}

struct Lv2Peer::Host
{
    // URIs to numbers, for the plug-ins' urid:map feature.
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        // Linear search, with IDs as index plus one so that 0 is never returned. For example, the
        // first URI mapped gets 1 and the second gets 2, and mapping the first again returns 1.
        auto& ids = static_cast<Host*> (handle)->uris;
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == uri)
                return (LV2_URID) (i + 1);
        ids.emplace_back (uri);
        return (LV2_URID) ids.size();
    }

    ~Host()
    {
        if (instance != nullptr)
        {
            if (activated)
                lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        if (world != nullptr)
            lilv_world_free (world);
    }

    std::vector<std::string> uris;
    // The handle is this Host, so map can reach uris; the features hold pointers into this object.
    LV2_URID_Map uridMap { this, map };
    // The options entries point at these fields, so they must outlive the instance; maxBlock is
    // set from the constructor's block size.
    int32_t minBlock = 1, maxBlock = 0;
    float rateForOptions = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };

    LilvWorld* world = nullptr;
    LilvInstance* instance = nullptr;
    bool activated = false;
    std::vector<float> controlValues;
    std::vector<std::vector<char>> atomBuffers;
    std::vector<uint32_t> audioIn, audioOut, atomIn, atomOut;
    LV2_URID chunkType = 0;
    // The outputs go here rather than back over the inputs: not every
    // plug-in may process in place.
    std::vector<float> outLeft, outRight;
};

Lv2Peer::Lv2Peer (const std::string& uri, double sampleRate, int maxBlockSize, const std::map<std::string, float>& controls)
    : host (std::make_unique<Host>())
{
    Host& h = *host;
    h.world = lilv_world_new();
    lilv_world_load_all (h.world);

    LilvNode* uriNode = lilv_new_uri (h.world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (h.world), uriNode);
    lilv_node_free (uriNode);
    if (plugin == nullptr)
    {
        failure = "not installed: " + uri;
        host.reset();
        return;
    }

    h.maxBlock = maxBlockSize;
    h.rateForOptions = (float) sampleRate;
    const LV2_URID intType = Host::map (&h, LV2_ATOM__Int);
    const LV2_URID floatType = Host::map (&h, LV2_ATOM__Float);
    // The last entry, with key 0 and a null value, ends the options list.
    h.options = {
        { LV2_OPTIONS_INSTANCE, 0, Host::map (&h, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &h.minBlock },
        { LV2_OPTIONS_INSTANCE, 0, Host::map (&h, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &h.maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, Host::map (&h, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), floatType, &h.rateForOptions },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    // Set only after the options vector is filled, since the feature keeps a raw pointer into it.
    h.optionsFeature.data = h.options.data();
    const LV2_Feature* features[] = { &h.mapFeature, &h.optionsFeature, &h.boundedFeature, nullptr };

    h.instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (h.instance == nullptr)
    {
        failure = "could not be instantiated: " + uri;
        host.reset();
        return;
    }

    LilvNode* audioClass = lilv_new_uri (h.world, LILV_URI_AUDIO_PORT);
    LilvNode* controlClass = lilv_new_uri (h.world, LILV_URI_CONTROL_PORT);
    LilvNode* atomClass = lilv_new_uri (h.world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (h.world, LILV_URI_INPUT_PORT);

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts, 0.0f);
    // Ports with no default are left as NaN here, and those are replaced by 0 below.
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    h.controlValues.assign (numPorts, 0.0f);
    const LV2_URID sequenceType = Host::map (&h, LV2_ATOM__Sequence);
    const LV2_URID chunkType = Host::map (&h, LV2_ATOM__Chunk);
    h.chunkType = chunkType;
    h.outLeft.assign ((size_t) maxBlockSize, 0.0f);
    h.outRight.assign ((size_t) maxBlockSize, 0.0f);

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            (isInput ? h.audioIn : h.audioOut).push_back (i);
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
            const auto given = controls.find (symbol);
            // For example, symbol "f_0" in the parametric controls gives 120, while a missing
            // symbol with a NaN default gives 0.
            h.controlValues[i] = given != controls.end() ? given->second : (std::isnan (defaults[i]) ? 0.0f : defaults[i]);
            // Points into controlValues, which was sized to numPorts above and is not resized
            // afterwards, so the address stays valid.
            lilv_instance_connect_port (h.instance, i, &h.controlValues[i]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            h.atomBuffers.emplace_back (atomCapacity);
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (h.atomBuffers.back().data());
            sequence->atom.type = isInput ? sequenceType : chunkType;
            // An input sequence is empty, its size being the body header only; an output is
            // offered its whole capacity as a Chunk.
            sequence->atom.size = isInput ? (uint32_t) sizeof (LV2_Atom_Sequence_Body) : (uint32_t) (atomCapacity - sizeof (LV2_Atom));
            sequence->body.unit = 0;
            sequence->body.pad = 0;
            (isInput ? h.atomIn : h.atomOut).push_back ((uint32_t) (h.atomBuffers.size() - 1));
            lilv_instance_connect_port (h.instance, i, sequence);
        }
        else
        {
            // Any other port kind is connected to null.
            lilv_instance_connect_port (h.instance, i, nullptr);
        }
    }
    for (auto* node : { audioClass, controlClass, atomClass, inputClass })
        lilv_node_free (node);

    if (h.audioIn.size() != 2 || h.audioOut.size() != 2)
    {
        // Resetting host destroys Host, which frees the instance without deactivating it, since
        // activated is still false.
        failure = "not a stereo plug-in: " + uri;
        host.reset();
        return;
    }
    lilv_instance_activate (h.instance);
    h.activated = true;
}

Lv2Peer::~Lv2Peer() = default;

bool Lv2Peer::isLoaded() const
{
    return host != nullptr;
}

const std::string& Lv2Peer::whyNot() const
{
    return failure;
}

const float* Lv2Peer::lastOutput (int channel) const
{
    // Any channel other than 0 gives the right output.
    return channel == 0 ? host->outLeft.data() : host->outRight.data();
}

void Lv2Peer::process (const float* left, const float* right, int numSamples)
{
    Host& h = *host;
    // Reconnected on every call because the caller's input pointers can change between blocks.
    lilv_instance_connect_port (h.instance, h.audioIn[0], const_cast<float*> (left));
    lilv_instance_connect_port (h.instance, h.audioIn[1], const_cast<float*> (right));
    lilv_instance_connect_port (h.instance, h.audioOut[0], h.outLeft.data());
    lilv_instance_connect_port (h.instance, h.audioOut[1], h.outRight.data());
    // Output sequences give their whole capacity to the plug-in each time.
    for (uint32_t k : h.atomOut)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (h.atomBuffers[k].data());
        sequence->atom.size = (uint32_t) (atomCapacity - sizeof (LV2_Atom));
        sequence->atom.type = h.chunkType;
    }
    // numSamples must not exceed the constructor's block size, which sizes outLeft and outRight
    // and was advertised as maxBlockLength.
    lilv_instance_run (h.instance, (uint32_t) numSamples);
}
