// Automation on one thread, state saving and program selection on another,
// processing on a third, the message loop delivering change messages on the
// main thread: no data race (run under ThreadSanitizer), no lock on the audio
// thread, and the audio stays finite throughout.
#include "dsp/BandSettings.h"
#include "plugin/TrelvaneAudioProcessor.h"
#include "state/StateBlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

TEST (Concurrency, AutomationSavingProgramsAndAudioTogether)
{
    TrelvaneAudioProcessor processor;
    processor.prepareToPlay (48000, 256);
    ChangeCounter counter;
    processor.addChangeListener (&counter);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, automationWrites { 0 }, saves { 0 };
    std::atomic<bool> allFinite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        long n = 0;
        while (running.load())
        {
            for (int i = 0; i < 256; ++i)
            {
                buffer.setSample (0, i, 0.5f * (float) std::sin (0.05 * (double) (n + i)));
                buffer.setSample (1, i, 0.3f * (float) std::sin (0.031 * (double) (n + i)));
            }
            n += 256;
            processor.processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (0, i)) || ! std::isfinite (buffer.getSample (1, i)))
                    allFinite.store (false);
            ++blocks;
        }
    });

    std::thread automation ([&]
    {
        std::mt19937 random (1);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        while (running.load())
        {
            const int index = (int) (random() % 40);
            processor.setParameter (index, index % 8 >= 6 ? (float) (random() % 2) : unit (random));
            (void) processor.getParameter ((int) (random() % 40));
            ++automationWrites;
        }
    });

    std::thread host ([&]
    {
        std::mt19937 random (2);
        while (running.load())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            (void) processor.getParameterText ((int) (random() % 40));
            if (random() % 8 == 0)
                processor.setCurrentProgram ((int) (random() % 10));
            if (random() % 16 == 0)
                processor.setStateInformation (state.getData(), (int) state.getSize());
            ++saves;
        }
    });

    const auto end = juce::Time::getMillisecondCounter() + 3000;
    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    running.store (false);
    audio.join();
    automation.join();
    host.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    processor.removeChangeListener (&counter);

    EXPECT_TRUE (allFinite.load());
    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (automationWrites.load(), 1000);
    EXPECT_GT (saves.load(), 10);
    EXPECT_GT (counter.count, 0) << "changes from other threads reach the message thread";
}
// Two programs that differ in every band: the first solos band 1 and sets all
// output levels to 0.25, the second solos band 5 with all levels at 0.75. The
// host thread switches between them and restores saved states of both while
// the audio runs and automation moves other knobs. Every block must run with
// one program whole, and every save must record one program whole.
TEST (Concurrency, ProgramChangesAndRestoresReachTheAudioWhole)
{
    using namespace ParameterTable;
    TrelvaneAudioProcessor processor;
    processor.prepareToPlay (48000, 32);

    // Both programs set up first: a saved state holds all ten programs, so
    // each of the two states below holds both, with a different one current.
    for (int which = 0; which < 2; ++which)
    {
        processor.setCurrentProgram (1 + which);
        for (int band = 0; band < 5; ++band)
            processor.setParameter (indexOf (band, level), which == 0 ? 0.25f : 0.75f);
        processor.setParameter (indexOf (which == 0 ? 0 : 4, solo), 1.0f);
    }
    juce::MemoryBlock programStates[2];
    for (int which = 0; which < 2; ++which)
    {
        processor.setCurrentProgram (1 + which);
        processor.getStateInformation (programStates[which]);
    }

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, mixedBlocks { 0 }, saves { 0 }, mixedSaves { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        while (running.load())
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            // The targets the block took (the engine glides to them).
            const auto& chain = processor.getBandChain();
            bool whole = chain.targetOf (0).solo != chain.targetOf (4).solo;
            for (int band = 1; band < 5; ++band)
                whole = whole && chain.targetOf (band).parameters.level == chain.targetOf (0).parameters.level;
            if (! whole)
                ++mixedBlocks;
            ++blocks;
        }
    });

    std::thread automation ([&]
    {
        std::mt19937 random (4);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        while (running.load())
        {
            const int band = 1 + (int) (random() % 3);
            processor.setParameter (indexOf (band, random() % 2 == 0 ? width : freq), unit (random));
        }
    });

    std::thread host ([&]
    {
        for (long i = 0; running.load(); ++i)
        {
            if (i % 4 == 3)
            {
                const auto& state = programStates[(i / 4) % 2];
                processor.setStateInformation (state.getData(), (int) state.getSize());
            }
            else
            {
                processor.setCurrentProgram (1 + (int) (i % 2));
            }

            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            const auto contents = StateBlock::read (saved.getData(), (int) saved.getSize());
            double values[40] = {};
            for (const auto& [index, value] : contents->values)
                values[index] = value;
            bool whole = (values[indexOf (0, solo)] == 1.0) != (values[indexOf (4, solo)] == 1.0);
            for (int band = 1; band < 5; ++band)
                whole = whole && values[indexOf (band, level)] == values[indexOf (0, level)];
            whole = whole && *contents->currentProgram == (values[indexOf (0, solo)] == 1.0 ? 1 : 2);
            if (! whole)
                ++mixedSaves;
            ++saves;
        }
    });

    // Two seconds at least, and on until both sides have done enough to have
    // met many times (under a sanitizer on a loaded machine two seconds may
    // give only half of it), for at most a minute.
    const auto start = juce::Time::getMillisecondCounter();
    const auto elapsed = [start] { return juce::Time::getMillisecondCounter() - start; };
    while (elapsed() < 60000 && (elapsed() < 2000 || blocks.load() <= 100 || saves.load() <= 100))
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    running.store (false);
    audio.join();
    automation.join();
    host.join();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (saves.load(), 100);
    EXPECT_EQ (mixedBlocks.load(), 0) << "of " << blocks.load() << " blocks";
    EXPECT_EQ (mixedSaves.load(), 0) << "of " << saves.load() << " saves";

    // No write is lost for good: the next block runs with every value the
    // threads left behind, however their last writes met the audio thread's
    // last snapshot (once the changes have glided there; a crossfade in
    // flight may keep a switch waiting for one more transition).
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    const auto& chain = processor.getBandChain();
    for (int played = 0; played <= (int) (3 * BandChain::transitionSeconds * 48000) && (played == 0 || chain.isInTransition()); played += 32)
        processor.processBlock (buffer, midi);
    EXPECT_FALSE (chain.isInTransition());
    for (int band = 0; band < 5; ++band)
    {
        EXPECT_EQ (chain.bandSolo[band], processor.isBandSoloSet (band)) << "band " << band + 1;
        EXPECT_EQ (chain.bandBypass[band], processor.isBandBypassSet (band)) << "band " << band + 1;
        EXPECT_EQ (chain.bandLevel[band], BandSettings::levelFactor ((double) processor.getParameter (indexOf (band, level))))
            << "band " << band + 1;
        // The host's view of a value is 32-bit; the stored one may hold more.
        const auto designed = processor.getLastDesignedParameters (band);
        EXPECT_EQ ((float) designed.freq, processor.getParameter (indexOf (band, freq))) << "band " << band + 1;
        EXPECT_EQ ((float) designed.width, processor.getParameter (indexOf (band, width))) << "band " << band + 1;
    }
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
