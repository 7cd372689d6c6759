// The editor's frequency-by-direction map against the processor itself: a
// steady sine panned to a direction goes through processBlock, and the level
// of what comes out must be the map's level for that frequency and direction.

#include "dsp/StereoResponse.h"
#include "plugin/TrelvaneAudioProcessor.h"
#include "state/ParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <ostream>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
constexpr int numBands = StereoResponse::numBands;

// Stored type values: 1 / (design index + 1) selects that design.
constexpr double lowPass = 1.0, highPass = 1.0 / 2, bandPass = 1.0 / 4, notch = 1.0 / 5, allPass = 1.0 / 6,
                 peak = 1.0 / 7, lowShelf = 1.0 / 8, highShelf = 1.0 / 9;
// Below about 0.101 a type value selects no design.
constexpr double noDesign = 0.05;

struct BandValues
{
    double type, freq, width, angle, level, gain;
    bool bypass = false, solo = false;
};

struct MapCase
{
    const char* what;
    double hostRate;
    BandValues bands[numBands];
};

const MapCase mapCases[] = {
    { "peaks and shelves at several angles", 48000.0, {
        { lowShelf, 0.25, 0.45, 0.15, 0.55, 0.85 },
        { peak, 0.45, 0.70, 0.40, 0.45, 0.20 },
        { peak, 0.65, 0.55, 0.62, 0.50, 0.75 },
        { peak, 0.85, 0.80, 0.80, 0.60, 0.30 },
        { highShelf, 0.95, 0.50, 0.90, 0.52, 0.90 } } },
    // Solo overrides bypass, and the bands left out would show if they ran.
    { "a soloed notch with a second soloed band", 48000.0, {
        { lowPass, 0.30, 0.50, 0.20, 0.50, 0.50 },
        { notch, 0.55, 0.60, 0.40, 0.60, 0.50, false, true },
        { peak, 0.75, 0.65, 0.70, 0.45, 0.80, true, true },
        { highPass, 0.60, 0.50, 0.90, 0.50, 0.50 },
        { highShelf, 0.80, 0.50, 0.50, 0.70, 0.10, true, false } } },
    // The third band's type selects no design: it keeps the filter the
    // processor starts with.
    { "bypassed bands", 44100.0, {
        { peak, 0.20, 0.60, 0.30, 0.60, 0.90, true, false },
        { lowPass, 0.70, 0.40, 0.50, 0.55, 0.50 },
        { noDesign, 0.40, 0.50, 0.25, 0.40, 0.95 },
        { highShelf, 0.80, 0.50, 0.85, 0.58, 0.25 },
        { notch, 0.90, 0.30, 0.10, 0.50, 0.50, true, false } } },
    // An all-pass on the middle axis turns only the middle component's
    // phase, which shows in every direction but the two edges.
    { "a band at angle 0 and one at angle 1", 48000.0, {
        { highPass, 0.35, 0.40, 0.00, 0.50, 0.50 },
        { allPass, 0.60, 0.45, 0.50, 0.50, 0.50 },
        { bandPass, 0.70, 0.20, 0.35, 0.65, 0.50 },
        { peak, 0.50, 0.60, 0.75, 0.40, 0.80 },
        { lowPass, 0.75, 0.55, 1.00, 0.55, 0.50 } } },
    { "every band bypassed", 48000.0, {
        { lowPass, 0.30, 0.50, 0.00, 0.80, 0.50, true, false },
        { notch, 0.50, 0.50, 0.30, 0.20, 0.50, true, false },
        { peak, 0.70, 0.80, 0.60, 0.70, 0.90, true, false },
        { highPass, 0.80, 0.50, 0.80, 0.50, 0.50, true, false },
        { highShelf, 0.90, 0.50, 1.00, 0.30, 0.00, true, false } } },
    // At 22.05 kHz the top frequency value (22 kHz) is above what the bands
    // may be designed at, twice the host rate times 0.49.
    { "a band beyond the design limit at a low host rate", 22050.0, {
        { lowShelf, 0.30, 0.50, 0.00, 0.45, 0.80 },
        { peak, 1.00, 0.30, 0.50, 0.50, 0.95 },
        { highShelf, 1.00, 0.60, 0.80, 0.50, 0.15 },
        { peak, 0.60, 0.50, 0.30, 0.50, 0.50 },
        { highPass, 0.20, 0.50, 1.00, 0.50, 0.50 } } },
};

void PrintTo (const MapCase& c, std::ostream* os)
{
    *os << c.what;
}

void setValues (TrelvaneAudioProcessor& processor, const MapCase& c)
{
    using namespace ParameterTable;
    for (int k = 0; k < numBands; ++k)
    {
        const auto& b = c.bands[k];
        processor.setParameter (indexOf (k, type), (float) b.type);
        processor.setParameter (indexOf (k, freq), (float) b.freq);
        processor.setParameter (indexOf (k, width), (float) b.width);
        processor.setParameter (indexOf (k, angle), (float) b.angle);
        processor.setParameter (indexOf (k, level), (float) b.level);
        processor.setParameter (indexOf (k, gain), (float) b.gain);
        processor.setParameter (indexOf (k, bypass), b.bypass ? 1.0f : 0.0f);
        processor.setParameter (indexOf (k, solo), b.solo ? 1.0f : 0.0f);
    }
}

// The map's settings are the values the processor stores.
StereoResponse::Settings storedSettings (TrelvaneAudioProcessor& processor, double hostRate)
{
    using namespace ParameterTable;
    const auto value = [&] (int k, Field field) { return (double) processor.getParameter (indexOf (k, field)); };
    StereoResponse::Settings s;
    for (int k = 0; k < numBands; ++k)
    {
        s.bands[k].gain = value (k, gain);
        s.bands[k].freq = value (k, freq);
        s.bands[k].width = value (k, width);
        s.bands[k].angle = value (k, angle);
        s.bands[k].level = value (k, level);
        s.bands[k].type = value (k, type);
        s.bypassValue[k] = value (k, bypass);
        s.soloValue[k] = value (k, solo);
    }
    s.hostRate = hostRate;
    return s;
}

// Host samples until the slowest band filter's transient is down by 1e-7:
// its largest pole radius, per oversampled frame, sets the pace. Only how
// long to wait is taken from the processor's bands, never what to expect.
int settleSamples (const BandChain& chain)
{
    double radius = 0.0;
    for (const auto& f : chain.bandFilters)
    {
        const std::complex<double> root = std::sqrt (std::complex<double> (f.a1 * f.a1 - 4.0 * f.a2, 0.0));
        radius = std::max ({ radius, std::abs ((-f.a1 + root) / 2.0), std::abs ((-f.a1 - root) / 2.0) });
    }
    const double frames = radius > 0.0 ? std::log (1e-7) / std::log (radius) : 0.0;
    return std::max (4800, (int) std::ceil (frames / 2.0) + 2000);
}

// The level in dB of the processor's output for a steady sine at `frequency`
// panned to `phi`, relative to the input: after settling, sine and cosine at
// that frequency are fitted to each output channel over whole periods, and
// the two channels' amplitudes are combined.
double measureLevelDb (TrelvaneAudioProcessor& processor, double frequency, double phi, double rate, int settle)
{
    constexpr int blockSize = 512;
    constexpr double amplitude = 0.25;
    const double w = 2.0 * M_PI * frequency / rate;
    const int periods = std::max (4, (int) std::lround (4800.0 * frequency / rate));
    const int measure = (int) std::lround (periods * rate / frequency);
    const int total = settle + measure;

    double ss = 0, cc = 0, sc = 0, ys[2] = {}, yc[2] = {};
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const double x = amplitude * std::sin (w * (start + i));
            buffer.setSample (0, i, (float) (std::cos (phi) * x));
            buffer.setSample (1, i, (float) (std::sin (phi) * x));
        }
        processor.processBlock (buffer, midi);

        for (int i = std::max (0, settle - start); i < n; ++i)
        {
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

    const double det = ss * cc - sc * sc;
    double power = 0.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        const double a = (ys[ch] * cc - yc[ch] * sc) / det;
        const double b = (yc[ch] * ss - ys[ch] * sc) / det;
        power += a * a + b * b;
    }
    return 10.0 * std::log10 (power / (amplitude * amplitude));
}

struct Point
{
    double frequency, phi;
};

// Twelve frequencies from 20 Hz to 0.45 times the host rate, evenly spaced
// in octaves, each with three of twelve directions from left to right; every
// direction, the two edges included, comes up three times.
std::vector<Point> measurementPoints (double rate)
{
    constexpr int numFrequencies = 12, directionsPerFrequency = 3, numDirections = 12;
    const double lowest = 20.0, highest = 0.45 * rate;
    std::vector<Point> points;
    for (int j = 0; j < numFrequencies; ++j)
    {
        const double f = lowest * std::pow (highest / lowest, j / (numFrequencies - 1.0));
        for (int m = 0; m < directionsPerFrequency; ++m)
        {
            const int direction = (7 * (directionsPerFrequency * j + m)) % numDirections;
            points.push_back ({ f, direction * (M_PI / 2.0) / (numDirections - 1) });
        }
    }
    return points;
}

class StereoMapAccuracy : public testing::TestWithParam<MapCase> {};

TEST_P (StereoMapAccuracy, MatchesTheProcessorsOutputLevel)
{
    const MapCase& c = GetParam();
    constexpr double audibleDb = -60.0, toleranceDb = 0.05;

    TrelvaneAudioProcessor processor;
    setValues (processor, c);
    processor.setPlayConfigDetails (2, 2, c.hostRate, 512);
    processor.prepareToPlay (c.hostRate, 512);

    StereoResponse map;
    map.set (storedSettings (processor, c.hostRate));

    const int settle = settleSamples (processor.getBandChain());
    int compared = 0;
    double worst = 0.0;
    for (const auto& point : measurementPoints (c.hostRate))
    {
        const double measured = measureLevelDb (processor, point.frequency, point.phi, c.hostRate, settle);
        const double modelled = map.levelDb (point.frequency, point.phi);
        if (measured < audibleDb)
            continue;
        ++compared;
        worst = std::max (worst, std::fabs (measured - modelled));
        EXPECT_NEAR (modelled, measured, toleranceDb) << c.what << ": " << point.frequency << " Hz, direction " << point.phi;
    }

    EXPECT_GE (compared, 30) << c.what << ": too few points above " << audibleDb << " dB to compare";
    std::printf ("%s: %d points compared, largest difference %.2e dB\n", c.what, compared, worst);
}

INSTANTIATE_TEST_SUITE_P (Table, StereoMapAccuracy, testing::ValuesIn (mapCases));
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
