/*
 * Finds the largest window scale whose design size fits the user area of the component's display,
 * using the primary display while the component is off screen, and clamps it between the class's
 * smallest and largest scales.
 */
#include "editor/WindowScaleLimit.h"

double WindowScaleLimit::largestScaleFor (juce::Rectangle<int> userArea, int designWidth, int designHeight)
{
    if (userArea.isEmpty() || designWidth <= 0 || designHeight <= 0)
        return largestScale;

    // The design size times this rounds to at most the area's own size.
    const double fit = juce::jmin ((double) userArea.getWidth() / designWidth,
                                   (double) userArea.getHeight() / designHeight);
    // For example, a 1920 x 1040 user area and a 650 x 543 design give fit = min(2.95, 1.915) =
    // 1.915, which lies within 0.5 to 2.0 and is returned unchanged.
    return juce::jlimit (smallestScale, largestScale, fit);
}

juce::Rectangle<int> WindowScaleLimit::userAreaFor (const juce::Component& component)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    const juce::Displays::Display* display = nullptr;
    // Screen bounds only place the window on a display while it is showing.
    if (component.isShowing())
        display = displays.getDisplayForRect (component.getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}
