#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How far the editor's window may be enlarged: up to twice its design size,
// and never beyond the user area of the screen it is on (the display less its
// panels and docks), so that the whole window, with the resize grip in its
// corner, stays within reach. The design height depends on whether the map is
// open, so the limit is asked again whenever that changes.
class WindowScaleLimit
{
public:
    static constexpr double smallestScale = 0.5;
    static constexpr double largestScale = 2.0;

    // The largest scale at which a window of the design size, rounded to whole
    // pixels, fits the user area: at most largestScale, and never below
    // smallestScale (a screen too small even for that cannot be helped). An
    // empty user area (no screen known) limits nothing beyond largestScale.
    static double largestScaleFor (juce::Rectangle<int> userArea, int designWidth, int designHeight);

    // The user area of the display the component is on, or of the main
    // display while it is not on screen; empty when no display is known (no
    // windowing system, as in a test run without a screen).
    static juce::Rectangle<int> userAreaFor (const juce::Component& component);
};
