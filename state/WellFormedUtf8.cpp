#include "state/WellFormedUtf8.h"

#include <limits>

bool WellFormedUtf8::check (const char* text, std::size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (size_t i = 0; i < length;)
    {
        const unsigned lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned lowest = 0x80, highest = 0xbf; // the range of the second byte
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            if (lead == 0xe0)
                lowest = 0xa0; // below is an overlong form
            else if (lead == 0xed)
                highest = 0x9f; // above are the surrogates
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            if (lead == 0xf0)
                lowest = 0x90; // below is an overlong form
            else if (lead == 0xf4)
                highest = 0x8f; // above is beyond U+10FFFF
        }
        else
            return false; // a continuation byte, an overlong lead or one no character has
        if (length - i <= extra || bytes[i + 1] < lowest || bytes[i + 1] > highest)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

std::optional<juce::String> WellFormedUtf8::toString (const char* text, std::size_t length)
{
    if (length > (std::size_t) std::numeric_limits<int>::max() || ! check (text, length))
        return std::nullopt;
    return juce::String::fromUTF8 (text, (int) length);
}
