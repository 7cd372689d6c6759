#pragma once

// The embedded PNGs decoded on their own, not through KnobImages, so that the
// tests of KnobImages and of the drawing do not take their expectations from
// the code under test.

#include "TrelvaneBinaryData.h"

#include <juce_graphics/juce_graphics.h>

namespace picturetest
{
// Embedded symbol of a picture at a density: ("freqStrip5", 1) is
// freqStrip5_png, ("freqStrip5", 2) is freqStrip5_2x_png.
inline juce::String resourceName (const juce::String& picture, int density)
{
    return picture + (density == 1 ? juce::String() : "_" + juce::String (density) + "x") + "_png";
}

inline juce::Image decodeResource (const juce::String& name)
{
    int size = 0;
    const char* data = TrelvaneBinaryData::getNamedResource (name.toRawUTF8(), size);
    if (data == nullptr)
        return {};
    juce::MemoryInputStream stream (data, (size_t) size, false);
    return juce::PNGImageFormat().decodeImage (stream).convertedToFormat (juce::Image::ARGB);
}
} // namespace picturetest
