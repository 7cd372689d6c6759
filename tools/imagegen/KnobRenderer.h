#pragma once

#include "PanelGeometry.h"
#include <juce_graphics/juce_graphics.h>

namespace imagegen
{
// Renders one knob's film strip: 69 frames stacked from top (lowest value) to
// bottom (highest value), each a knurled metal knob with a coloured cap and a
// white pointer, over a soft shadow falling to the lower left.
//
// density is the number of pixels per design pixel in each direction: 1 for
// the design size, 2 for screens that show twice the detail. The drawing is
// the same at every density; only the pixel grid it lands on is finer.
class KnobRenderer
{
public:
    static juce::Colour capColour (Row row);

    // The whole strip, (density * frameWidth) x (69 * density * frameHeight).
    static juce::Image renderStrip (const KnobPlacement& knob, int density = 1);

    // One frame, (density * frameWidth) x (density * frameHeight); frame 0 to 68.
    static juce::Image renderFrame (const KnobPlacement& knob, int frame, int density = 1);

    // Pointer angle of a frame, radians clockwise from twelve o'clock.
    static float pointerAngle (Row row, int frame);

private:
    static juce::Image renderShadow (const KnobPlacement& knob, int density);
    static void paintKnob (juce::Graphics& g, const KnobPivot& pivot, float angle, juce::Colour cap);
};
} // namespace imagegen
