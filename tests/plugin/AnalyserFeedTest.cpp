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
    // Both ends run at once all the way through. So that the outcome does not
    // depend on how the machine schedules them, the writer waits for room
    // (the audio thread never does; the test wants the ring to wrap often),
    // except once in the middle, when it writes three times the capacity
    // while the reader is held still, so that samples are surely dropped.
    StereoSampleRing ring (1024);
    constexpr int total = 2000000;
    constexpr int overflowAt = total / 2, overflowLength = 3 * 1024;
    std::atomic<bool> writerDone { false }, holdReader { false }, readerHeld { false };
    // The ring counts what did not fit as dropped; what the writer then sent
    // again is counted here, so that only the overflow is left.
    size_t sentAgain = 0;

    std::thread writer ([&]
    {
        std::vector<float> l (overflowLength), r (overflowLength);
        const auto fill = [&] (int first, int n)
        {
            for (int i = 0; i < n; ++i)
            {
                l[(size_t) i] = (float) (first + i);
                r[(size_t) i] = -(float) (first + i);
            }
        };
        int next = 1;
        for (size_t chunk = 0; next <= total; ++chunk)
        {
            if (next >= overflowAt && next < overflowAt + overflowLength)
            {
                holdReader.store (true);
                while (! readerHeld.load())
                    std::this_thread::yield();
                fill (next, overflowLength);
                ring.write (l.data(), r.data(), (size_t) overflowLength);
                next += overflowLength;
                holdReader.store (false);
                continue;
            }
            const int n = std::min (1 + (int) (chunk * 37 % 700), total - next + 1);
            fill (next, n);
            for (size_t written = 0; written < (size_t) n;)
            {
                written += ring.write (l.data() + written, r.data() + written, (size_t) n - written);
                if (written < (size_t) n)
                {
                    sentAgain += (size_t) n - written;
                    std::this_thread::yield();
                }
            }
            next += n;
        }
        writerDone.store (true);
    });

    long read = 0, outOfOrder = 0, torn = 0;
    float last = 0.0f;
    std::vector<float> l (512), r (512);
    for (size_t chunk = 0;; ++chunk) // unsigned: the reader may spin many times while the writer waits
    {
        if (holdReader.load())
        {
            readerHeld.store (true);
            while (holdReader.load())
                std::this_thread::yield();
            readerHeld.store (false);
        }
        const bool done = writerDone.load();
        const size_t n = ring.read (l.data(), r.data(), 1 + chunk * 53 % 512);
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
    const size_t lost = ring.droppedSamples() - sentAgain;
    EXPECT_EQ (read + (long) lost, total);
    EXPECT_GE (lost, (size_t) (overflowLength - 1024)) << "the held reader made the ring overflow";
    EXPECT_LE (lost, (size_t) overflowLength) << "and only then";
    EXPECT_GT (sentAgain, 0u) << "the writer met a full ring while the reader ran";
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
