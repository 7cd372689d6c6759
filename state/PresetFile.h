#pragma once

#include "state/ParameterTable.h"

#include <array>
#include <optional>

// One preset: the forty values as the readable XML text of the saved state's
// element, in the form every build reads ("<MYPLUGINSETTINGS gain1=... />").
// Read with the saved state's reader and all its refusals, and further
// refused unless it holds all forty values, each within 0 to 1, so that a
// preset never half applies. A preset holds no programs: loading one changes
// the values in effect only.
class PresetFile
{
public:
    using Values = std::array<double, ParameterTable::numParameters>;

    // Far more than the about 1.3 kB a preset takes; larger files are not
    // presets and are not read at all.
    static constexpr juce::int64 maximumBytes = 64 * 1024;
    static constexpr const char* extension = ".xml";

    struct Loaded
    {
        std::optional<Values> values;
        // Why there are none, in words for the user.
        juce::String problem;
    };

    // A preset's text (a file's or an embedded one's bytes).
    static Loaded fromText (const void* data, size_t sizeInBytes);
    // Refuses anything but a regular file (links followed) and never reads
    // more than maximumBytes + 1 bytes or waits for a writer.
    static Loaded load (const juce::File& file);
    // Whether `file` is, after following links, a regular file: not a
    // folder, a FIFO or a device.
    static bool isRegularFile (const juce::File& file);

    static juce::String textOf (const Values& values);

    // Why `name` cannot name a preset file (empty when it can): no empty
    // name, none longer than maximumNameLength, no leading dot or space, no
    // trailing dot or space, no control character, none of / \ : * ? " < > |
    // and none of the names Windows keeps for devices (CON, NUL, COM1, ...).
    // Names are refused rather than changed, so a preset is saved under the
    // name the user reads.
    static constexpr int maximumNameLength = 64;
    static juce::String nameProblem (const juce::String& name);

    static juce::File fileFor (const juce::File& folder, const juce::String& name);

    // Saves into `folder` (made if missing) through a temporary file in the
    // same folder, renamed over the preset's file, so a preset is never half
    // written. An existing preset of that name is replaced only when
    // `replaceExisting`.
    static juce::Result save (const juce::File& folder, const juce::String& name, const Values& values,
                              bool replaceExisting);
};
