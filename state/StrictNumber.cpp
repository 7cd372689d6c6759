#include "state/StrictNumber.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <clocale>
#if JUCE_MAC || JUCE_IOS || JUCE_BSD
 #include <xlocale.h>
#endif

namespace StrictNumber
{
namespace
{
// Numbers are stored and exchanged with '.' as the decimal point, whatever
// locale the host process runs in (Qt and GTK hosts switch to the user's, and
// a German one would read "0.5" as 0 followed by junk). So the conversion uses
// its own "C" locale object instead of the process-wide one.
double parseInCLocale (const char* text, char** end)
{
#if JUCE_WINDOWS
    static const _locale_t cLocale = _create_locale (LC_ALL, "C");
    if (cLocale != nullptr)
        return _strtod_l (text, end, cLocale);
#else
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", (locale_t) 0);
    if (cLocale != (locale_t) 0)
        return strtod_l (text, end, cLocale);
#endif
    // Without a locale object (out of memory at the first call): refuse
    // rather than read in whatever locale the process has.
    *end = const_cast<char*> (text);
    return 0.0;
}
} // namespace

std::optional<double> parseFinite (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return std::nullopt;

    char* end = nullptr;
    errno = 0;
    const double value = parseInCLocale (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || errno == ERANGE || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<int> parseInteger (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto digits = trimmed.startsWithChar ('-') ? trimmed.substring (1) : trimmed;
    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;

    const int value = trimmed.getIntValue();
    if (juce::String (value) != trimmed)
        return std::nullopt;
    return value;
}
} // namespace StrictNumber
