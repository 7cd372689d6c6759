#include "EmbeddedTypeface.h"
#include "TrelvaneBinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::Typeface::Ptr EmbeddedTypeface::regularFace()
{
    // Created once, on first use; a function-local static is thread-safe.
    static const juce::Typeface::Ptr face =
        juce::Typeface::createSystemTypefaceFor (TrelvaneBinaryData::DejaVuSans_ttf,
                                                 (size_t) TrelvaneBinaryData::DejaVuSans_ttfSize);
    return face;
}

juce::Typeface::Ptr EmbeddedTypeface::boldFace()
{
    static const juce::Typeface::Ptr face =
        juce::Typeface::createSystemTypefaceFor (TrelvaneBinaryData::DejaVuSansBold_ttf,
                                                 (size_t) TrelvaneBinaryData::DejaVuSansBold_ttfSize);
    return face;
}

juce::Font EmbeddedTypeface::plain (float height)
{
    return juce::Font (regularFace()).withHeight (height);
}

juce::Font EmbeddedTypeface::bold (float height)
{
    return juce::Font (boldFace()).withHeight (height);
}

juce::Typeface::Ptr EmbeddedTypeface::faceFor (const juce::Font& font)
{
    return font.isBold() ? boldFace() : regularFace();
}

void EmbeddedTypeface::useForFrameworkDefaults()
{
    // Replaces the face only when it differs, and then clears the
    // framework's cache of faces already looked up under the default name.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (regularFace());
}
