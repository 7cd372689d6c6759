#pragma once

#include "state/ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What every knob of the editor does with the mouse and typed text, whatever
// its parameter:
// - a vertical drag moves it, one tenth as fast while Shift is held, whatever
//   the mouse's speed (pressing or releasing Shift mid-drag never jumps);
// - one wheel notch moves it by wheelStepPerNotch of its range, the same
//   step the map's handles take for the same parameter;
// - typed text is read as its parameter's values are everywhere (see
//   ParameterText), units and all.
// The knob's value text stays its subclass's own.
class ParameterKnob : public juce::Slider
{
public:
    ParameterKnob (const juce::String& knobName, ParameterTable::Field fieldShown);
    ~ParameterKnob() override;

    // One notch of a mouse wheel (a delta of 50/256 in the framework's units,
    // as X11 and most mice report it) moves a parameter by this much of its
    // normalised range: 1 dB of gain or output, 2.25 degrees of angle.
    static constexpr double wheelStepPerNotch = 1.0 / 40.0;
    static constexpr double fineDragRatio = 0.1;
    // The normalised change a wheel movement asks for.
    static double wheelChange (const juce::MouseWheelDetails& wheel) noexcept;

    // The value typed text names, or the knob's own value when it names none.
    double getValueFromText (const juce::String& text) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    const ParameterTable::Field field;

private:
    // The framework's drag follows the distance from where the press was;
    // handing it a position that moved only a tenth of the way while Shift
    // is down keeps its own handling (ends, gestures) intact.
    juce::Point<float> lastMousePosition, slowedPosition;
    juce::Time lastWheelTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterKnob)
};
