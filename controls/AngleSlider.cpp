/*
 * Turns the angle knob's normalised value into its degree text.
 */
#include "AngleSlider.h"
#include "NumberText.h"

#include <cmath>

AngleSlider::AngleSlider (const juce::String& knobName)
    : ParameterKnob (knobName, ParameterTable::angle), maxAngle (45.0)
{
}

AngleSlider::~AngleSlider() = default;

juce::String AngleSlider::getTextFromValue (double value)
{
    // A value of 0.75 gives 0.25 × 2 × 45 = 22.5, shown as 22.5 deg.
    return NumberText::fixed ((value - 0.5) * 2.0 * maxAngle, 1) + " deg";
}
