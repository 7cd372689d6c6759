// The stereo analyser's feed from the audio thread: the ring between one
// writer and one reader on two threads, and what the processor copies into
// it for each tap.

#include "dsp/DirectionAnalyser.h"
#include "dsp/StereoSampleRing.h"
#include "plugin/TrelvaneAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using Tap = TrelvaneAudioProcessor::AnalyserTap;

// A writer and a reader on their own threads, in chunks of changing sizes,
// through a small ring that wraps and overflows often. Every sample read is
// whole (its two channels written together), in order, and is either read or
// counted as dropped; nothing is read twice or made up.
TEST (AnalyserRing, WriterAndReaderOnTwoThreadsLoseNothingUncounted)
{
    StereoSampleRing ring (1024);
    constexpr int total = 2000000;
    std::atomic<bool> writerDone { false };

    std::thread writer ([&]
    {
        std::vector<float> l (700), r (700);
        int next = 1;
        for (int chunk = 0; next <= total; ++chunk)
        {
            const int n = std::min (1 + (chunk * 37) % 700, total - next + 1);
            for (int i = 0; i < n; ++i)
            {
                l[(size_t) i] = (float) (next + i);
                r[(size_t) i] = -(float) (next + i);
            }
            ring.write (l.data(), r.data(), (size_t) n);
            next += n;
            // Now and then the reader catches up, as the map's timer does.
            if (chunk % 16 == 0)
                std::this_thread::yield();
        }
        writerDone.store (true);
    });

    long read = 0, outOfOrder = 0, torn = 0;
    float last = 0.0f;
    std::vector<float> l (512), r (512);
    for (int chunk = 0;; ++chunk)
    {
        const bool done = writerDone.load();
        const size_t n = ring.read (l.data(), r.data(), 1 + (size_t) (chunk * 53) % 512);
        for (size_t i = 0; i < n; ++i)
        {
            outOfOrder += l[i] <= last;
            torn += r[i] != -l[i];
            last = l[i];
        }
        read += (long) n;
        if (done && ring.readable() == 0)
            break;
    }
    writer.join();

    EXPECT_EQ (outOfOrder, 0);
    EXPECT_EQ (torn, 0);
    EXPECT_EQ (read + (long) ring.droppedSamples(), total);
    EXPECT_GT (read, 100 * 1024) << "the ring wrapped many times with both ends busy";
    EXPECT_GT (ring.droppedSamples(), 0u) << "and overflowed";
}

struct Run
{
    std::vector<float> inLeft, inRight, outLeft, outRight, tappedLeft, tappedRight;
};

// 40 blocks of a panned tone plus a little of something else, with one band
// cutting hard, so that input and output differ.
Run runProcessor (Tap tap)
{
    TrelvaneAudioProcessor processor;
    processor.setParameter (0, 0.0f); // band 1 gain: -20 dB
    processor.prepareToPlay (48000.0, 256);
    processor.setAnalyserTap (tap);

    Run run;
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 256; ++i)
        {
            const double t = (block * 256 + i) / 48000.0;
            buffer.setSample (0, i, (float) (0.5 * std::sin (2.0 * M_PI * 1000.0 * t)));
            buffer.setSample (1, i, (float) (0.2 * std::sin (2.0 * M_PI * 1000.0 * t) + 0.1 * std::sin (2.0 * M_PI * 70.0 * t)));
        }
        run.inLeft.insert (run.inLeft.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
        run.inRight.insert (run.inRight.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 256);
        processor.processBlock (buffer, midi);
        run.outLeft.insert (run.outLeft.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
        run.outRight.insert (run.outRight.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 256);
    }

    auto& ring = processor.getAnalyserRing();
    run.tappedLeft.resize (ring.readable());
    run.tappedRight.resize (ring.readable());
    ring.read (run.tappedLeft.data(), run.tappedRight.data(), run.tappedLeft.size());
    return run;
}

// The input tap holds the block as it came in, the output tap the block as
// it went out; the off tap nothing. The audio is the same either way.
TEST (AnalyserFeed, EachTapCopiesItsSideOfTheBandsAndLeavesTheAudioAlone)
{
    const auto off = runProcessor (Tap::off);
    const auto input = runProcessor (Tap::input);
    const auto output = runProcessor (Tap::output);

    EXPECT_TRUE (off.tappedLeft.empty());
    EXPECT_EQ (input.tappedLeft, input.inLeft);
    EXPECT_EQ (input.tappedRight, input.inRight);
    EXPECT_EQ (output.tappedLeft, output.outLeft);
    EXPECT_EQ (output.tappedRight, output.outRight);
    EXPECT_NE (output.outLeft, output.inLeft) << "the band changes the sound, so the taps differ";

    EXPECT_EQ (input.outLeft, off.outLeft);
    EXPECT_EQ (output.outRight, off.outRight);
}

// The audio thread processes and feeds while the reader analyses on its
// own thread and switches the tap between input, output and off, as the
// map does. (Under ThreadSanitizer this is the race check of the feed.)
TEST (AnalyserFeed, ReaderAnalysesWhileTheAudioThreadFeeds)
{
    TrelvaneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    std::atomic<bool> stop { false };
    std::atomic<int> framesAnalysed { 0 };

    std::thread reader ([&]
    {
        DirectionAnalyser analyser (48000.0, DirectionAnalyser::Accumulation::live);
        std::vector<float> l (4096), r (4096);
        const Tap taps[] = { Tap::input, Tap::output, Tap::off };
        for (int round = 0; ! stop.load(); ++round)
        {
            processor.setAnalyserTap (taps[(round / 50) % 3]);
            const size_t n = processor.getAnalyserRing().read (l.data(), r.data(), l.size());
            framesAnalysed += analyser.addSamples (l.data(), r.data(), (int) n);
            std::this_thread::yield();
        }
        processor.setAnalyserTap (Tap::off);
    });

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 3000; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            buffer.setSample (0, i, (float) std::sin ((block * 512 + i) * 0.05));
            buffer.setSample (1, i, (float) std::cos ((block * 512 + i) * 0.031));
        }
        processor.processBlock (buffer, midi);
        if (block % 64 == 0)
            std::this_thread::yield();
    }
    stop.store (true);
    reader.join();
    EXPECT_GT (framesAnalysed.load(), 0);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
