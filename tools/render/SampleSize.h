#pragma once

#include <juce_core/juce_core.h>

// The sample sizes the framework's WAV and AIFF readers decode: 8, 16, 24
// and 32 bits. For any other size a header gives they decode nothing (the
// buffer keeps what it held), report no audio where their frame size wraps,
// or, where a frame is larger than their scratch buffer, read zero frames
// at a time, for ever.
namespace SampleSize
{
    inline bool isDecodable (unsigned int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

    // The refusal, without the file's name.
    inline juce::String problem (unsigned int bits)
    {
        return "input has no usable audio: its header gives " + juce::String (bits) + " bits per sample (8, 16, 24 or 32 expected)";
    }
}
