// The factory presets: each loads, and each does to the sound what its name
// says, measured through the processor as a listener hears it: the level of a
// steady sine at a frequency, panned to a direction, relative to the input.
#include "plugin/TrelvaneAudioProcessor.h"
#include "state/FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Every measurement runs at this rate, so 24000 samples of settling below is half a second.
constexpr double rate = 48000.0;

// Directions as the angle knob names them: -45 deg is the left side, 0 the
// centre, +45 the right side. A source there is left = cos phi, right = sin phi.
double phiOf (double degrees)
{
    // Maps the knob's -45..+45 degrees onto 0..90 degrees of pan angle: -45 gives phi 0 (left
    // only), 0 gives pi/4 (0.707 on each side), +45 gives pi/2 (right only).
    return (degrees + 45.0) * M_PI / 180.0;
}

// Plays a steady sine panned to a direction and returns the output's level in dB relative to the
// input, so a processor that leaves the sound alone reads 0 dB.
double measureLevelDb (TrelvaneAudioProcessor& processor, double frequency, double degrees)
{
    constexpr int blockSize = 512, settle = 24000;
    constexpr double amplitude = 0.25;
    const double phi = phiOf (degrees);
    const double w = 2.0 * M_PI * frequency / rate;
    // About 0.2 s of whole periods, at least 8: 12000 Hz gives 2400 periods of 4 samples (9600
    // samples), while 30 Hz gives 6, raised to 8 periods of 1600 samples.
    const int periods = std::max (8, (int) std::lround (9600.0 * frequency / rate));
    const int total = settle + (int) std::lround (periods * rate / frequency);

    // Clears state left by an earlier measurement so each level starts from silence.
    processor.reset();
    double ss = 0, cc = 0, sc = 0, ys[2] = {}, yc[2] = {};
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        // The last block may be shorter than 512; avoiding reallocation keeps the buffer's storage
        // between calls.
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const double x = amplitude * std::sin (w * (start + i));
            buffer.setSample (0, i, (float) (std::cos (phi) * x));
            buffer.setSample (1, i, (float) (std::sin (phi) * x));
        }
        processor.processBlock (buffer, midi);
        // Skips the first settle samples, which may start partway through a block, so filter
        // transients stay out of the fit.
        for (int i = std::max (0, settle - start); i < n; ++i)
        {
            // Accumulates the least-squares sums for fitting each channel as a*sin + b*cos; the
            // sums of sin and cos products are the same for both channels.
            const double s = std::sin (w * (start + i)), c = std::cos (w * (start + i));
            ss += s * s;
            cc += c * c;
            sc += s * c;
            for (int ch = 0; ch < 2; ++ch)
            {
                ys[ch] += buffer.getSample (ch, i) * s;
                yc[ch] += buffer.getSample (ch, i) * c;
            }
        }
    }
    // Determinant of the 2x2 normal equations; the whole-period window keeps it well away from
    // zero.
    const double det = ss * cc - sc * sc;
    double power = 0.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        // Cramer's rule for the fitted sine and cosine amplitudes; a*a + b*b is that channel's
        // squared amplitude.
        const double a = (ys[ch] * cc - yc[ch] * sc) / det, b = (yc[ch] * ss - ys[ch] * sc) / det;
        power += a * a + b * b;
    }
    // Input power is amplitude squared across both channels, since cos^2 phi + sin^2 phi = 1.
    return 10.0 * std::log10 (power / (amplitude * amplitude));
}

// Returns -1 when no preset has that name, which the caller asserts against.
int presetNamed (const char* name)
{
    for (int i = 0; i < FactoryPresets::size(); ++i)
        if (juce::String (FactoryPresets::entry (i).name) == name)
            return i;
    return -1;
}

TEST (FactoryPresets, EveryOneLoadsAndChangesTheSound)
{
    ASSERT_GE (FactoryPresets::size(), 8);
    juce::StringArray names;
    for (int i = 0; i < FactoryPresets::size(); ++i)
    {
        const auto& entry = FactoryPresets::entry (i);
        SCOPED_TRACE (entry.name);
        const auto loaded = FactoryPresets::load (i);
        ASSERT_TRUE (loaded.values.has_value()) << loaded.problem;

        TrelvaneAudioProcessor defaults;
        // A preset equal to the defaults would change nothing audible.
        EXPECT_NE (*loaded.values, defaults.getValuesInEffect());
        EXPECT_FALSE (names.contains (entry.name));
        names.add (entry.name);
        EXPECT_GT (juce::String (entry.description).length(), 10);
    }
    // An index equal to size() is one past the end and must load no values.
    EXPECT_FALSE (FactoryPresets::load (FactoryPresets::size()).values.has_value());
}

// Each row gives the dB window a preset must land in at one frequency and direction: where it
// acts, and where it should leave the sound within a fraction of a dB.
TEST (FactoryPresets, EachDoesWhatItsNameSays)
{
    const struct
    {
        const char* preset;
        double hz, degrees;
        double lowestDb, highestDb;
    } cases[] = {
        // Where it works, and where it leaves the sound alone.
        { "Right hi-hats brighter", 12000, +45, 4.5, 7.0 },
        { "Right hi-hats brighter", 12000, -45, -0.3, 0.3 },
        { "Right hi-hats brighter", 500, +45, -0.5, 0.5 },
        { "Left guitar boom tamed", 200, -45, -7.0, -5.0 },
        { "Left guitar boom tamed", 200, +45, -0.3, 0.3 },
        { "Left guitar boom tamed", 2000, -45, -0.5, 0.5 },
        { "Centre vocal de-esser", 6500, 0, -9.0, -6.5 },
        { "Centre vocal de-esser", 6500, -45, -3.0, 0.0 },
        { "Centre vocal de-esser", 2000, 0, -1.0, 0.3 },
        { "Centre vocal presence", 3000, 0, 3.3, 4.5 },
        { "Centre vocal presence", 3000, +45, 0.5, 2.6 },
        { "Centre vocal presence", 100, 0, -0.5, 0.5 },
        { "Wider lows", 50, 0, -7.0, -4.5 },
        { "Wider lows", 50, -45, -2.5, 0.0 },
        { "Wider lows", 2000, 0, -0.5, 0.3 },
        { "Left rumble filter", 30, -45, -60.0, -12.0 },
        { "Left rumble filter", 30, +45, -0.3, 0.3 },
        { "Left rumble filter", 1000, -45, -0.3, 0.3 },
        { "Left guitar bite softened", 3000, -30, -6.0, -4.0 },
        { "Left guitar bite softened", 3000, +45, -1.0, 0.0 },
        { "Centre kick punch", 60, 0, 4.0, 5.5 },
        { "Centre kick punch", 1000, 0, -0.3, 0.5 },
        { "Right room darker", 12000, +45, -60.0, -8.0 },
        { "Right room darker", 12000, -45, -0.3, 0.3 },
        { "Right room darker", 1000, +45, -0.5, 0.3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.preset) + " at " + juce::String (c.hz) + " Hz, " + juce::String (c.degrees) + " deg");
        const int index = presetNamed (c.preset);
        ASSERT_GE (index, 0);

        TrelvaneAudioProcessor processor;
        // Sets the two-in, two-out layout before preparing, so the processor works on both
        // channels.
        processor.setPlayConfigDetails (2, 2, rate, 512);
        processor.prepareToPlay (rate, 512);
        processor.putValuesInEffect (*FactoryPresets::load (index).values);
        const double level = measureLevelDb (processor, c.hz, c.degrees);
        // Prints every measured level, so the margin to each window can be read even when the test
        // passes.
        std::printf ("%-26s %6.0f Hz %+4.0f deg: %+7.2f dB\n", c.preset, c.hz, c.degrees, level);
        EXPECT_GE (level, c.lowestDb);
        EXPECT_LE (level, c.highestDb);
    }
}
} // namespace
