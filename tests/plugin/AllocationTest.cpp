// Replaces the global allocation functions for this test binary and counts
// every allocation made on the audio thread while blocks are processed.
#include "plugin/TrelvaneAudioProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

    long allocations = -1;
    // The audio thread is not the message thread, as in a host.
    std::thread audioThread ([&]
    {
        CountAllocations counter;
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
    });
    audioThread.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (processor.getBandChain().getVectorPath(), GetParam()) << "the path in use";
}

INSTANTIATE_TEST_SUITE_P (Paths, RealTimePaths,
                          testing::Values (BandChain::VectorPath::eightLanes, BandChain::VectorPath::fourLanes, BandChain::VectorPath::twoLanes),
                          [] (const testing::TestParamInfo<BandChain::VectorPath>& path) { return std::string (BandChain::nameOf (path.param)); });
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
