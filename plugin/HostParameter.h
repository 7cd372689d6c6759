#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TrelvaneAudioProcessor;

// One of the forty parameters as the framework's wrappers hand it to a host.
// The value, the default and the name come from the processor's index-based
// interface, so the processor stays the one place that holds values; what
// this adds is the text of any value a host asks about and the value of a
// text a user types into the host's own controls (ParameterText). The
// wrappers give hosts those two only through parameter objects: for the
// index-based interface alone they answer with the current value's text
// whatever value is asked about, and read no text at all.
//
// Its id is what each wrapper has always made the host's identifier from, so
// that sessions and automation find their parameters: the index as text
// ("0" ... "39") for the VST3 and the CLAP, whose ids are its hash, and the
// parameter's name ("gain1") for the LV2, whose URIs end in it.
class HostParameter : public juce::AudioProcessorParameterWithID
{
public:
    HostParameter (TrelvaneAudioProcessor& owner, int indexInProcessor, const juce::String& hostId);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;

    juce::String getText (float value, int maximumStringLength) const override;
    // From the stored value, not its 32-bit view: a state may hold a value
    // (a bypass of 1e-50, say) that plays differently from what its rounded
    // view would read.
    juce::String getCurrentValueAsText() const override;
    // The value the text names; a text that names none gives the current
    // value, so that a host that applies the answer changes nothing (the
    // VST3 and CLAP wrappers take any answer as a reading).
    float getValueForText (const juce::String& text) const override;
    // The processor's index of this parameter (the same as the position in
    // the processor's list, where the processor puts it).
    int getIndex() const noexcept { return index; }

private:
    TrelvaneAudioProcessor& processor;
    const int index;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostParameter)
};
