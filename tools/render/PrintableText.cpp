/*
 * Copies the text one code point at a time into a string reserved at the input's UTF-8 size, the
 * least the result can need, escaping as it goes.
 */
#include "PrintableText.h"

namespace PrintableText
{
juce::String of (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '\\')
#if JUCE_WINDOWS
            result += c;
#else
            // Doubled, so a name holding a backslash and "n" prints as "\\n" and never looks like
            // the escape for a line break.
            result << "\\\\";
#endif
        else if (c == '\n')
            result << "\\n";
        else if (c == '\r')
            result << "\\r";
        else if (c == '\t')
            result << "\\t";
        else if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            result << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else if (c == 0x2028 || c == 0x2029 || c == 0x85)
            result << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
        else
            result += c;
    }
    return result;
}
} // namespace PrintableText
