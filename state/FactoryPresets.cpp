/*
 * Lists the bundled presets as name, description and resource file name. It loads one by searching
 * the embedded resources for the one whose original file name matches, then parsing it like any
 * preset text.
 */
#include "state/FactoryPresets.h"

#include "TrelvaneBinaryData.h"

#include <cstring>
#include <iterator>

namespace
{
// entry and load both index this array in its written order, so an index picks the same preset in
// each.
const FactoryPresets::Entry entries[] = {
    { "Right hi-hats brighter", "High shelf +6 dB from 8 kHz on the right side only", "right-hihats-brighter.xml" },
    { "Left guitar boom tamed", "Peak -6 dB at 200 Hz on the left side only", "left-guitar-boom-tamed.xml" },
    { "Centre vocal de-esser", "Narrow peak -8 dB at 6.5 kHz in the centre; hard-panned sources lose only about 2.4 dB",
      "centre-vocal-deesser.xml" },
    { "Centre vocal presence", "Broad peak +4 dB at 3 kHz in the centre", "centre-vocal-presence.xml" },
    { "Wider lows", "Low shelf -6 dB below 150 Hz in the centre: the lows of the sides stand out",
      "wider-lows.xml" },
    { "Left rumble filter", "High-pass at 80 Hz on the left side only", "left-rumble-filter.xml" },
    { "Left guitar bite softened", "Peak -5 dB at 3 kHz half way to the left (-30 deg)",
      "left-guitar-bite-softened.xml" },
    { "Centre kick punch", "Peak +5 dB at 60 Hz in the centre", "centre-kick-punch.xml" },
    { "Right room darker", "Low-pass at 5 kHz on the right side only", "right-room-darker.xml" },
};
} // namespace

int FactoryPresets::size()
{
    return (int) std::size (entries);
}

const FactoryPresets::Entry& FactoryPresets::entry (int index)
{
    // entry only asserts the range, while load checks it and returns an error instead.
    jassert (index >= 0 && index < size());
    return entries[index];
}

PresetFile::Loaded FactoryPresets::load (int index)
{
    if (index < 0 || index >= size())
        return { std::nullopt, "there is no such factory preset" };

    // The first resource with a matching original file name wins. A name that matches no resource
    // falls through to the missing-from-build error.
    for (int i = 0; i < TrelvaneBinaryData::namedResourceListSize; ++i)
    {
        if (std::strcmp (TrelvaneBinaryData::originalFilenames[i], entries[index].fileName) != 0)
            continue;
        int size = 0;
        const auto* data = TrelvaneBinaryData::getNamedResource (TrelvaneBinaryData::namedResourceList[i], size);
        // A negative size is clamped to zero, which fromText reports as empty.
        return PresetFile::fromText (data, (size_t) juce::jmax (0, size));
    }
    return { std::nullopt, "the factory preset is missing from this build" };
}
