// Replaces the global allocation functions and the mutex lock for this test
// binary and counts every allocation and every lock taken on the audio thread
// while blocks are processed (with the host's parameter writes that arrive
// with them).
#include "plugin/TrelvaneAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
TEST (RealTime, CounterSeesAllocations)
{
    CountAllocations counter;
    auto* p = new int (3);
    delete p;
    EXPECT_EQ (counter.count(), 1) << "the replacement is in effect";
}

TEST (RealTime, CounterSeesLocks)
{
    std::mutex plain;
    juce::CriticalSection framework;
    CountLocks counter;
    {
        const std::lock_guard<std::mutex> lock (plain);
    }
    {
        const juce::ScopedLock lock (framework);
    }
    // What a write from the message thread would ask the framework.
    (void) juce::MessageManager::existsAndIsCurrentThread();
    EXPECT_EQ (counter.count(), 3) << "the replacement is in effect";
}

// On every vector path this processor supports.
class RealTimePaths : public testing::TestWithParam<BandChain::VectorPath> {};

TEST_P (RealTimePaths, ProcessBlockDoesNotAllocateInSteadyState)
{
    TrelvaneAudioProcessor processor;
    if (! processor.useVectorPath (GetParam()))
        GTEST_SKIP() << "this processor lacks " << BandChain::nameOf (GetParam());
    processor.prepareToPlay (48000, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    long allocations = -1, locks = -1;
    // The audio thread is not the message thread, as in a host.
    std::thread audioThread ([&]
    {
        CountAllocations counter;
        CountLocks lockCounter;
        for (int block = 0; block < 2000; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                buffer.setSample (0, i, (float) std::sin (i * 0.01 + block));
                buffer.setSample (1, i, (float) std::cos (i * 0.013 + block));
            }
            // Automation arriving with the audio, as a host delivers it.
            processor.setParameter (9, (float) (block % 100) / 100.0f);
            processor.setParameter (14, (block % 2) ? 1.0f : 0.0f);
            processor.setParameter (21, (float) (block % 7) / 7.0f);

            // Shorter blocks than announced, too.
            buffer.setSize (2, block % 3 == 0 ? 100 : 512, true, false, true);
            processor.processBlock (buffer, midi);
        }
        allocations = counter.count();
        locks = lockCounter.count();
    });
    audioThread.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
    EXPECT_EQ (processor.getBandChain().getVectorPath(), GetParam()) << "the path in use";
}

// With changes in flight all the time: glides, crossfades of type, bypass
// and solo, program changes, and the host's bypass fading in and out, also
// in blocks longer than announced.
TEST_P (RealTimePaths, ProcessBlockDoesNotAllocateWhileChangesGlide)
{
    TrelvaneAudioProcessor processor;
    if (! processor.useVectorPath (GetParam()))
        GTEST_SKIP() << "this processor lacks " << BandChain::nameOf (GetParam());
    processor.prepareToPlay (48000, 256);
    juce::AudioBuffer<float> buffer (2, 2048);
    juce::MidiBuffer midi;

    long allocations = -1, locks = -1;
    std::thread audioThread ([&]
    {
        CountAllocations counter;
        CountLocks lockCounter;
        for (int block = 0; block < 1500; ++block)
        {
            const int n = block % 5 == 0 ? 2048 : 256;
            buffer.setSize (2, n, true, false, true);
            for (int i = 0; i < n; ++i)
            {
                buffer.setSample (0, i, (float) std::sin (i * 0.01 + block));
                buffer.setSample (1, i, (float) std::cos (i * 0.013 + block));
            }
            processor.setParameter (1, (float) (block % 50) / 50.0f);        // freq1
            processor.setParameter (5, block % 4 < 2 ? 1.0f / 7 : 0.2f);     // type1
            processor.setParameter (14, (block % 6) < 3 ? 1.0f : 0.0f);      // bypass2
            processor.setParameter (23, (block % 10) < 5 ? 1.0f : 0.0f);     // solo3
            if (block % 9 == 0)
                processor.setCurrentProgram ((block / 9) % 3);
            if ((block / 7) % 2 == 0)
                processor.processBlock (buffer, midi);
            else
                processor.processBlockBypassed (buffer, midi);
        }
        allocations = counter.count();
        locks = lockCounter.count();
    });
    audioThread.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
}

// Feeding the stereo analyser is a copy into a ring made beforehand: no
// allocation with either tap, while a reader takes the samples and once the
// ring is full and the rest is dropped.
TEST (RealTime, FeedingTheAnalyserDoesNotAllocate)
{
    using Tap = TrelvaneAudioProcessor::AnalyserTap;
    TrelvaneAudioProcessor processor;
    processor.prepareToPlay (48000, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::vector<float> readLeft (512), readRight (512);

    long allocations = -1, locks = -1;
    std::thread audioThread ([&]
    {
        CountAllocations counter;
        CountLocks lockCounter;
        for (int block = 0; block < 1000; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                buffer.setSample (0, i, (float) std::sin (i * 0.01 + block));
                buffer.setSample (1, i, (float) std::cos (i * 0.013 + block));
            }
            processor.setAnalyserTap (block < 500 ? Tap::input : Tap::output);
            processor.processBlock (buffer, midi);
            // Read for a while, then leave the ring to fill up.
            if (block < 250 || (block >= 500 && block < 750))
                processor.getAnalyserRing().read (readLeft.data(), readRight.data(), 512);
        }
        allocations = counter.count();
        locks = lockCounter.count();
    });
    audioThread.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
    EXPECT_GT (processor.getAnalyserRing().droppedSamples(), 0u) << "the full ring was reached";
}

INSTANTIATE_TEST_SUITE_P (Paths, RealTimePaths,
                          testing::Values (BandChain::VectorPath::eightLanes, BandChain::VectorPath::fourLanes, BandChain::VectorPath::twoLanes),
                          [] (const testing::TestParamInfo<BandChain::VectorPath>& path) { return std::string (BandChain::nameOf (path.param)); });
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
