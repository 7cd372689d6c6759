/*
 * Checks the processor's audio path: seeded random settings are played against the independent
 * ReferenceEqualiser model, each supported vector path must match the two-lane path bit for bit,
 * and edge cases are covered (mono, empty, over-wide and oversized blocks, non-finite samples and
 * parameter values, a low host rate, re-preparing). The helpers build seeded noise and settings,
 * so every run feeds the same numbers. Many tests run two processors on the same input, where only
 * one saw an extra event, and require bit-identical output to show that the event left no trace in
 * the filter memories.
 */
#include "plugin/TrelvaneAudioProcessor.h"
#include "ReferenceEqualiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
// One empty MIDI buffer, passed to every processBlock call in this file.
juce::MidiBuffer noMidi;

// The engine is seeded with `seed` and the channels are drawn one after another, so the same
// arguments always give the same buffer. Values are uniform in [-amplitude, amplitude).
juce::AudioBuffer<float> noise (int channels, int samples, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, dist (random));
    return buffer;
}

// Compares raw bytes over a's length, which is stricter than ==: 0 and -0 differ, and equal NaN
// bit patterns match. `b` needs at least as many samples as `a`.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    return std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) == 0;
}

// Forty normalised values in parameter order: index band * 8 + field.
struct Settings
{
    double values[40];
};

// Frequency, Q and Output are kept inside sub-ranges (0.15 to 0.95, 0.2 to 0.8, 0.3 to 0.7).
// Bypass is on with chance 1 in 4 and solo with chance 1 in 6.
Settings randomSettings (unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // The nine type values are 1/n for n = 1 to 9.
    const float types[] = { 1.0f, 0.5f, 1.0f / 3, 0.25f, 0.2f, 1.0f / 6, 1.0f / 7, 0.125f, 1.0f / 9 };
    Settings s {};
    for (int band = 0; band < 5; ++band)
    {
        double* v = s.values + band * 8;
        v[0] = unit (random);
        v[1] = 0.15f + 0.8f * unit (random);
        v[2] = 0.2f + 0.6f * unit (random);
        v[3] = unit (random);
        v[4] = 0.3f + 0.4f * unit (random);
        // The raw engine output is drawn from the same generator as `unit`, so the draws
        // interleave. A given seed always yields the same settings.
        v[5] = types[random() % 9];
        v[6] = (random() % 4 == 0) ? 1.0 : 0.0;
        v[7] = (random() % 6 == 0) ? 1.0 : 0.0;
    }
    return s;
}

// Random settings (all designs, bypass and solo mixes), random block sizes:
// the processor agrees with the independent model to 1e-6 of full scale.
TEST (Processing, AgreesWithIndependentModel)
{
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        const auto settings = randomSettings (seed);
        // Every third seed (3, 6, 9, 12) runs at 44.1 kHz, so both rates are compared.
        const double hostRate = seed % 3 == 0 ? 44100.0 : 48000.0;

        TrelvaneAudioProcessor processor;
        for (int i = 0; i < 40; ++i)
            processor.setParameter (i, (float) settings.values[i]);
        processor.prepareToPlay (hostRate, 512);

        ReferenceEqualiser model;
        for (int band = 0; band < 5; ++band)
        {
            double v[8];
            for (int f = 0; f < 8; ++f)
                v[f] = (double) (float) settings.values[band * 8 + f];
            model.setBand (band, v, hostRate);
        }

        // Block lengths run from 1 to 700 samples, so some blocks exceed the 512 announced to
        // prepareToPlay.
        std::mt19937 random (seed);
        double worst = 0;
        for (int block = 0; block < 20; ++block)
        {
            const int n = 1 + (int) (random() % 700);
            // Noise seed seed * 100 + block gives each block its own input; for example, seed 3,
            // block 7 uses 307.
            auto buffer = noise (2, n, seed * 100 + (unsigned) block);
            // The input is copied before processBlock overwrites `buffer` in place, so the model
            // gets the same samples.
            std::vector<float> left (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            std::vector<float> right (buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
            processor.processBlock (buffer, noMidi);
            model.process (left.data(), right.data(), n);
            for (int i = 0; i < n; ++i)
            {
                worst = std::max (worst, (double) std::fabs (buffer.getSample (0, i) - left[(size_t) i]));
                worst = std::max (worst, (double) std::fabs (buffer.getSample (1, i) - right[(size_t) i]));
            }
        }
        // The noise peaks at 0.5, so 1e-6 is about 2e-6 of its range.
        EXPECT_LT (worst, 1e-6) << "seed " << seed;
    }
}

// The processor on each vector path this machine supports gives the same
// bits as on the two-lane path (which runs everywhere), with automation
// between blocks of every size the host may send.
TEST (Processing, EveryVectorPathGivesTheSameBits)
{
    using Path = BandChain::VectorPath;
    // useVectorPath returns false where the machine lacks the path; that path is then skipped.
    for (Path path : { Path::eightLanes, Path::fourLanes })
    {
        TrelvaneAudioProcessor wide, narrow;
        if (! wide.useVectorPath (path))
            continue;
        ASSERT_TRUE (narrow.useVectorPath (Path::twoLanes));
        const auto settings = randomSettings (77);
        for (auto* p : { &wide, &narrow })
        {
            for (int i = 0; i < 40; ++i)
                p->setParameter (i, (float) settings.values[i]);
            // Preparing for 4096 samples makes the largest block in the list fit the announced
            // size.
            p->prepareToPlay (48000.0, 4096);
        }

        std::mt19937 random (5);
        int blockNumber = 0;
        // The sizes sit just below, at and above 16 and 512, plus the full 4096 and odd lengths.
        for (int n : { 1, 2, 3, 15, 16, 17, 64, 511, 512, 4096, 100, 7 })
        {
            // The same random write reaches both processors before each block, so automation
            // between blocks is compared too.
            const int parameter = (int) (random() % 40);
            const float value = (float) (random() % 1000) / 1000.0f;
            wide.setParameter (parameter, value);
            narrow.setParameter (parameter, value);
            auto a = noise (2, n, 900 + (unsigned) blockNumber++);
            auto b = a;
            wide.processBlock (a, noMidi);
            narrow.processBlock (b, noMidi);
            ASSERT_TRUE (identical (a, b, 0) && identical (a, b, 1))
                << BandChain::nameOf (path) << ", block of " << n << " after parameter " << parameter << " = " << value;
        }
        // This confirms that each processor actually ran on the path it was asked for.
        EXPECT_EQ (wide.getBandChain().getVectorPath(), path);
        EXPECT_EQ (narrow.getBandChain().getVectorPath(), Path::twoLanes);
    }
}

TEST (Processing, MonoBlockIsUntouchedAndAdvancesNothing)
{
    TrelvaneAudioProcessor p, q;
    p.prepareToPlay (48000, 128);
    q.prepareToPlay (48000, 128);

    // The mono block must come back unchanged. The stereo block after it must then match `q`,
    // which never saw the mono block.
    auto mono = noise (1, 128, 5);
    const auto before = mono;
    p.processBlock (mono, noMidi);
    EXPECT_TRUE (identical (mono, before, 0));

    auto a = noise (2, 128, 6), b = a;
    p.processBlock (a, noMidi);
    q.processBlock (b, noMidi);
    EXPECT_TRUE (identical (a, b, 0) && identical (a, b, 1)) << "the mono block left no trace in the memories";
}

TEST (Processing, ZeroLengthBlockChangesNothing)
{
    TrelvaneAudioProcessor p, q;
    p.prepareToPlay (48000, 128);
    q.prepareToPlay (48000, 128);
    // Two channels and zero samples: the block must not advance any state, as the comparison with
    // `q` shows.
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, noMidi);
    auto a = noise (2, 128, 6), b = a;
    p.processBlock (a, noMidi);
    q.processBlock (b, noMidi);
    EXPECT_TRUE (identical (a, b, 0) && identical (a, b, 1));
}

TEST (Processing, ChannelsBeyondTheSecondAreUntouched)
{
    TrelvaneAudioProcessor p, q;
    p.prepareToPlay (48000, 64);
    q.prepareToPlay (48000, 64);
    // Channels 2 and 3 must stay bitwise untouched, and channel 0 must match a plain stereo run of
    // the same samples.
    auto wide = noise (4, 64, 8);
    const auto before = wide;
    juce::AudioBuffer<float> stereo (2, 64);
    stereo.copyFrom (0, 0, wide, 0, 0, 64);
    stereo.copyFrom (1, 0, wide, 1, 0, 64);
    p.processBlock (wide, noMidi);
    q.processBlock (stereo, noMidi);
    EXPECT_TRUE (identical (wide, before, 2) && identical (wide, before, 3));
    EXPECT_EQ (std::memcmp (wide.getReadPointer (0), stereo.getReadPointer (0), 64 * sizeof (float)), 0);
}

TEST (Processing, SilenceGivesTinyNonZeroOutput)
{
    TrelvaneAudioProcessor p;
    p.prepareToPlay (48000, 256);
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    p.processBlock (silence, noMidi);
    const float peak = silence.getMagnitude (0, 256);
    EXPECT_GT (peak, 0.0f);
    EXPECT_LT (peak, 1e-9f);
}

// All bands bypassed: only the samplers remain, an all-pass: every frequency
// keeps its amplitude.
TEST (Processing, AllBypassedKeepsEveryAmplitude)
{
    // A fresh processor is used for each frequency. The right channel carries half the left's
    // amplitude, so its expected ratio is 0.5.
    for (double frequency : { 100.0, 1000.0, 8000.0, 18000.0 })
    {
        TrelvaneAudioProcessor p;
        for (int band = 0; band < 5; ++band)
            p.setParameter (band * 8 + 6, 1.0f);
        p.prepareToPlay (48000, 4096);
        juce::AudioBuffer<float> buffer (2, 4096);
        double inputRms = 0;
        // Only the third block is measured; the first two let transients settle.
        for (int block = 0; block < 3; ++block)
        {
            for (int i = 0; i < 4096; ++i)
            {
                const float x = (float) std::sin (2.0 * M_PI * frequency * (block * 4096 + i) / 48000.0);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, 0.5f * x);
            }
            // The input RMS is read before processBlock overwrites the buffer.
            inputRms = buffer.getRMSLevel (0, 0, 4096);
            p.processBlock (buffer, noMidi);
        }
        EXPECT_NEAR (buffer.getRMSLevel (0, 0, 4096) / inputRms, 1.0, 2e-3) << frequency;
        EXPECT_NEAR (buffer.getRMSLevel (1, 0, 4096) / inputRms, 0.5, 1e-3) << frequency;
    }
}

// A soloed band projects onto its axis; once the samplers settle the output
// lies on (cos theta, sin theta).
TEST (Processing, SoloedBandOutputLiesOnItsAxis)
{
    TrelvaneAudioProcessor p;
    // Parameter index band * 8 + field; band index 2 is the third band.
    p.setParameter (2 * 8 + 7, 1.0f);   // solo3
    p.setParameter (2 * 8 + 3, 0.3f);   // angle3
    p.prepareToPlay (48000, 1024);
    auto buffer = noise (2, 1024, 11);
    p.processBlock (buffer, noMidi);
    // The angle value 0.3 maps to 0.3 * pi / 2, about 27 degrees. A point on that axis satisfies L
    // * sin(theta) = R * cos(theta).
    const double theta = (double) 0.3f * M_PI / 2.0;
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR (buffer.getSample (0, i) * std::sin (theta), buffer.getSample (1, i) * std::cos (theta), 1e-6) << i;
}

TEST (Processing, OneBadSampleDoesNotSilenceForever)
{
    TrelvaneAudioProcessor p;
    p.prepareToPlay (48000, 64);
    auto buffer = noise (2, 64, 12);
    // Only the first block carries a NaN (left, sample 10) and an infinity (right, sample 20).
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 20, std::numeric_limits<float>::infinity());
    p.processBlock (buffer, noMidi);

    for (int block = 0; block < 3; ++block)
    {
        auto next = noise (2, 64, 13 + (unsigned) block);
        p.processBlock (next, noMidi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE (std::isfinite (next.getSample (ch, i))) << block << ":" << ch << ":" << i;
        // Later blocks must be finite and not silent: a peak above 1e-3 against noise of amplitude
        // 0.5.
        EXPECT_GT (next.getMagnitude (0, 64), 1e-3f);
    }
}

// Parameter values without a meaning leave the band playing its last
// settings rather than producing undefined numbers.
TEST (Processing, ValuesWithoutADesignKeepTheBandPlaying)
{
    // The type values include zero, a negative value and NaN, alongside small positive ones.
    for (float type : { 0.001f, 0.05f, 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        TrelvaneAudioProcessor p;
        p.prepareToPlay (48000, 256);
        p.setParameter (5, type);
        // Gain and Output get non-finite values before the first block, so the band meets them at
        // once.
        p.setParameter (0, std::numeric_limits<float>::infinity());
        p.setParameter (4, std::numeric_limits<float>::quiet_NaN());
        auto buffer = noise (2, 256, 14);
        p.processBlock (buffer, noMidi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << type;
        // Output must stay clearly audible, not merely finite.
        EXPECT_GT (buffer.getMagnitude (0, 256), 0.1f);
    }
}

// A frequency value that is not a finite number keeps the band's design, as
// every other non-finite value does, instead of moving it to an extreme.
TEST (Processing, NonFiniteFrequencyKeepsTheBandsDesign)
{
    for (float freq : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() })
    {
        TrelvaneAudioProcessor p;
        p.prepareToPlay (48000, 64);
        // Band 1 is first designed at frequency 0.3 and played, so its coefficients exist before
        // the non-finite write.
        p.setParameter (1, 0.3f);
        auto buffer = noise (2, 64, 15);
        p.processBlock (buffer, noMidi);
        // Copied by value, because the next processBlock may rewrite the chain's filters.
        const BandFilter before = p.getBandChain().bandFilters[0];

        p.setParameter (1, freq);
        p.processBlock (buffer, noMidi);
        const auto& after = p.getBandChain().bandFilters[0];
        EXPECT_EQ (after.b0, before.b0) << freq;
        EXPECT_EQ (after.a1, before.a1) << freq;
        EXPECT_EQ (after.a2, before.a2) << freq;
    }
}

// A host at 16 kHz puts the top of the frequency range above half the
// oversampled rate; the band must still be stable.
TEST (Processing, LowHostRateStaysStable)
{
    TrelvaneAudioProcessor p;
    for (int band = 0; band < 5; ++band)
    {
        // Every band is set to the top of the frequency range at full gain.
        p.setParameter (band * 8 + 1, 1.0f);
        p.setParameter (band * 8 + 0, 1.0f);
    }
    // With the oversampled rate at twice the host rate (192000 for 96000 below), 16 kHz gives 32
    // kHz oversampled, half of which is 16 kHz.
    p.prepareToPlay (16000, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        // One impulse in the first block, then 39 silent blocks. An unstable band would grow
        // instead of decaying below 1e-4.
        if (block == 0)
            buffer.setSample (0, 0, 1.0f);
        p.processBlock (buffer, noMidi);
    }
    EXPECT_LT (buffer.getMagnitude (0, 512), 1e-4f);
}

TEST (Processing, PrepareRedesignsWithoutClearingMemory)
{
    TrelvaneAudioProcessor p, q;
    p.prepareToPlay (44100, 128);
    q.prepareToPlay (44100, 128);
    auto a = noise (2, 128, 20), b = a;
    p.processBlock (a, noMidi);
    q.processBlock (b, noMidi);

    // Re-preparing at 96 kHz must give band 3 the same coefficients as a fresh 96 kHz processor.
    // Its y1 memory must still equal q's, which played the same block without being prepared
    // again.
    p.prepareToPlay (96000, 128);
    EXPECT_EQ (p.getOversampledRate(), 192000.0f);
    TrelvaneAudioProcessor fresh;
    fresh.prepareToPlay (96000, 128);
    EXPECT_EQ (p.getBandChain().bandFilters[2].b0, fresh.getBandChain().bandFilters[2].b0);
    EXPECT_EQ (p.getBandChain().bandFilters[2].y1, q.getBandChain().bandFilters[2].y1) << "memory kept";
}

TEST (Processing, LargerBlockThanAnnouncedIsProcessed)
{
    TrelvaneAudioProcessor p, q;
    // `p` announces 32 samples but receives 4096, and must still match `q`, which was prepared for
    // 4096.
    p.prepareToPlay (48000, 32);
    q.prepareToPlay (48000, 4096);
    auto a = noise (2, 4096, 21), b = a;
    p.processBlock (a, noMidi);
    q.processBlock (b, noMidi);
    EXPECT_TRUE (identical (a, b, 0) && identical (a, b, 1));
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
