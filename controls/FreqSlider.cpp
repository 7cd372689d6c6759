/*
 * Turns the frequency knob's normalised value into text in Hz or kHz.
 */
#include "FreqSlider.h"
#include "NumberText.h"

#include <cmath>

FreqSlider::FreqSlider (const juce::String& knobName)
    : ParameterKnob (knobName, ParameterTable::freq), minFrequency (16.0), maxFrequency (22000.0)
{
}

FreqSlider::~FreqSlider() = default;

juce::String FreqSlider::getTextFromValue (double value)
{
    // A value of 0.5 gives 16 × 1375^0.5 ≈ 593 Hz, and a value of 1 gives 22000 Hz.
    const float hz = (float) (minFrequency * std::pow (maxFrequency / minFrequency, value));

    // Below 10 kHz the value is rounded to whole hertz.
    if (hz < 10000.0f)
        return juce::String ((int) ((double) hz + 0.5)) + " Hz";

    return NumberText::fixed (hz / 1000.0f, 1) + " kHz";
}
