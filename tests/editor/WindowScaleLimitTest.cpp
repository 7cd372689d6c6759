// How far the window may be enlarged on a given screen: up to twice the design
// size, and no further than the whole window fits the screen's user area.

#include "editor/TrelvaneAudioProcessorEditor.h"
#include "editor/WindowScaleLimit.h"

#include <gtest/gtest.h>

namespace
{
TEST (WindowScaleLimit, TheLargestWindowFitsTheUserArea)
{
    constexpr int w = TrelvaneAudioProcessorEditor::designWidth;
    constexpr int closed = TrelvaneAudioProcessorEditor::designHeight;
    constexpr int open = closed + StereoMapPanel::panelHeight;
    static_assert (w == 650 && closed == 543 && open == 763, "the sizes the window sizes below are worked out for");

    struct Case
    {
        const char* screen;
        juce::Rectangle<int> userArea;
        int designHeight;
        int windowWidth, windowHeight; // the window at the largest scale
    };
    const Case cases[] = {
        // A full-HD screen less a 40-pixel panel at the top: height decides.
        { "1920x1080 less a panel, map open", { 0, 40, 1920, 1040 }, open, 886, 1040 },
        { "1920x1080 less a panel, map closed", { 0, 40, 1920, 1040 }, closed, 1245, 1040 },
        // A small laptop screen: with the map open not even 100 % fits.
        { "1280x720, map open", { 0, 0, 1280, 720 }, open, 613, 720 },
        { "1280x720, map closed", { 0, 0, 1280, 720 }, closed, 862, 720 },
        // A portrait screen: width decides.
        { "800x1600 portrait, map open", { 0, 0, 800, 1600 }, open, 800, 939 },
        // A 4K screen (less a dock, on a second display) leaves room for 200 %.
        { "3840x2160 less a dock, map open", { 1920, 0, 3840, 2112 }, open, 1300, 1526 },
        { "3840x2160 less a dock, map closed", { 1920, 0, 3840, 2112 }, closed, 1300, 1086 },
        // No screen known: only the 200 % limit.
        { "no screen", {}, open, 1300, 1526 },
        // Smaller than half size cannot be helped: the half-size window.
        { "300x200", { 0, 0, 300, 200 }, open, 325, 382 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.screen);
        const double scale = WindowScaleLimit::largestScaleFor (c.userArea, w, c.designHeight);
        EXPECT_EQ (juce::roundToInt (w * scale), c.windowWidth);
        EXPECT_EQ (juce::roundToInt (c.designHeight * scale), c.windowHeight);
        EXPECT_GE (scale, WindowScaleLimit::smallestScale);
        EXPECT_LE (scale, WindowScaleLimit::largestScale);
    }
}
} // namespace
