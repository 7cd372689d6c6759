/*
 * Turns each parameter's normalised 0-to-1 value into display text according to its field, and
 * parses typed text back to a value limited to 0 to 1. Both directions share the same scales: 40
 * dB centred on 0.5, a logarithmic sweep from 16 Hz to 22 kHz, plus or minus 45 degrees, a Q curve
 * in two pieces, and one value for each design.
 */
#include "state/ParameterText.h"

#include "dsp/BandFilter.h"
#include "dsp/BandSettings.h"
#include "state/ParameterTable.h"
#include "state/StrictNumber.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace ParameterText
{
namespace
{
using namespace ParameterTable;

// The same constants as the knobs: 40 dB across the gain and output knobs,
// 16 Hz to 22 kHz, a quarter turn either side of the middle.
constexpr double decibelSpan = 40.0;
constexpr double minimumHz = 16.0, maximumHz = 22000.0;
constexpr double maximumDegrees = 45.0;

// The nine designs in design order: the words hosts show, and the editor
// menu's short words, both read back.
const char* const designNames[BandFilter::numDesigns] = {
    "Low-pass", "High-pass", "Band-pass", "Band-pass 2", "Notch", "All-pass", "Peak", "Low shelf", "High shelf"
};
// These are indexed like designNames, and either spelling reads back as the same design.
const char* const designMenuWords[BandFilter::numDesigns] = {
    "LP", "HP", "BP", "BP2", "Notch", "AllPass", "Peak", "LowShelf", "HighShelf"
};

// As the knobs write numbers: the value as a 32-bit float, fixed point, '.'
// whatever the locale.
juce::String fixed (double value, int decimals)
{
    // Rounding through float first gives the digits of the 32-bit value the knobs hold.
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), (double) (float) value,
                                       std::chars_format::fixed, decimals);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

double qOf (double value)
{
    const double slope = (double) 0.8f, offset = (double) 0.1f, curve = (double) 6.4f;
    // The two pieces meet at 0.5: 0.5*0.8+0.1 = 0.5 and 6.4*0.0625+0.1 = 0.5. Value 0 gives 0.1
    // and value 1 gives about 6.5.
    return value < 0.5 ? value * slope + offset : curve * value * value * value * value + offset;
}

// The text without the given unit at its end (any case, spaces around).
juce::String withoutSuffix (const juce::String& text, const juce::String& unit, bool& found)
{
    // Counted in characters, not bytes: the degree sign is two bytes of UTF-8.
    const auto trimmed = text.trim();
    // found tells the caller whether this unit matched, so the frequency case can try kHz, then k,
    // then Hz.
    found = trimmed.endsWithIgnoreCase (unit);
    return found ? trimmed.dropLastCharacters (unit.length()).trim() : trimmed;
}

std::optional<double> number (const juce::String& text)
{
    return StrictNumber::parseFinite (text.trim());
}

std::optional<double> limited (double value)
{
    // Infinity or NaN gives nothing rather than a clamped end, while any finite value is clamped
    // into 0 to 1.
    if (! std::isfinite (value))
        return std::nullopt;
    return juce::jlimit (0.0, 1.0, value);
}

std::optional<double> onOrOff (const juce::String& text)
{
    const auto t = text.trim();
    if (t.equalsIgnoreCase ("on"))
        return 1.0;
    if (t.equalsIgnoreCase ("off"))
        return 0.0;
    if (const auto n = number (t))
        return limited (*n);
    return std::nullopt;
}
} // namespace

juce::String name (int index)
{
    if (! isValidIndex (index))
        return {};
    static const char* const fieldNames[fieldsPerBand] = { "Gain", "Frequency", "Q", "Angle", "Output", "Type", "Bypass", "Solo" };
    return group (index) + " " + fieldNames[(int) fieldOf (index)];
}

juce::String group (int index)
{
    return isValidIndex (index) ? "Band " + juce::String (bandOf (index) + 1) : juce::String();
}

bool isSwitch (int index)
{
    return isValidIndex (index) && (fieldOf (index) == bypass || fieldOf (index) == solo);
}

juce::String valueText (int index, double value)
{
    if (! isValidIndex (index))
        return {};

    switch (fieldOf (index))
    {
        case gain:
        case level:
            // Value 0.2 prints as (0.2-0.5)*40 = -12.0 dB.
            return fixed ((value - 0.5) * decibelSpan, 1) + " dB";
        case freq:
        {
            // Value 0.5 gives 16 * (22000/16)^0.5, about 593 Hz.
            const float hz = (float) (minimumHz * std::pow (maximumHz / minimumHz, value));
            if (hz < 1000.0f)
                return juce::String ((int) ((double) hz + 0.5)) + " Hz";
            return fixed (hz / 1000.0f, hz < 10000.0f ? 2 : 1) + " kHz";
        }
        case width:
            return "Q " + fixed (qOf (value), 2);
        case angle:
            // Value 0.1 prints as (0.1-0.5)*90 = -36.0 deg, and 0 and 1 print the ends at 45
            // degrees.
            return fixed ((value - 0.5) * 2.0 * maximumDegrees, 1) + " deg";
        case type:
        {
            const int design = BandSettings::designIndex (value);
            return design < 0 ? juce::String ("Off") : juce::String (designNames[design]);
        }
        case bypass:
            return BandSettings::bypassFlag (value) ? "On" : "Off";
        case solo:
            return BandSettings::soloFlag (value) ? "On" : "Off";
    }
    return {};
}

std::optional<double> valueFromText (int index, const juce::String& text)
{
    if (! isValidIndex (index))
        return std::nullopt;

    bool found = false;
    switch (fieldOf (index))
    {
        case gain:
        case level:
            if (const auto db = number (withoutSuffix (text, "dB", found)))
                return limited (*db / decibelSpan + 0.5);
            return std::nullopt;
        case freq:
        {
            // "1.2 kHz", "1.2k", "500hz", "500": kilohertz only with a k.
            auto kilo = withoutSuffix (text, "kHz", found);
            // The kilohertz suffixes are tried first because Hz alone would also match "1.2 kHz"
            // and leave "1.2 k", which is no number.
            if (! found)
                kilo = withoutSuffix (text, "k", found);
            std::optional<double> hz;
            if (found)
            {
                if (const auto kilohertz = number (kilo))
                    hz = *kilohertz * 1000.0;
            }
            else
                hz = number (withoutSuffix (text, "Hz", found));
            if (! hz)
                return std::nullopt;
            // 0 Hz and below name the knob's lower end.
            return *hz <= minimumHz ? 0.0 : limited (std::log (*hz / minimumHz) / std::log (maximumHz / minimumHz));
        }
        case width:
        {
            // "Q 0.50", "Q: 0.5", "q0.5" or the bare number.
            auto t = text.trim();
            if (t.startsWithIgnoreCase ("Q"))
                t = t.substring (1).trimStart();
            if (t.startsWithChar (':'))
                t = t.substring (1);
            const auto q = number (t);
            if (! q)
                return std::nullopt;
            // A Q at or below 0.1 is the floor of the curve, value 0.
            if (*q <= 0.1)
                return 0.0;
            // This inverts qOf: Q 0.3 gives (0.3-0.1)/0.8 = 0.25, and Q 6.5 gives
            // (6.4*0.0625/0.4)^0.25 = 1.
            return limited (*q < 0.5 ? (*q - 0.1) / 0.8 : std::pow ((*q - 0.1) * 0.0625 / 0.4, 0.25));
        }
        case angle:
        {
            auto t = withoutSuffix (text, "deg", found);
            if (! found)
                t = withoutSuffix (text, juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")), found);
            if (const auto degrees = number (t))
                return limited (*degrees / (2.0 * maximumDegrees) + 0.5);
            return std::nullopt;
        }
        case type:
        {
            const auto t = text.trim();
            // Off reads as 0, and design d reads as 1/(d+1) rounded to float, so Peak (design 6)
            // gives 1/7 and Low-pass gives 1.
            if (t.equalsIgnoreCase ("Off"))
                return 0.0;
            // The value the editor's menu writes for the design.
            for (int design = 0; design < BandFilter::numDesigns; ++design)
                if (t.equalsIgnoreCase (designNames[design]) || t.equalsIgnoreCase (designMenuWords[design]))
                    return (double) (float) (1.0 / (design + 1));
            // A bare number is taken as the stored value itself, clamped.
            if (const auto n = number (t))
                return limited (*n);
            return std::nullopt;
        }
        case bypass:
        case solo:
            return onOrOff (text);
    }
    return std::nullopt;
}
} // namespace ParameterText
