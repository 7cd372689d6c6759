#include "NumberText.h"

#include <charconv>

juce::String NumberText::fixed (double value, int decimals)
{
    char buffer[64];
    const auto single = (double) (float) value;
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), single, std::chars_format::fixed, decimals);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

juce::String NumberText::withBoundedExponents (const juce::String& text)
{
    // The framework's reader gathers an exponent's digits in an int with no
    // limit, so "1e30805555555555555" overflows it: undefined behaviour, in
    // practice a wrapped exponent and a wrong number (0 for this one). Nine
    // digits never overflow it and already name infinity or zero, so any
    // longer run of digits after an 'e' (and its sign) is read as nine nines.
    constexpr int maximumDigits = 9;
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    auto p = text.getCharPointer();
    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        result += c;
        if (c != 'e' && c != 'E')
            continue;

        if (*p == '+' || *p == '-')
            result += p.getAndAdvance();

        while (*p == '0' && (p + 1).isDigit())
            result += p.getAndAdvance();

        int digits = 0;
        for (auto q = p; q.isDigit(); ++q)
            ++digits;

        if (digits > maximumDigits)
        {
            result += juce::String::repeatedString ("9", maximumDigits);
            p += digits;
        }
    }
    return result;
}

double NumberText::read (const juce::String& text)
{
    return withBoundedExponents (text).getDoubleValue();
}
