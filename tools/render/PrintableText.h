#pragma once

#include <juce_core/juce_core.h>

// Text from the command line or the file system as it may appear inside the
// tool's one-line messages: control characters (line breaks, tabs, escape
// sequences) and the Unicode line and paragraph separators are shown as
// escapes ("\n", "\x1b", "\u2028"), a backslash as "\\"; the rest is kept.
// On Windows a backslash is the folder separator and is shown as it is: a
// path there cannot hold the characters that are escaped.
namespace PrintableText
{
    juce::String of (const juce::String& text);
}
