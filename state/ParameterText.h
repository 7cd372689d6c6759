#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Readable names and value texts of the forty parameters for hosts and for
// what users type ("Band 2 Frequency", "593 Hz", "1.20 kHz", "-12.0 dB",
// "Q 0.50", "-36.0 deg", "Peak", "On"), and the way back from such a text.
// The stored values stay normalised 0 to 1; these only describe them.
namespace ParameterText
{
    // "Band 1 Gain" ... "Band 5 Solo"; empty for an index outside the list.
    juce::String name (int index);
    // The band's group as hosts show it: "Band 1" ... "Band 5".
    juce::String group (int index);

    // The text of value for the parameter at index.
    juce::String valueText (int index, double value);

    // The value a text names, limited to 0 to 1: a number, with or without
    // its unit in any case and spacing ("-6", "-6dB", "+3", "1.2k", "10k",
    // "1.2 kHz", "500hz", "45deg", "45°", "Q 0.5", "Q: 0.5"), or for type,
    // bypass and solo one of their words (the host's or the editor menu's).
    // Nothing for any other text.
    std::optional<double> valueFromText (int index, const juce::String& text);

    // Whether the parameter is a switch (bypass, solo): its values are 0 and 1.
    bool isSwitch (int index);
}
