#pragma once

#include <juce_graphics/juce_graphics.h>

// The one typeface every text of the editor is drawn with: DejaVu Sans, read
// into the plug-in's binary data when it is built. The framework's default
// sans-serif font is whichever the machine has (Liberation Sans on many
// desktops, something else again on other systems), so a text drawn with it
// changes shape and width from one user's machine to the next.
//
// Fonts made here hold their typeface: never call setBold or setTypefaceName
// on them, which would send the font back to the machine's lookup; ask for
// bold() instead.
class EmbeddedTypeface
{
public:
    static juce::Font plain (float height);
    static juce::Font bold (float height);

    // The embedded face matching a font's weight, whatever typeface it names.
    static juce::Typeface::Ptr faceFor (const juce::Font& font);

    // Makes the framework's own default font resolve to the embedded face too,
    // for text the framework draws itself (a text editor before its font is
    // set, a default label). Call on the message thread.
    static void useForFrameworkDefaults();

private:
    static juce::Typeface::Ptr regularFace();
    static juce::Typeface::Ptr boldFace();
};
