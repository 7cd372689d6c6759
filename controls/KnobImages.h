#pragma once

#include <juce_graphics/juce_graphics.h>

// Frames in every knob film strip; frame 0 (top) is the lowest value,
// frame 68 (bottom) the highest.
constexpr int stripFrameCount = 69;

// The embedded pictures of the editor: the background and one film strip per
// knob, selected by the knob's index 1 to 25 (5 x row + band, rows gain,
// frequency, Q, angle, output level). Decoded images always come from the
// framework's image cache, so measuring and painting share one decode.
//
// Every picture comes at two densities: 1, the design size, and 2, twice the
// width and height of the same drawing, for screens and window sizes that put
// more than one device pixel on each design pixel.
class KnobImages
{
public:
    struct Block
    {
        const void* data = nullptr;
        int size = 0;   // exact length of the PNG in bytes

        bool isEmpty() const noexcept { return data == nullptr; }
    };

    // The embedded PNG of a knob's strip; empty for an index outside 1 to 25
    // or a density other than 1 or 2.
    static Block stripBlock (int knobIndex, int density = 1) noexcept;

    // The embedded PNG of the panel background; empty for a density other
    // than 1 or 2.
    static Block backgroundBlock (int density = 1) noexcept;

    // The decoded strip; null where stripBlock is empty or the block does not
    // decode.
    static juce::Image getStrip (int knobIndex, int density = 1);

    // The decoded background; null where backgroundBlock is empty or the block
    // does not decode.
    static juce::Image getBackground (int density = 1);

    // Height of one frame of a strip (integer division by the frame count).
    static int frameHeight (const juce::Image& strip) noexcept { return strip.getHeight() / stripFrameCount; }

    // The density to draw from when one design pixel spans this many device
    // pixels across: 2 for anything above 1, where stretching the design-size
    // pictures would blur them, else 1, which at exactly 1 is copied pixel for
    // pixel. Scales within rounding error of 1 count as 1.
    static int densityForScale (float physicalPixelScale) noexcept;

    // The density for what g draws to: its transforms, the component
    // transforms above it and the display's scale all count.
    static int densityFor (juce::Graphics& g);

    // Draws the background over the design rectangle (0, 0) to (650, 543) of
    // g, from the pictures of g's density.
    static void drawBackground (juce::Graphics& g);

private:
    static juce::Image fromCache (const Block& block);
};
