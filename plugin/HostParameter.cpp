/*
 * Forwards every host call to the processor's index-based interface for this index, so values live
 * only in the processor; text in both directions goes through ParameterText with the same index.
 */
#include "plugin/HostParameter.h"

#include "plugin/TrelvaneAudioProcessor.h"
#include "state/ParameterText.h"

// The processor's index-based calls used below are deprecated in the framework, so those warnings
// are silenced up to the end of the file.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

HostParameter::HostParameter (TrelvaneAudioProcessor& owner, int indexInProcessor, const juce::String& hostId)
    : AudioProcessorParameterWithID (juce::ParameterID (hostId), ParameterText::name (indexInProcessor)),
      processor (owner),
      index (indexInProcessor)
{
}

float HostParameter::getValue() const
{
    // The processor hands back its stored double rounded to float.
    return processor.getParameter (index);
}

void HostParameter::setValue (float newValue)
{
    // Limited to 0 to 1 (or ignored) there, as every other way in.
    processor.setParameter (index, newValue);
}

float HostParameter::getDefaultValue() const
{
    return processor.getParameterDefaultValue (index);
}

juce::String HostParameter::getText (float value, int maximumStringLength) const
{
    // The text is cut to the host's maximum length.
    return ParameterText::valueText (index, (double) value).substring (0, maximumStringLength);
}

juce::String HostParameter::getCurrentValueAsText() const
{
    return processor.getParameterText (index);
}

float HostParameter::getValueForText (const juce::String& text) const
{
    if (const auto value = ParameterText::valueFromText (index, text))
        return (float) *value;
    return getValue();
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
