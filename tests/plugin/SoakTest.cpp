// The three-thread concurrency test as a long run (10 minutes unless
// TRELVANE_SOAK_SECONDS says otherwise), outside the default test command:
// scripts/run-soak.sh builds it under ThreadSanitizer and runs it.
//
// The audio thread re-prepares now and then at a random rate from 8 kHz to
// 192 kHz and a random announced block size up to 8192, then processes
// blocks of 0 up to that many samples, with automation arriving between
// them; the automation thread moves all forty parameters at random (within
// 0 to 1, to the ends, beyond them, and not-a-number); the host thread saves,
// restores (its own saves and ones from earlier), selects programs and reads
// names and texts; the main thread delivers change messages. Every block's
// output must be finite, and the audio thread must not allocate while it
// processes or automates (this binary counts its allocations).
#include "plugin/TrelvaneAudioProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>
#include <thread>
#include <vector>


JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
int soakSeconds()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("TRELVANE_SOAK_SECONDS", "600");
    return juce::jmax (1, text.getIntValue());
}

TEST (Soak, CounterSeesAllocations)
{
    // A framework string on the heap: an allocation the optimiser cannot
    // drop, made in the framework's code as the audio thread's would be.
    long allocations = 0;
    juce::String text;
    {
        CountAllocations counter;
        text = juce::String::repeatedString ("x", 1000);
        allocations = counter.count();
    }
    EXPECT_EQ (text.length(), 1000);
    EXPECT_GE (allocations, 1) << "the replacement is in effect";
}

TEST (Soak, AutomationProgramsStatesAndReprepareUnderLoad)
{
    constexpr int maximumBlock = 8192;
    const double rates[] = { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 };

    TrelvaneAudioProcessor processor;
    processor.prepareToPlay (48000, 512);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, samples { 0 }, prepares { 0 }, nonFiniteBlocks { 0 }, audioAllocations { 0 };
    std::atomic<long> automationWrites { 0 }, saves { 0 }, restores { 0 }, programChanges { 0 };

    std::thread audio ([&]
    {
        std::mt19937 random (11);
        juce::AudioBuffer<float> buffer (2, maximumBlock);
        juce::MidiBuffer midi;
        int announced = 512;
        double phase = 0.0;
        while (running.load())
        {
            if (random() % 64 == 0)
            {
                // A host stops the audio to re-prepare: between blocks, on this thread.
                announced = (int) (random() % (maximumBlock + 1));
                processor.prepareToPlay (rates[random() % std::size (rates)], announced);
                ++prepares;
            }

            const int n = random() % 4 == 0 ? announced : (int) (random() % ((unsigned) announced + 1));
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i, phase += 0.01)
            {
                buffer.setSample (0, i, 0.7f * (float) std::sin (phase) + 0.1f * (float) ((random() % 2001) / 1000.0 - 1.0));
                buffer.setSample (1, i, 0.5f * (float) std::sin (0.77 * phase));
            }

            {
                CountAllocations counter;
                // Automation arriving with the audio, as a host delivers it.
                for (int k = 0; k < 3; ++k)
                    processor.setParameter ((int) (random() % 40), (float) (random() % 1001) / 1000.0f);
                processor.processBlock (buffer, midi);
                audioAllocations += counter.count();
            }

            bool finite = true;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    finite = finite && std::isfinite (buffer.getSample (c, i));
            if (! finite)
                ++nonFiniteBlocks;
            ++blocks;
            samples += n;
        }
    });

    std::thread automation ([&]
    {
        std::mt19937 random (12);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const float extremes[] = { 0.0f, 1.0f, -1.0f, 2.0f, 1e30f, -1e-30f, std::numeric_limits<float>::denorm_min(),
                                   std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
        while (running.load())
        {
            const int index = (int) (random() % 40);
            const auto draw = random() % 16;
            const float value = draw == 0 ? extremes[random() % std::size (extremes)]
                              : index % 8 >= 6 && draw < 8 ? (float) (random() % 2)
                                                           : unit (random);
            processor.setParameter (index, value);
            (void) processor.getParameter ((int) (random() % 40));
            ++automationWrites;
        }
    });

    std::thread host ([&]
    {
        std::mt19937 random (13);
        std::vector<juce::MemoryBlock> earlier;
        while (running.load())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            ++saves;
            (void) processor.getParameterText ((int) (random() % 40));
            (void) processor.getProgramName ((int) (random() % 10));

            const auto action = random() % 8;
            if (action == 0)
            {
                processor.setCurrentProgram ((int) (random() % 10));
                ++programChanges;
            }
            else if (action == 1)
            {
                processor.setStateInformation (state.getData(), (int) state.getSize());
                ++restores;
            }
            else if (action == 2 && ! earlier.empty())
            {
                const auto& old = earlier[random() % earlier.size()];
                processor.setStateInformation (old.getData(), (int) old.getSize());
                ++restores;
            }
            if (random() % 64 == 0)
            {
                if (earlier.size() >= 16)
                    earlier.erase (earlier.begin());
                earlier.push_back (state);
            }
        }
    });

    const auto seconds = soakSeconds();
    const auto start = juce::Time::getMillisecondCounter();
    auto nextReport = start + 60000u;
    while (juce::Time::getMillisecondCounter() - start < (juce::uint32) seconds * 1000u)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        if (juce::Time::getMillisecondCounter() >= nextReport)
        {
            nextReport += 60000u;
            std::printf ("soak: %u s, %ld blocks, %ld prepares, %ld writes, %ld saves\n",
                         (juce::Time::getMillisecondCounter() - start) / 1000u, blocks.load(), prepares.load(),
                         automationWrites.load(), saves.load());
            std::fflush (stdout);
        }
    }

    running.store (false);
    audio.join();
    automation.join();
    host.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    std::printf ("soak: %d s: %ld blocks (%ld samples), %ld re-prepares, %ld automation writes, %ld saves, "
                 "%ld restores, %ld program changes\n",
                 seconds, blocks.load(), samples.load(), prepares.load(), automationWrites.load(), saves.load(),
                 restores.load(), programChanges.load());

    EXPECT_EQ (nonFiniteBlocks.load(), 0) << "of " << blocks.load() << " blocks";
    EXPECT_EQ (audioAllocations.load(), 0) << "allocations on the audio thread";
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (prepares.load(), 1);
    EXPECT_GT (restores.load(), 10);
    EXPECT_GT (programChanges.load(), 10);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
