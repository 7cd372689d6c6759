// Arbitrary bytes as a saved state for a prepared, playing processor, then a
// block of noise. The state saved afterwards is the one saved before (the
// block was refused) or exactly what the block says (it was taken); the
// audio stays finite. What the block says is read here with the framework's
// XML parser and the C library's number reader, not with the plug-in's code.
#include "FuzzCheck.h"

#include "plugin/TrelvaneAudioProcessor.h"
#include "state/ParameterStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
struct SavedValues
{
    int program = -1;
    std::map<juce::String, juce::String> attributes;
};

// Our own block format, read back with the framework's parser only.
std::optional<SavedValues> readBlock (const void* data, size_t size)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
    if (xml == nullptr)
        return std::nullopt;
    SavedValues saved;
    for (int a = 0; a < xml->getNumAttributes(); ++a)
        saved.attributes[xml->getAttributeName (a)] = xml->getAttributeValue (a);
    return saved;
}

SavedValues save (TrelvaneAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto saved = readBlock (block.getData(), block.getSize());
    FUZZ_CHECK (saved.has_value(), "the processor saved a block its own format cannot read");
    saved->program = (int) std::strtol (saved->attributes["current_program"].toRawUTF8(), nullptr, 10);
    return *saved;
}

double numberOf (const juce::String& text)
{
    return std::strtod (text.toRawUTF8(), nullptr);
}

void playNoise (TrelvaneAudioProcessor& processor, juce::Random& random)
{
    juce::AudioBuffer<float> buffer (2, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            FUZZ_CHECK (std::isfinite (buffer.getSample (c, i)), "output sample %d of channel %d is not finite", i, c);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;

    TrelvaneAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::Random random (1234);
    playNoise (processor, random);

    const auto before = save (processor);

    // A copy in a heap block of the exact size, so that a read past the end
    // is seen by the address sanitizer.
    juce::HeapBlock<uint8_t> copy (juce::jmax ((size_t) 1, size));
    if (size > 0)
        std::memcpy (copy.get(), data, size);
    processor.setStateInformation (size > 0 ? copy.get() : nullptr, (int) size);
    playNoise (processor, random);

    const auto after = save (processor);
    if (after.attributes == before.attributes)
        return 0;   // refused, or it said what was there already

    // Taken: every value must be what the block says, limited to 0 to 1,
    // and every value it does not mention as it was.
    const auto block = readBlock (data, size);
    FUZZ_CHECK (block.has_value(), "the state changed after a block the framework cannot read");

    const auto programText = block->attributes.find ("current_program");
    FUZZ_CHECK (after.program == (programText != block->attributes.end() ? std::strtol (programText->second.toRawUTF8(), nullptr, 10) : before.program),
                "program after %d, before %d", after.program, before.program);

    for (int i = 0; i < ParameterStore::size(); ++i)
    {
        const auto id = ParameterStore::getName (i).toString();
        const auto afterValue = numberOf (after.attributes.at (id));
        FUZZ_CHECK (std::isfinite (afterValue) && afterValue >= 0.0 && afterValue <= 1.0,
                    "%s saved as %s", id.toRawUTF8(), after.attributes.at (id).toRawUTF8());

        const auto given = block->attributes.find (id);
        if (given == block->attributes.end())
        {
            FUZZ_CHECK (afterValue == numberOf (before.attributes.at (id)), "%s changed without being given", id.toRawUTF8());
            continue;
        }
        const double expected = juce::jlimit (0.0, 1.0, numberOf (given->second));
        FUZZ_CHECK (afterValue == expected, "%s given \"%s\", saved as %s", id.toRawUTF8(),
                    given->second.toRawUTF8(), after.attributes.at (id).toRawUTF8());
    }

    // The block saved now restores to itself in a fresh processor.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    TrelvaneAudioProcessor other;
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedAgain;
    other.getStateInformation (savedAgain);
    FUZZ_CHECK (saved == savedAgain, "a saved state does not restore to itself");
    return 0;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
