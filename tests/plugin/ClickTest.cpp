// Changes during playback, as a host makes them, heard as clicks: the
// output's content above 6 kHz while a 1 kHz tone plays through a change.
#include "plugin/TrelvaneAudioProcessor.h"
#include "state/ParameterTable.h"
#include "support/HighPass6k.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using namespace ParameterTable;
constexpr double rate = 48000.0;
juce::MidiBuffer noMidi;

// Stored values of the test's settings.
double frequencyValue (double hz) { return std::log (hz / 16.0) / std::log (1375.0); }
double gainValue (double db) { return (db + 20.0) / 40.0; }
constexpr double peakType = 1.0 / 7.0, notchType = 1.0 / 5.0;


double dbfs (double peak) { return 20.0 * std::log10 (std::max (peak, 1e-12)); }

// Band 1 a +12 dB peak at 1 kHz (width 0.5), everything else at defaults.
void setTonePeak (TrelvaneAudioProcessor& p)
{
    p.setParameter (indexOf (0, freq), (float) frequencyValue (1000.0));
    p.setParameter (indexOf (0, gain), (float) gainValue (12.0));
    p.setParameter (indexOf (0, type), (float) peakType);
}

struct Run
{
    double residueDb;       // the high-passed output's peak from the settling time on
    std::vector<float> left, right;
};

// Plays `seconds` of a tone (left and right amplitudes) in blocks of 64 and
// calls `change` before the block that starts at changeAt seconds (whole
// blocks), and `silenceAt` makes the input silent from then on.
// While `hostBypassed` holds true the blocks go through the host's bypass.
Run play (TrelvaneAudioProcessor& p, double hz, float leftAmplitude, float rightAmplitude, double seconds, double changeAt,
          const std::function<void()>& change, const bool& hostBypassed, double silenceAt = 1.0e9)
{
    p.setPlayConfigDetails (2, 2, rate, 64);
    p.prepareToPlay (rate, 64);
    const int total = (int) (seconds * rate), changeSample = (int) (changeAt * rate), silenceSample = (int) (silenceAt * rate);
    const int settled = (int) (0.25 * rate); // the tone's own start, and the high-pass settling
    HighPass6k hpLeft (rate), hpRight (rate);
    Run run { -240.0, {}, {} };
    double residue = 0.0;
    juce::AudioBuffer<float> buffer (2, 64);
    for (int start = 0; start < total; start += 64)
    {
        if (start == changeSample && change)
            change();
        for (int i = 0; i < 64; ++i)
        {
            const int n = start + i;
            // At its peak when the change comes: a jump there is heard most.
            const double s = n < silenceSample ? std::cos (2.0 * M_PI * hz * (n - changeSample) / rate) : 0.0;
            buffer.setSample (0, i, (float) (leftAmplitude * s));
            buffer.setSample (1, i, (float) (rightAmplitude * s));
        }
        if (hostBypassed)
            p.processBlockBypassed (buffer, noMidi);
        else
            p.processBlock (buffer, noMidi);
        for (int i = 0; i < 64; ++i)
        {
            const int n = start + i;
            const float l = buffer.getSample (0, i), r = buffer.getSample (1, i);
            run.left.push_back (l);
            run.right.push_back (r);
            const double hl = hpLeft.process (l), hr = hpRight.process (r);
            if (n >= settled)
                residue = std::max ({ residue, std::abs (hl), std::abs (hr) });
        }
    }
    run.residueDb = dbfs (residue);
    return run;
}

struct ClickCase
{
    const char* name;
    std::function<void (TrelvaneAudioProcessor&, bool& hostBypassed)> change;
    bool startsHostBypassed = false;
    int auditionedAtStart = -1; // the editor's Ctrl-hold audition
};

// The 1 kHz tone at -6 dBFS in the centre through band 1's +12 dB peak (its
// axis at the default 9 degrees from the left); one change at 0.5 s, when
// the tone is at its peak. The steady output has nothing above 6 kHz near -80 dBFS;
// a change may not add any.
TEST (Clicks, ChangesDuringPlaybackLeaveNothingAbove6kHz)
{
    const ClickCase cases[] = {
        { "frequency 1 kHz to 4 kHz", [] (TrelvaneAudioProcessor& p, bool&) { p.setParameter (indexOf (0, freq), (float) frequencyValue (4000.0)); } },
        { "gain +12 dB to -12 dB", [] (TrelvaneAudioProcessor& p, bool&) { p.setParameter (indexOf (0, gain), (float) gainValue (-12.0)); } },
        { "type peak to notch", [] (TrelvaneAudioProcessor& p, bool&) { p.setParameter (indexOf (0, type), (float) notchType); } },
        { "band 1 bypassed", [] (TrelvaneAudioProcessor& p, bool&) { p.setParameter (indexOf (0, bypass), 1.0f); } },
        { "band 2 soloed", [] (TrelvaneAudioProcessor& p, bool&) { p.setParameter (indexOf (1, solo), 1.0f); } },
        { "width 0.5 to 0.05", [] (TrelvaneAudioProcessor& p, bool&) { p.setParameter (indexOf (0, width), 0.05f); } },
        { "angle 9 degrees to centre", [] (TrelvaneAudioProcessor& p, bool&) { p.setParameter (indexOf (0, angle), 0.5f); } },
        { "level 0 dB to +6 dB", [] (TrelvaneAudioProcessor& p, bool&) { p.setParameter (indexOf (0, level), 0.65f); } },
        { "program change", [] (TrelvaneAudioProcessor& p, bool&) { p.setCurrentProgram (1); } },
        { "host bypass on", [] (TrelvaneAudioProcessor&, bool& hostBypassed) { hostBypassed = true; } },
        { "host bypass off", [] (TrelvaneAudioProcessor&, bool& hostBypassed) { hostBypassed = false; }, true },
        { "band 2 auditioned", [] (TrelvaneAudioProcessor& p, bool&) { p.setAuditionedBand (1); } },
        { "band 2 audition ended", [] (TrelvaneAudioProcessor& p, bool&) { p.setAuditionedBand (-1); }, false, 1 },
    };

    for (const auto& c : cases)
    {
        TrelvaneAudioProcessor p;
        // Program 2: band 1 a wide -9 dB peak at 2.5 kHz, band 2 bypassed, band 3 a band-pass.
        p.setCurrentProgram (1);
        p.setParameter (indexOf (0, freq), (float) frequencyValue (2500.0));
        p.setParameter (indexOf (0, gain), (float) gainValue (-9.0));
        p.setParameter (indexOf (0, width), 0.2f);
        p.setParameter (indexOf (0, type), (float) peakType);
        p.setParameter (indexOf (1, bypass), 1.0f);
        p.setParameter (indexOf (2, type), 0.25f);
        p.setCurrentProgram (0);
        setTonePeak (p);

        p.setAuditionedBand (c.auditionedAtStart);
        bool hostBypassed = c.startsHostBypassed;
        const auto run = play (p, 1000.0, 0.5f, 0.5f, 0.8, 0.5, [&] { c.change (p, hostBypassed); }, hostBypassed);
        std::printf ("[ click ] %-32s %7.1f dBFS above 6 kHz\n", c.name, run.residueDb);
        EXPECT_LT (run.residueDb, -80.0) << c.name;
    }
}

// A +20 dB, Q 6.5 peak at 100 Hz aimed left, a 100 Hz tone on the left; the
// band is bypassed at 0.5 s, the input silent from 0.6 s, the band on again
// at 1.0 s. Switched on, the band must not replay the tone it held.
TEST (Clicks, BandSwitchedBackOnDoesNotReplayOldMemory)
{
    TrelvaneAudioProcessor r;
    r.setParameter (indexOf (0, freq), (float) frequencyValue (100.0));
    r.setParameter (indexOf (0, gain), 1.0f);
    r.setParameter (indexOf (0, width), 1.0f);
    r.setParameter (indexOf (0, angle), 0.0f);
    r.setParameter (indexOf (0, type), (float) peakType);
    r.setPlayConfigDetails (2, 2, rate, 64);
    r.prepareToPlay (rate, 64);

    double whileOn = 0.0, afterOn = 0.0;
    juce::AudioBuffer<float> buffer (2, 64);
    for (int start = 0; start < (int) (1.3 * rate); start += 64)
    {
        if (start == (int) (0.5 * rate))
            r.setParameter (indexOf (0, bypass), 1.0f);
        if (start == (int) (1.0 * rate))
            r.setParameter (indexOf (0, bypass), 0.0f);
        for (int i = 0; i < 64; ++i)
        {
            const int n = start + i;
            const float s = n < (int) (0.6 * rate) ? (float) (0.5 * std::sin (2.0 * M_PI * 100.0 * n / rate)) : 0.0f;
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, 0.0f);
        }
        r.processBlock (buffer, noMidi);
        const double peak = std::max (buffer.getMagnitude (0, 0, 64), buffer.getMagnitude (1, 0, 64));
        if (start >= (int) (0.25 * rate) && start < (int) (0.5 * rate))
            whileOn = std::max (whileOn, peak);
        if (start >= (int) (1.0 * rate))
            afterOn = std::max (afterOn, peak);
    }
    std::printf ("[ click ] %-32s %7.1f dBFS peak after switching on (steady tone through the band %.1f dBFS)\n",
                 "band on again in silence", dbfs (afterOn), dbfs (whileOn));
    EXPECT_LT (dbfs (afterOn), -80.0) << "the band replays audio from before it was bypassed";
}
// Band 1's frequency automated from 20 Hz to 20 kHz over 2 s, a new value
// every 64 samples, on noise: the host's block size and the vector path do
// not change a single bit of the output.
TEST (Clicks, AutomatedSweepIsTheSameForAnyBlockSizeAndPath)
{
    constexpr int total = (int) (2.0 * rate), step = 64;
    auto render = [&] (BandChain::VectorPath path, int blockSize)
    {
        TrelvaneAudioProcessor p;
        p.useVectorPath (path);
        setTonePeak (p);
        p.setPlayConfigDetails (2, 2, rate, 512);
        p.prepareToPlay (rate, 512);
        std::vector<float> out;
        juce::Random random (5);
        juce::uint32 sizes = 9;
        for (int start = 0; start < total;)
        {
            if (start % step == 0)
                p.setParameter (indexOf (0, freq), (float) (frequencyValue (20.0) + (frequencyValue (20000.0) - frequencyValue (20.0)) * start / total));
            sizes = sizes * 1664525u + 1013904223u;
            int n = blockSize > 0 ? blockSize : 1 + (int) ((sizes >> 16) % 200);
            n = std::min ({ n, total - start, step - start % step }); // a value reaches the processor at a block's start
            juce::AudioBuffer<float> buffer (2, n);
            // Noise no quieter than 0.01: the processor's anti-denormal
            // offset (1e-10 on a block's odd samples) leaves such samples as
            // they are, whatever the block.
            auto sample = [&] { return (random.nextBool() ? 1.0f : -1.0f) * (0.01f + 0.49f * random.nextFloat()); };
            for (int i = 0; i < n; ++i)
            {
                buffer.setSample (0, i, sample());
                buffer.setSample (1, i, sample());
            }
            p.processBlock (buffer, noMidi);
            for (int i = 0; i < n; ++i)
            {
                out.push_back (buffer.getSample (0, i));
                out.push_back (buffer.getSample (1, i));
            }
            start += n;
        }
        return out;
    };

    const auto reference = render (BandChain::VectorPath::twoLanes, 1);
    for (auto path : { BandChain::VectorPath::eightLanes, BandChain::VectorPath::fourLanes, BandChain::VectorPath::twoLanes })
    {
        if (! BandChain::supports (path))
            continue;
        for (int blockSize : { 64, 7, 0 })
            EXPECT_TRUE (render (path, blockSize) == reference)
                << BandChain::nameOf (path) << ", block " << (blockSize == 0 ? "varying" : std::to_string (blockSize));
    }
}

// Settings restored before any audio (after prepareToPlay, and after reset)
// play from the first sample: no glide from the values before.
TEST (Clicks, StateRestoredBeforeAudioPlaysFromTheFirstSample)
{
    TrelvaneAudioProcessor source;
    setTonePeak (source);
    source.setParameter (indexOf (2, bypass), 1.0f);
    source.setParameter (indexOf (1, solo), 1.0f);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    auto firstBlock = [] (TrelvaneAudioProcessor& p)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, 0.5f * (float) std::sin (0.13 * i)), buffer.setSample (1, i, 0.25f);
        p.processBlock (buffer, noMidi);
        return buffer;
    };

    TrelvaneAudioProcessor settled; // the settings from construction on
    settled.setStateInformation (state.getData(), (int) state.getSize());
    settled.prepareToPlay (rate, 256);
    const auto expected = firstBlock (settled);

    TrelvaneAudioProcessor restoredAfterPrepare;
    restoredAfterPrepare.prepareToPlay (rate, 256);
    restoredAfterPrepare.setStateInformation (state.getData(), (int) state.getSize());
    const auto afterPrepare = firstBlock (restoredAfterPrepare);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (afterPrepare.getReadPointer (ch), expected.getReadPointer (ch), 256 * sizeof (float)), 0) << "channel " << ch;

    // Audio has run; the host restores a state and resets (a transport jump).
    TrelvaneAudioProcessor restoredAfterReset;
    restoredAfterReset.prepareToPlay (rate, 256);
    firstBlock (restoredAfterReset);
    restoredAfterReset.setStateInformation (state.getData(), (int) state.getSize());
    restoredAfterReset.reset();
    firstBlock (restoredAfterReset);
    const auto& chain = restoredAfterReset.getBandChain();
    EXPECT_FALSE (chain.isInTransition());
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ (chain.bandFilters[k].b0, settled.getBandChain().bandFilters[k].b0) << "band " << k + 1;
        EXPECT_EQ (chain.bandBypass[k], settled.getBandChain().bandBypass[k]) << "band " << k + 1;
        EXPECT_EQ (chain.bandSolo[k], settled.getBandChain().bandSolo[k]) << "band " << k + 1;
    }
}
// Bypassed by the host from the start, the plug-in hands the input back
// untouched: same samples, no delay.
TEST (Clicks, HostBypassPassesTheInputUntouched)
{
    TrelvaneAudioProcessor p;
    setTonePeak (p);
    p.prepareToPlay (rate, 100);
    juce::Random random (3);
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 100);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 100; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        const juce::AudioBuffer<float> input (buffer);
        p.processBlockBypassed (buffer, noMidi);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (ch), input.getReadPointer (ch), 100 * sizeof (float)), 0) << "block " << block;
    }
    EXPECT_EQ (p.getLatencySamples(), 0);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
