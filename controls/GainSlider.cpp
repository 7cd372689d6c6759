/*
 * Turns the gain knob's normalised value into decibel text.
 */
#include "GainSlider.h"
#include "NumberText.h"

#include <cmath>

GainSlider::GainSlider (const juce::String& knobName)
    : ParameterKnob (knobName, ParameterTable::gain), dbSpan (40.0)
{
}

GainSlider::~GainSlider() = default;

juce::String GainSlider::getTextFromValue (double value)
{
    // A value of 0.75 gives 0.25 × 40 = 10 dB, shown with two decimals.
    return NumberText::fixed ((value - 0.5) * dbSpan, 2) + " dB";
}
