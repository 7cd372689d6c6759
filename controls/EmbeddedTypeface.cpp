#include "EmbeddedTypeface.h"
#include "TrelvaneBinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The two faces, made on first use and released with the framework's other
// shared objects when it shuts down (a plug-in unloaded, a program ending):
// a face outliving the framework would free its glyph caches after the
// framework's own bookkeeping for them is gone.
class EmbeddedFaces : public juce::DeletedAtShutdown
{
public:
    EmbeddedFaces()
        : regular (juce::Typeface::createSystemTypefaceFor (TrelvaneBinaryData::DejaVuSans_ttf,
                                                            (size_t) TrelvaneBinaryData::DejaVuSans_ttfSize)),
          bold (juce::Typeface::createSystemTypefaceFor (TrelvaneBinaryData::DejaVuSansBold_ttf,
                                                         (size_t) TrelvaneBinaryData::DejaVuSansBold_ttfSize))
    {
    }

    ~EmbeddedFaces() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr regular, bold;

    JUCE_DECLARE_SINGLETON (EmbeddedFaces, false)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedFaces)
} // namespace

juce::Typeface::Ptr EmbeddedTypeface::regularFace()
{
    return EmbeddedFaces::getInstance()->regular;
}

juce::Typeface::Ptr EmbeddedTypeface::boldFace()
{
    return EmbeddedFaces::getInstance()->bold;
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
