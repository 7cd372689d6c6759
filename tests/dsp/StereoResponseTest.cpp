// Worked cases of the frequency-by-direction map, each with a level that
// follows from the bands' definitions alone: a 0 dB peak or a bypassed band
// passes everything, a soloed band keeps only what lies along its axis, an
// unsoloed band leaves what lies across its axis untouched.

#include "dsp/StereoResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace
{
constexpr double halfPi = M_PI / 2.0;
constexpr int numBands = StereoResponse::numBands;

constexpr double highPass = 1.0 / 2, bandPassUnityPeak = 1.0 / 3, notch = 1.0 / 5, peak = 1.0 / 7, lowShelf = 1.0 / 8;
constexpr double noDesign = 0.05;

// A band's centre frequency for a stored frequency value: 16 Hz times 1375
// to the value, in 32-bit.
double centreFrequency (double v)
{
    return (double) (float) (16.0 * std::pow (1375.0, v));
}

// Gain and level values both span -20 to +20 dB linearly.
double decibelsOf (double v)
{
    return 40.0 * v - 20.0;
}

// Five bands that would all show if they ran: strong cuts and boosts on
// different axes.
StereoResponse::Settings strongSettings (double hostRate)
{
    StereoResponse::Settings s;
    s.hostRate = hostRate;
    for (int k = 0; k < numBands; ++k)
    {
        s.bands[k].type = k % 2 == 0 ? peak : lowShelf;
        s.bands[k].freq = 0.15 + 0.18 * k;
        s.bands[k].width = 0.6;
        s.bands[k].angle = 0.25 * k;
        s.bands[k].gain = k % 2 == 0 ? 0.9 : 0.15;
        s.bands[k].level = 0.3 + 0.1 * k;
    }
    return s;
}

std::vector<double> logSpaced (double lowest, double highest, int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back (lowest * std::pow (highest / lowest, i / (count - 1.0)));
    return values;
}

const double directions[] = { 0.0, 0.3, halfPi / 2.0, 1.2, halfPi };

//==============================================================================
// Up then down with nothing between is an all-pass at the host rate (the two
// samplers are power complementary), so with no band at work every frequency
// keeps its level, right up to the host Nyquist frequency.
struct PassingCase
{
    const char* what;
    double hostRate;
    bool bypassAll;
};

void PrintTo (const PassingCase& c, std::ostream* os)
{
    *os << c.what << " at " << c.hostRate << " Hz";
}

class StereoResponsePassing : public testing::TestWithParam<PassingCase> {};

TEST_P (StereoResponsePassing, KeepsEveryLevel)
{
    const auto& c = GetParam();
    StereoResponse::Settings s = strongSettings (c.hostRate);
    for (int k = 0; k < numBands; ++k)
    {
        if (c.bypassAll)
        {
            s.bypassValue[k] = 1.0;
        }
        else
        {
            s.bands[k].gain = 0.5;   // a 0 dB peak
            s.bands[k].level = 0.5;  // and a level factor of one
            s.bands[k].type = peak;
        }
    }
    StereoResponse map;
    map.set (s);

    for (double f : logSpaced (10.0, 0.499 * c.hostRate, 40))
        for (double phi : directions)
            EXPECT_NEAR (map.levelDb (f, phi), 0.0, 1e-6) << c.what << " at " << c.hostRate << " Hz: " << f << " Hz, direction " << phi;
}

INSTANTIATE_TEST_SUITE_P (Table, StereoResponsePassing, testing::Values (
    PassingCase { "every band bypassed", 48000.0, true },
    PassingCase { "every band bypassed", 44100.0, true },
    PassingCase { "every band bypassed", 96000.0, true },
    PassingCase { "every band a 0 dB peak", 48000.0, false },
    PassingCase { "every band a 0 dB peak", 22050.0, false }));

//==============================================================================
// Band 3 soloed on the left channel's axis: the left direction comes out at
// the filter's gain plus the level, a direction phi at cos phi of that, and
// the right direction not at all. The other bands, strong as they are, do
// not run.
struct SoloCase
{
    const char* what;
    double type, freq, gain, level;
    double atTimesCentre;  // where the filter's gain is known
    double filterDb;
};

void PrintTo (const SoloCase& c, std::ostream* os)
{
    *os << c.what;
}

class StereoResponseSoloOnLeft : public testing::TestWithParam<SoloCase> {};

TEST_P (StereoResponseSoloOnLeft, PassesTheLeftDirectionOnly)
{
    const auto& c = GetParam();
    StereoResponse::Settings s = strongSettings (48000.0);
    s.bands[2] = BandParameters { c.gain, c.freq, 0.5, 0.0, c.level, c.type };
    s.soloValue[2] = 1.0;
    StereoResponse map;
    map.set (s);

    const double f = centreFrequency (c.freq) * c.atTimesCentre;
    const double leftDb = c.filterDb + decibelsOf (c.level);
    EXPECT_NEAR (map.levelDb (f, 0.0), leftDb, 0.01) << c.what;
    for (double phi : { M_PI / 6.0, M_PI / 3.0, 1.5 })
        EXPECT_NEAR (map.levelDb (f, phi), leftDb + 20.0 * std::log10 (std::cos (phi)), 0.01) << c.what << ", direction " << phi;
    EXPECT_EQ (map.levelDb (f, halfPi), StereoResponse::floorDb) << c.what;
}

INSTANTIATE_TEST_SUITE_P (Table, StereoResponseSoloOnLeft, testing::Values (
    SoloCase { "peak at its centre", peak, 0.55, 0.8, 0.75, 1.0, 12.0 },
    SoloCase { "cut at its centre", peak, 0.4, 0.15, 0.3, 1.0, -14.0 },
    SoloCase { "low shelf far below its corner", lowShelf, 0.6, 0.2, 0.6, 0.01, -12.0 },
    SoloCase { "high-pass far above its corner", highPass, 0.3, 0.5, 0.25, 100.0, 0.0 },
    SoloCase { "unity band-pass at its centre", bandPassUnityPeak, 0.45, 0.5, 0.9, 1.0, 0.0 }));

//==============================================================================
// A peak on the middle axis, not soloed, with gain G (filter and level
// together) at its centre: the middle direction comes out at G; the left and
// right directions are half along the axis, half across it, and come out at
// the power mean of G and 1.
struct MiddleCase
{
    double gain, level;
};

void PrintTo (const MiddleCase& c, std::ostream* os)
{
    *os << "gain " << c.gain << ", level " << c.level;
}

class StereoResponseMiddleBand : public testing::TestWithParam<MiddleCase> {};

TEST_P (StereoResponseMiddleBand, LeavesTheCrossComponentAlone)
{
    const auto& c = GetParam();
    StereoResponse::Settings s = strongSettings (44100.0);
    for (int k = 0; k < numBands; ++k)
        s.bypassValue[k] = 1.0;
    s.bands[1] = BandParameters { c.gain, 0.5, 0.7, 0.5, c.level, peak };
    s.bypassValue[1] = 0.0;
    StereoResponse map;
    map.set (s);

    const double f = centreFrequency (0.5);
    const double g = std::pow (10.0, (decibelsOf (c.gain) + decibelsOf (c.level)) / 20.0);
    const double edgeDb = 10.0 * std::log10 ((g * g + 1.0) / 2.0);
    EXPECT_NEAR (map.levelDb (f, halfPi / 2.0), 20.0 * std::log10 (g), 0.01);
    EXPECT_NEAR (map.levelDb (f, 0.0), edgeDb, 0.01);
    EXPECT_NEAR (map.levelDb (f, halfPi), edgeDb, 0.01);
}

INSTANTIATE_TEST_SUITE_P (Table, StereoResponseMiddleBand, testing::Values (
    MiddleCase { 0.9, 0.5 }, MiddleCase { 0.2, 0.5 }, MiddleCase { 0.75, 0.3 }, MiddleCase { 0.35, 0.95 }));

//==============================================================================
TEST (StereoResponse, NotchSoloedRemovesItsCentreInEveryDirection)
{
    StereoResponse::Settings s = strongSettings (48000.0);
    s.bands[0] = BandParameters { 0.5, 0.5, 0.5, 0.5, 0.5, notch };
    s.soloValue[0] = 1.0;
    StereoResponse map;
    map.set (s);
    for (double phi : directions)
    {
        const double level = map.levelDb (centreFrequency (0.5), phi);
        EXPECT_TRUE (std::isfinite (level));
        EXPECT_LT (level, -100.0) << "direction " << phi;
        EXPECT_GE (level, StereoResponse::floorDb);
    }
}

// The engine keeps a band's filter when its type value selects no design; so
// does the map, and before any design it has the processor's starting one,
// which passes everything.
TEST (StereoResponse, TypeWithoutDesignKeepsTheFilter)
{
    StereoResponse::Settings s = strongSettings (48000.0);
    s.soloValue[3] = 1.0;
    s.bands[3] = BandParameters { 0.5, 0.5, 0.5, 0.0, 0.5, noDesign };
    StereoResponse map;
    map.set (s);
    const double f = centreFrequency (0.5);
    EXPECT_NEAR (map.levelDb (f, 0.0), 0.0, 1e-6) << "the starting filter";

    s.bands[3].type = peak;
    s.bands[3].gain = 0.8;
    map.set (s);
    EXPECT_NEAR (map.levelDb (f, 0.0), 12.0, 0.01);

    s.bands[3].type = noDesign;
    s.bands[3].gain = 0.1;
    map.set (s);
    EXPECT_NEAR (map.levelDb (f, 0.0), 12.0, 0.01) << "the last design stays";
}

// The map is the single-point level at every (frequency, direction), row by
// frequency, including directions the bands remove entirely.
TEST (StereoResponse, FillMapHoldsTheLevelOfEveryPoint)
{
    StereoResponse::Settings s = strongSettings (48000.0);
    s.soloValue[0] = 1.0;   // on the left axis: the right direction is silent
    s.soloValue[4] = 1.0;   // a second axis that the first one is projected on
    s.bands[4].angle = 0.3;
    StereoResponse map;
    map.set (s);

    const auto frequencies = logSpaced (20.0, 23900.0, 70);  // more than one run of frequencies
    std::vector<double> phis;
    for (int p = 0; p < 9; ++p)
        phis.push_back (p * halfPi / 8.0);
    std::vector<float> levels (frequencies.size() * phis.size(), 1234.0f);
    map.fillMap (frequencies.data(), (int) frequencies.size(), phis.data(), (int) phis.size(), levels.data());

    for (size_t f = 0; f < frequencies.size(); ++f)
        for (size_t p = 0; p < phis.size(); ++p)
            ASSERT_EQ (levels[f * phis.size() + p], (float) map.levelDb (frequencies[f], phis[p])) << f << ", " << p;
    EXPECT_EQ (levels[phis.size() - 1], (float) StereoResponse::floorDb);
}

TEST (StereoResponse, DegenerateInputsGiveFiniteLevels)
{
    const double nan = std::nan ("");
    StereoResponse map;
    StereoResponse::Settings s = strongSettings (48000.0);
    map.set (s);
    s.bands[1] = BandParameters { nan, nan, nan, nan, nan, nan };
    map.set (s);

    for (double f : { nan, HUGE_VAL, -1000.0, 0.0, 1e6 })
        for (double phi : { nan, -1.0, 0.0, 3.0 })
        {
            const double level = map.levelDb (f, phi);
            EXPECT_TRUE (std::isfinite (level)) << f << " Hz, direction " << phi;
            EXPECT_GE (level, StereoResponse::floorDb);
        }

    s.hostRate = 0.0;
    map.set (s);
    EXPECT_EQ (map.levelDb (1000.0, 0.5), StereoResponse::floorDb);
}
} // namespace
