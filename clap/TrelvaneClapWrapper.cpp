// The CLAP module's entry: clap-juce-extensions' wrapper, with what it cannot
// know from the framework's index-based parameters filled in from our own
// tables. Compiled into Trelvane_CLAP only; the VST3 and LV2 never see it.
//
// The wrapper's source is compiled here, inside this file, so that its class
// can be extended; its own entry is renamed and this file's entry creates the
// extended class. Nothing in the third-party folder is changed.
#define clap_entry trelvane_framework_clap_entry
#include <clap-juce-wrapper.cpp>
#undef clap_entry

#include "plugin/TrelvaneAudioProcessor.h"
#include "state/ParameterTable.h"
#include "state/ParameterText.h"
#include "state/ProgramBank.h"
#include "state/StrictNumber.h"

#include <clap/factory/preset-discovery.h>

#include <array>
#include <atomic>
#include <vector>

namespace
{
// The host's bypass: a parameter of the CLAP module alone, after the forty
// (whose ids the framework derives from their indexes). Its id is fixed here
// so that automation of it survives rebuilds.
constexpr clap_id hostBypassId = 0x74627970; // "tbyp"
constexpr int numParameters = ParameterTable::numParameters;

class TrelvaneClapWrapper : public ClapJuceWrapper
{
public:
    TrelvaneClapWrapper (const clap_host* hostToUse, TrelvaneAudioProcessor* processorToWrap)
        : ClapJuceWrapper (hostToUse, processorToWrap), trelvane (*processorToWrap)
    {
        for (int i = 0; i < numParameters; ++i)
            clapIds[(size_t) i] = clapIdFromParameterIndex (i);
    }

    //==========================================================================
    // Parameters: the wrapper's ids, ranges and defaults; our names, groups,
    // texts and steps; the host bypass after them.
    uint32_t paramsCount() const noexcept override { return ClapJuceWrapper::paramsCount() + 1; }

    bool isValidParamId (clap_id id) const noexcept override
    {
        return id == hostBypassId || ClapJuceWrapper::isValidParamId (id);
    }

    bool paramsInfo (uint32_t index, clap_param_info* info) const noexcept override
    {
        if (index == (uint32_t) numParameters)
        {
            *info = {};
            info->id = hostBypassId;
            info->flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_BYPASS;
            juce::String ("Bypass").copyToUTF8 (info->name, CLAP_NAME_SIZE);
            info->min_value = 0.0;
            info->max_value = 1.0;
            info->default_value = 0.0;
            return true;
        }
        if (index > (uint32_t) numParameters || ! ClapJuceWrapper::paramsInfo (index, info))
            return false;

        const int i = (int) index;
        ParameterText::name (i).copyToUTF8 (info->name, CLAP_NAME_SIZE);
        ParameterText::group (i).copyToUTF8 (info->module, CLAP_PATH_SIZE);
        // A switch's values are 0 and 1, which a stepped CLAP parameter
        // holds as they are. Type stays continuous: its values are fractions
        // (1/1 to 1/9), which a stepped parameter would cut to 0 or 1.
        if (ParameterText::isSwitch (i))
            info->flags |= CLAP_PARAM_IS_STEPPED;
        return true;
    }

    bool paramsValue (clap_id id, double* value) noexcept override
    {
        if (id == hostBypassId)
        {
            *value = bypassed.load() ? 1.0 : 0.0;
            return true;
        }
        return ClapJuceWrapper::paramsValue (id, value);
    }

    // The text of the value asked about (the wrapper can only give the text
    // of the current value for index-based parameters).
    bool paramsValueToText (clap_id id, double value, char* display, uint32_t size) noexcept override
    {
        juce::String text;
        if (id == hostBypassId)
            text = value >= 0.5 ? "On" : "Off";
        else if (const int index = indexOf (id); index >= 0)
            text = ParameterText::valueText (index, value);
        else
            return false;
        text.copyToUTF8 (display, size);
        return true;
    }

    // The value a text names, or false (the wrapper answers 0 and true for
    // any text).
    bool paramsTextToValue (clap_id id, const char* display, double* value) noexcept override
    {
        const auto text = juce::String::fromUTF8 (display);
        std::optional<double> read;
        if (id == hostBypassId)
            read = ParameterText::valueFromText (ParameterTable::indexOf (0, ParameterTable::bypass), text);
        else if (const int index = indexOf (id); index >= 0)
            read = ParameterText::valueFromText (index, text);
        if (! read)
            return false;
        *value = *read;
        return true;
    }

    //==========================================================================
    // The host bypass: the processor crossfades to its input and back, as it
    // does for the other formats' bypass, and keeps its bands running so that
    // nothing restarts when the bypass ends.
    clap_process_status process (const clap_process* process) noexcept override
    {
        takeBypassEvents (process->in_events);
        trelvane.setBypassedByHost (bypassed.load());
        return ClapJuceWrapper::process (process);
    }

    void paramsFlush (const clap_input_events* in, const clap_output_events* out) noexcept override
    {
        takeBypassEvents (in);
        ClapJuceWrapper::paramsFlush (in, out);
    }

    //==========================================================================
    // State: a block that cannot be read is refused and changes nothing (the
    // wrapper reports every restore as done, since the framework's call has
    // no result).
    bool stateLoad (const clap_istream* stream) noexcept override
    {
        juce::MemoryBlock block;
        char buffer[4096];
        for (;;)
        {
            const auto read = stream->read (stream, buffer, sizeof (buffer));
            if (read < 0)
                return false;
            if (read == 0)
                break;
            block.append (buffer, (size_t) read);
        }
        return trelvane.restoreState (block.getData(), (int) block.getSize());
    }

    //==========================================================================
    // The ten programs as the plug-in's own presets (load keys "0" to "9").
    bool implementsPresetLoad() const noexcept override { return true; }

    bool presetLoadFromLocation (uint32_t locationKind, const char* location, const char* loadKey) noexcept override
    {
        juce::ignoreUnused (location);
        if (locationKind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || loadKey == nullptr)
            return false;
        const auto program = StrictNumber::parseInteger (juce::String::fromUTF8 (loadKey));
        if (! program || *program < 0 || *program >= TrelvaneAudioProcessor::numPrograms)
            return false;

        trelvane.setCurrentProgram (*program);
        if (_host.canUseParams())
            _host.paramsRescan (CLAP_PARAM_RESCAN_VALUES);
        if (_host.canUsePresetLoad())
            _host.presetLoadLoaded (locationKind, location, loadKey);
        return true;
    }

    //==========================================================================
    // An edit in the editor changes what the project must save: the host is
    // told. (Changes the host made itself come back suppressed.)
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float newValue) override
    {
        ClapJuceWrapper::audioProcessorParameterChanged (p, index, newValue);
        if (! supressParameterChangeMessages && juce::MessageManager::existsAndIsCurrentThread())
            runOnMainThread ([this]
                             {
                                 if (! isBeingDestroyed() && _host.canUseState())
                                     _host.stateMarkDirty();
                             });
    }

    //==========================================================================
    // The editor hides and shows again in the host's window.
    bool guiShow() noexcept override
    {
        if (editorWrapper == nullptr || editorWrapper->editor == nullptr || ! guiParentAttached)
            return false;
        const juce::MessageManagerLock lock;
        editorWrapper->setVisible (true);
        return true;
    }

    bool guiHide() noexcept override
    {
        if (editorWrapper == nullptr || editorWrapper->editor == nullptr)
            return false;
        const juce::MessageManagerLock lock;
        editorWrapper->setVisible (false);
        return true;
    }

private:
    int indexOf (clap_id id) const noexcept
    {
        for (int i = 0; i < numParameters; ++i)
            if (clapIds[(size_t) i] == id)
                return i;
        return -1;
    }

    void takeBypassEvents (const clap_input_events* events) noexcept
    {
        if (events == nullptr)
            return;
        const auto n = events->size (events);
        for (uint32_t i = 0; i < n; ++i)
        {
            const auto* e = events->get (events, i);
            if (e->space_id == CLAP_CORE_EVENT_SPACE_ID && e->type == CLAP_EVENT_PARAM_VALUE)
            {
                const auto* v = reinterpret_cast<const clap_event_param_value*> (e);
                if (v->param_id == hostBypassId)
                    bypassed.store (v->value >= 0.5);
            }
        }
    }

    TrelvaneAudioProcessor& trelvane;
    std::array<clap_id, numParameters> clapIds {};
    std::atomic<bool> bypassed { false };
};

//==============================================================================
const clap_plugin* createPlugin (const clap_plugin_factory*, const clap_host* host, const char* pluginId)
{
    juce::ScopedJuceInitialiser_GUI libraryInitialiser;
    if (pluginId == nullptr || std::strcmp (pluginId, ClapJuceWrapper::desc.id) != 0)
        return nullptr;

    // As the wrapper's own factory does (the processor uses none of the
    // library's processor extensions, so the host need not be handed over).
    clap_juce_extensions::clap_properties::building_clap = true;
    clap_juce_extensions::clap_properties::clap_version_major = CLAP_VERSION_MAJOR;
    clap_juce_extensions::clap_properties::clap_version_minor = CLAP_VERSION_MINOR;
    clap_juce_extensions::clap_properties::clap_version_revision = CLAP_VERSION_REVISION;
    auto* processor = new TrelvaneAudioProcessor();
    clap_juce_extensions::clap_properties::building_clap = false;
    return (new TrelvaneClapWrapper (host, processor))->clapPlugin();
}

const clap_plugin_factory pluginFactory {
    [] (const clap_plugin_factory*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory*, uint32_t index) -> const clap_plugin_descriptor*
    { return index == 0 ? &ClapJuceWrapper::desc : nullptr; },
    createPlugin,
};

//==============================================================================
// Lists the ten program slots for a host's preset browser, with the names a
// new instance gives them; a host loads one through the preset-load extension.
const clap_preset_discovery_provider_descriptor programsProviderDescriptor {
    CLAP_VERSION, "audio.quav.trelvane.programs", "Trelvane programs", "QUAV"
};

struct ProgramsProvider
{
    clap_preset_discovery_provider provider {};
    const clap_preset_discovery_indexer* indexer = nullptr;

    explicit ProgramsProvider (const clap_preset_discovery_indexer* indexerToUse) : indexer (indexerToUse)
    {
        provider.desc = &programsProviderDescriptor;
        provider.provider_data = this;
        provider.init = [] (const clap_preset_discovery_provider* p)
        {
            const auto* self = static_cast<const ProgramsProvider*> (p->provider_data);
            clap_preset_discovery_location location {};
            location.flags = CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT;
            location.name = "Trelvane programs";
            location.kind = CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN;
            location.location = nullptr;
            return self->indexer->declare_location (self->indexer, &location);
        };
        provider.destroy = [] (const clap_preset_discovery_provider* p) { delete static_cast<ProgramsProvider*> (p->provider_data); };
        provider.get_metadata = [] (const clap_preset_discovery_provider*, uint32_t kind, const char*,
                                    const clap_preset_discovery_metadata_receiver* receiver)
        {
            if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
                return false;
            const ProgramBank programs;
            const clap_universal_plugin_id id { "clap", ClapJuceWrapper::desc.id };
            for (int i = 0; i < TrelvaneAudioProcessor::numPrograms; ++i)
            {
                const auto name = programs.getDisplayName (i);
                const auto key = std::to_string (i);
                if (! receiver->begin_preset (receiver, name.toRawUTF8(), key.c_str()))
                    break;
                receiver->add_plugin_id (receiver, &id);
                receiver->set_flags (receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
            }
            return true;
        };
        provider.get_extension = [] (const clap_preset_discovery_provider*, const char*) -> const void* { return nullptr; };
    }
};

const clap_preset_discovery_factory presetDiscoveryFactory {
    [] (const clap_preset_discovery_factory*) -> uint32_t { return 1; },
    [] (const clap_preset_discovery_factory*, uint32_t index) -> const clap_preset_discovery_provider_descriptor*
    { return index == 0 ? &programsProviderDescriptor : nullptr; },
    [] (const clap_preset_discovery_factory*, const clap_preset_discovery_indexer* indexer, const char* providerId)
        -> const clap_preset_discovery_provider*
    {
        if (providerId == nullptr || std::strcmp (providerId, programsProviderDescriptor.id) != 0)
            return nullptr;
        return &(new ProgramsProvider (indexer))->provider;
    },
};

const void* getFactory (const char* factoryId)
{
    if (std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &pluginFactory;
    if (std::strcmp (factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0
        || std::strcmp (factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return &presetDiscoveryFactory;
    return nullptr;
}
} // namespace

extern "C"
{
#pragma GCC diagnostic ignored "-Wattributes"
// Declared extern: a const object defined at namespace scope is otherwise local.
CLAP_EXPORT extern const clap_plugin_entry clap_entry;
const clap_plugin_entry clap_entry = {
    CLAP_VERSION,
    [] (const char*) { return true; },
    [] () {},
    getFactory,
};
}
