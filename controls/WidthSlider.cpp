/*
 * Shows a band's Q knob as "Q: " and the Q with three decimals, through a two-piece law of the
 * normalised value.
 */
#include "WidthSlider.h"
#include "NumberText.h"

#include <cmath>

WidthSlider::WidthSlider (const juce::String& knobName)
    : ParameterKnob (knobName, ParameterTable::width)
{
}

WidthSlider::~WidthSlider() = default;

juce::String WidthSlider::getTextFromValue (double value)
{
    // The law's constants are single-precision numbers; the arithmetic is double.
    const double slope = (double) 0.8f, offset = (double) 0.1f, curve = (double) 6.4f;
    // Both pieces give about 0.5 at value 0.5, and value 1 gives about 6.5.
    const double q = value < 0.5 ? value * slope + offset
                                 : curve * value * value * value * value + offset;
    return "Q: " + NumberText::fixed (q, 3);
}
