#include "plugin/TrelvaneAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
TEST (Programs, TenSlotsWithFallbackNames)
{
    TrelvaneAudioProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 10);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (p.getProgramName (i), "Program " + juce::String (i + 1));
    EXPECT_EQ (p.getProgramName (10), "");
    EXPECT_EQ (p.getProgramName (-1), "");
}

TEST (Programs, RenamingAffectsOnlyThatSlot)
{
    TrelvaneAudioProcessor p;
    juce::MemoryBlock before, after;
    p.getStateInformation (before);

    p.changeProgramName (2, "Wide vocal");
    EXPECT_EQ (p.getProgramName (2), "Wide vocal");
    EXPECT_EQ (p.getProgramName (1), "Program 2");
    p.getStateInformation (after);
    EXPECT_NE (before, after) << "names are part of the saved state";

    p.changeProgramName (2, "");
    EXPECT_EQ (p.getProgramName (2), "Program 3");
    p.changeProgramName (12, "ignored");
    EXPECT_EQ (p.getNumPrograms(), 10);

    // Names are kept to a length that the saved state always has room for.
    p.changeProgramName (4, juce::String::repeatedString ("ab", 100));
    EXPECT_EQ (p.getProgramName (4), juce::String::repeatedString ("ab", 64));
}

TEST (Programs, SlotsRecordWritesAndSelectionRestoresThem)
{
    TrelvaneAudioProcessor p;
    p.setParameter (0, 0.8f);
    p.setCurrentProgram (1);
    EXPECT_EQ (p.getParameter (0), 0.5f) << "slot 1 still holds the default";
    p.setParameter (0, 0.2f);
    p.setCurrentProgram (0);
    EXPECT_EQ (p.getParameter (0), 0.8f);
    p.setCurrentProgram (1);
    EXPECT_EQ (p.getParameter (0), 0.2f);
    EXPECT_EQ (p.getParameterText (6), "Off") << "slot 1's bypass, as the host reads it";

    p.setCurrentProgram (10);
    p.setCurrentProgram (-1);
    EXPECT_EQ (p.getCurrentProgram(), 1) << "indexes outside the table are ignored";
}

// Selecting a program retunes the engine to the program's values: flags and
// all five bands, exactly as if each value had been written (once the change
// has glided there).
TEST (Programs, SelectionChangesTheSound)
{
    TrelvaneAudioProcessor p;
    p.prepareToPlay (48000, 64);
    p.setCurrentProgram (1);
    p.setParameter (6, 1.0f);    // bypass1
    p.setParameter (15, 1.0f);   // solo2
    p.setParameter (9, 0.8f);    // freq2
    p.setParameter (13, 1.0f);   // type2: low-pass
    p.setCurrentProgram (0);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    p.processBlock (buffer, midi);

    TrelvaneAudioProcessor fresh;
    fresh.prepareToPlay (48000, 64);
    const auto& chain = p.getBandChain();
    const auto& expected = fresh.getBandChain();
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_FALSE (chain.bandBypass[k]);
        EXPECT_FALSE (chain.bandSolo[k]);
        EXPECT_EQ (chain.bandFilters[k].b0, expected.bandFilters[k].b0) << "band " << k + 1;
        EXPECT_EQ (chain.bandFilters[k].a1, expected.bandFilters[k].a1) << "band " << k + 1;
    }

    // The change glides; once its time has passed the program plays exactly.
    p.setCurrentProgram (1);
    for (int played = 0; played <= (int) (BandChain::transitionSeconds * 48000) + 64; played += 64)
        p.processBlock (buffer, midi);
    EXPECT_FALSE (chain.isInTransition());
    EXPECT_TRUE (chain.bandBypass[0]);
    EXPECT_TRUE (chain.bandSolo[1]);
    BandFilter lowPass;
    lowPass.design (BandFilter::lowPass, BandSettings::designFrequency ((double) 0.8f), 96000, 0.5, 0.0);
    EXPECT_EQ (chain.bandFilters[1].b0, lowPass.b0);
    EXPECT_EQ (chain.bandFilters[1].a2, lowPass.a2);
}
// Automation writing while the host switches programs: afterwards every value
// in effect is the one the current program remembers, so selecting that
// program again changes nothing. Each round starts one selection and one
// pass of writes over all forty parameters together; the writes run from the
// last parameter to the first, so they cross any pass a selection makes over
// the values in order.
TEST (Programs, WritesRacingSelectionsLeaveValuesAndProgramAgreeing)
{
    const int rounds = 20000;
    TrelvaneAudioProcessor p;
    std::atomic<int> startedRound { -1 }, finishedRound { -1 };

    std::thread writer ([&]
    {
        for (int round = 0; round < rounds; ++round)
        {
            while (startedRound.load() < round) {}
            for (int index = 39; index >= 0; --index)
                p.setParameter (index, (float) (round * 40 + index + 1) / 262144.0f);
            finishedRound.store (round);
        }
    });

    int disagreements = 0;
    for (int round = 0; round < rounds; ++round)
    {
        startedRound.store (round);
        for (volatile int delay = 0; delay < (round % 100) * 8; ++delay) {}
        p.setCurrentProgram (round % 2);
        while (finishedRound.load() < round) {}

        float inEffect[40];
        for (int index = 0; index < 40; ++index)
            inEffect[index] = p.getParameter (index);
        p.setCurrentProgram (p.getCurrentProgram());
        for (int index = 0; index < 40; ++index)
            if (p.getParameter (index) != inEffect[index])
            {
                ++disagreements;
                break;
            }
    }
    writer.join();

    EXPECT_EQ (disagreements, 0) << "of " << rounds << " rounds";
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
