#include "ParameterKnob.h"

#include "state/ParameterText.h"

#include <cmath>

ParameterKnob::ParameterKnob (const juce::String& knobName, ParameterTable::Field fieldShown)
    : juce::Slider (knobName), field (fieldShown)
{
    // Ctrl no longer swaps to the framework's speed-dependent drag: Shift is
    // the one fine control, and it does not depend on how fast the mouse goes.
    setVelocityModeParameters (1.0, 1, 0.0, false);
}

ParameterKnob::~ParameterKnob() = default;

double ParameterKnob::wheelChange (const juce::MouseWheelDetails& wheel) noexcept
{
    constexpr double deltaPerNotch = 50.0 / 256.0;
    const double delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    return (wheel.isReversed ? -delta : delta) / deltaPerNotch * wheelStepPerNotch;
}

double ParameterKnob::getValueFromText (const juce::String& text)
{
    const auto value = ParameterText::valueFromText (ParameterTable::indexOf (0, field), text);
    return value ? *value : getValue();
}

void ParameterKnob::mouseDown (const juce::MouseEvent& e)
{
    lastMousePosition = slowedPosition = e.position;
    juce::Slider::mouseDown (e);
}

void ParameterKnob::mouseDrag (const juce::MouseEvent& e)
{
    const auto moved = e.position - lastMousePosition;
    lastMousePosition = e.position;
    slowedPosition += moved * (e.mods.isShiftDown() ? (float) fineDragRatio : 1.0f);
    juce::Slider::mouseDrag (e.withNewPosition (slowedPosition));
}

void ParameterKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const double change = wheelChange (wheel);
    if (! isEnabled() || e.mods.isAnyMouseButtonDown() || change == 0.0)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }
    // Some systems deliver one wheel event twice; the framework skips the
    // copy by its time, and so does this.
    if (e.eventTime == lastWheelTime)
        return;
    lastWheelTime = e.eventTime;

    // One notch is one gesture, as a drag is.
    const ScopedDragNotification gesture (*this);
    setValue (juce::jlimit (0.0, 1.0, getValue() + change), juce::sendNotificationSync);
}
