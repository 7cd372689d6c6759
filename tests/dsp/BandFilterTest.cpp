/*
 * Checks the filter's designs, its per-sample processing and its handling of failed designs and
 * non-finite input, using measured gains, impulse responses and exact coefficient comparisons.
 * Each test designs a filter, may feed it samples, and compares the outputs or the b0…a2
 * coefficients with values worked out from the design parameters. A filter that has not been
 * designed outputs silence. A filter can be designed again mid-stream: the delay memory stays and
 * only the coefficients change.
 */
#include "dsp/BandFilter.h"
#include "support/SineMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Every magnitude case runs at 96 kHz, so even the 30 kHz probes stay below the 48 kHz half rate.
constexpr double rate = 96000.0;

// The filter is taken by value, so the measurement runs on a copy and the caller's delay memory
// stays untouched; the lambda captures that copy by reference.
double gainDbOf (BandFilter filter, double probeFrequency)
{
    return measureGainDb ([&] (double x) { return filter.processSample (x); }, probeFrequency, rate);
}

// One parameterised row holds the design inputs, the probe frequency where gain is measured, and
// the expected gain in dB with its allowed error; `what` labels a failure.
struct MagnitudeCase
{
    const char* what;
    int design;
    double frequency, q, gainDb;
    double probe;
    double expectedDb;
    double toleranceDb;
};

class BandFilterMagnitude : public testing::TestWithParam<MagnitudeCase> {};

TEST_P (BandFilterMagnitude, GainAtProbeFrequency)
{
    const auto& c = GetParam();
    BandFilter filter;
    ASSERT_TRUE (filter.design (c.design, c.frequency, rate, c.q, c.gainDb));
    EXPECT_NEAR (gainDbOf (filter, c.probe), c.expectedDb, c.toleranceDb) << c.what;
}

// This is about -3.01 dB, the half-power point expected at the corner of a Q = 1/√2 low-pass or
// high-pass.
const double halfPowerDb = 10.0 * std::log10 (0.5);
const double twelveDb = 12.0;

// The low-pass stopband probe at 8000 Hz is three octaves above the 1000 Hz corner, so 3 × 12 dB
// gives about -36 dB. The peak-gain-Q band-pass peaks at Q itself, 20·log10(3) ≈ 9.54 dB. A
// shelf's corner sits halfway, 6 dB of 12.
INSTANTIATE_TEST_SUITE_P (Designs, BandFilterMagnitude, testing::Values (
    MagnitudeCase { "low-pass at corner", BandFilter::lowPass, 1000, M_SQRT1_2, 0, 1000, halfPowerDb, 0.02 },
    MagnitudeCase { "low-pass passband", BandFilter::lowPass, 1000, M_SQRT1_2, 0, 50, 0.0, 0.02 },
    MagnitudeCase { "low-pass stopband, 12 dB/octave", BandFilter::lowPass, 1000, M_SQRT1_2, 0, 8000, -36.1, 0.5 },
    MagnitudeCase { "high-pass at corner", BandFilter::highPass, 1000, M_SQRT1_2, 0, 1000, halfPowerDb, 0.02 },
    MagnitudeCase { "high-pass passband", BandFilter::highPass, 1000, M_SQRT1_2, 0, 20000, 0.0, 0.05 },
    MagnitudeCase { "band-pass 0 dB peak", BandFilter::bandPassUnityPeak, 2000, 3.0, 0, 2000, 0.0, 0.02 },
    MagnitudeCase { "band-pass 0 dB peak, skirt", BandFilter::bandPassUnityPeak, 2000, 3.0, 0, 200, -29.6, 0.5 },
    MagnitudeCase { "band-pass peak gain Q", BandFilter::bandPassPeakGainQ, 2000, 3.0, 0, 2000, 20.0 * std::log10 (3.0), 0.02 },
    MagnitudeCase { "notch far away", BandFilter::notch, 1500, 1.0, 0, 30, 0.0, 0.02 },
    MagnitudeCase { "all-pass low", BandFilter::allPass, 1500, 0.7, 0, 100, 0.0, 0.01 },
    MagnitudeCase { "all-pass at centre", BandFilter::allPass, 1500, 0.7, 0, 1500, 0.0, 0.01 },
    MagnitudeCase { "all-pass high", BandFilter::allPass, 1500, 0.7, 0, 30000, 0.0, 0.01 },
    MagnitudeCase { "peak +12 dB at centre", BandFilter::peaking, 1000, 1.0, 12, 1000, twelveDb, 0.02 },
    MagnitudeCase { "peak +12 dB far away", BandFilter::peaking, 1000, 1.0, 12, 20, 0.0, 0.1 },
    MagnitudeCase { "peak -12 dB at centre", BandFilter::peaking, 1000, 1.0, -12, 1000, -twelveDb, 0.02 },
    MagnitudeCase { "low shelf +12 dB, shelf side", BandFilter::lowShelf, 1000, M_SQRT1_2, 12, 20, twelveDb, 0.05 },
    MagnitudeCase { "low shelf +12 dB, other side", BandFilter::lowShelf, 1000, M_SQRT1_2, 12, 30000, 0.0, 0.05 },
    MagnitudeCase { "low shelf midpoint is half the gain", BandFilter::lowShelf, 1000, M_SQRT1_2, 12, 1000, 6.0, 0.05 },
    MagnitudeCase { "high shelf +12 dB, shelf side", BandFilter::highShelf, 1000, M_SQRT1_2, 12, 30000, twelveDb, 0.05 },
    MagnitudeCase { "high shelf +12 dB, other side", BandFilter::highShelf, 1000, M_SQRT1_2, 12, 20, 0.0, 0.05 }));

TEST (BandFilter, NotchRemovesItsCentreFrequency)
{
    BandFilter filter;
    ASSERT_TRUE (filter.design (BandFilter::notch, 1500, rate, 1.0, 0.0));
    // At exactly the notch frequency the depth must be beyond -80 dB, far stricter than the small
    // tolerances of the magnitude cases.
    EXPECT_LT (gainDbOf (filter, 1500), -80.0);
}

TEST (BandFilter, ZeroGainDesignsThatUseGainAreTransparent)
{
    // With 0 dB gain these designs must act as the identity: each of the six impulse samples comes
    // back unchanged within 1e-15, so any leftover tail would show.
    for (int design : { BandFilter::peaking, BandFilter::lowShelf, BandFilter::highShelf })
    {
        BandFilter filter;
        ASSERT_TRUE (filter.design (design, 3000, rate, 0.8, 0.0));
        const double impulse[] = { 1, 0, 0, 0, 0, 0 };
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR (filter.processSample (impulse[i]), impulse[i], 1e-15) << "design " << design << " sample " << i;
    }
}

// At a quarter of the rate cos w0 is 0 and sin w0 is 1; with q = 0.5, alpha
// is 1, so the low-pass coefficients are b = (1/4, 1/2, 1/4), a1 = a2 = 0.
TEST (BandFilter, LowPassImpulseResponseAtQuarterRate)
{
    BandFilter filter;
    ASSERT_TRUE (filter.design (BandFilter::lowPass, rate / 4, rate, 0.5, 0.0));
    const double expected[] = { 0.25, 0.5, 0.25, 0.0, 0.0 };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (filter.processSample (i == 0 ? 1.0 : 0.0), expected[i], 1e-15) << "sample " << i;
}

// The same place for the all-pass gives b = (0, 0, 1), a pure two-sample
// delay. Switching to it mid-stream must use the old input memory.
TEST (BandFilter, RedesignKeepsMemory)
{
    BandFilter filter;
    ASSERT_TRUE (filter.design (BandFilter::lowPass, rate / 4, rate, 0.5, 0.0));
    // b0 × 1 = 0.25, and the 1 now sits in the input memory.
    EXPECT_NEAR (filter.processSample (1.0), 0.25, 1e-15);

    ASSERT_TRUE (filter.design (BandFilter::allPass, rate / 4, rate, 0.5, 0.0));
    EXPECT_NEAR (filter.processSample (0.0), 0.0, 1e-15);
    // With b = (0, 0, 1) the output is the input from two samples back, which still holds the
    // impulse fed before the redesign.
    EXPECT_NEAR (filter.processSample (0.0), 1.0, 1e-15) << "the impulse, two samples late, from the kept memory";
    EXPECT_NEAR (filter.processSample (0.0), 0.0, 1e-15);
}

TEST (BandFilter, NewFilterOutputsSilence)
{
    BandFilter filter;
    // A filter that has never been designed returns exactly 0 for any input.
    EXPECT_EQ (filter.processSample (1.0), 0.0);
    EXPECT_EQ (filter.processSample (-0.5), 0.0);
}

TEST (BandFilter, DesignsThatCannotBeMadeKeepThePreviousCoefficients)
{
    struct Case { const char* what; int design; double frequency, q, gainDb; };
    // Indices -1 and 9 fall outside the designs. The other rows use valid indices with parameters
    // that give infinite or NaN coefficients, or poles on or outside the unit circle.
    const Case cases[] = {
        { "index below the designs", -1, 1000, 1, 0 },
        { "index above the designs", 9, 1000, 1, 0 },
        { "zero Q divides by zero", BandFilter::lowPass, 1000, 0.0, 0 },
        { "not-a-number frequency", BandFilter::peaking, std::numeric_limits<double>::quiet_NaN(), 1, 6 },
        { "gain too large to represent", BandFilter::lowShelf, 1000, 1, 1.0e6 },
        // Finite coefficients whose poles are not inside the unit circle: the
        // filter's output would grow without bound.
        { "negative Q, low-pass", BandFilter::lowPass, 1000, -0.06, 0 },
        { "negative Q, notch", BandFilter::notch, 1000, -0.5, 0 },
        { "negative Q, all-pass", BandFilter::allPass, 5000, -2.0, 0 },
        { "negative Q, peak", BandFilter::peaking, 1000, -0.5, 12 },
        { "negative Q, low shelf", BandFilter::lowShelf, 1000, -0.5, 12 },
        { "negative Q, high shelf", BandFilter::highShelf, 1000, -0.5, -12 },
        { "zero frequency puts both poles on the circle", BandFilter::bandPassUnityPeak, 0, 1, 0 },
    };

    for (const auto& c : cases)
    {
        BandFilter filter;
        ASSERT_TRUE (filter.design (BandFilter::peaking, 1000, rate, 1.0, 6.0));
        // Copying the filter before the failing call lets each coefficient be compared exactly,
        // which proves that a refused design changes nothing.
        const BandFilter before = filter;
        EXPECT_FALSE (filter.design (c.design, c.frequency, rate, c.q, c.gainDb)) << c.what;
        EXPECT_EQ (filter.b0, before.b0) << c.what;
        EXPECT_EQ (filter.b1, before.b1) << c.what;
        EXPECT_EQ (filter.b2, before.b2) << c.what;
        EXPECT_EQ (filter.a1, before.a1) << c.what;
        EXPECT_EQ (filter.a2, before.a2) << c.what;
    }
}

// The stability test must not refuse anything the parameter ranges can ask
// for: every design at the ends of the frequency, Q and gain ranges, at the
// lowest oversampled rate a host gives.
TEST (BandFilter, EveryDesignInTheParameterRangesIsAccepted)
{
    // With a 16 kHz rate, the top frequency is 0.49 × 16000 = 7840 Hz, just under the 8 kHz half
    // rate. Q from 0.1 to 6.5 and gain of ±20 dB match the ends of designQ and designGainDb in
    // BandSettings.
    const double lowRate = 16000.0;
    for (int design = 0; design < BandFilter::numDesigns; ++design)
        for (double frequency : { 16.0, 1000.0, 0.49 * lowRate })
            for (double q : { 0.1, 0.7, 6.5 })
                for (double gainDb : { -20.0, 0.0, 20.0 })
                {
                    BandFilter filter;
                    EXPECT_TRUE (filter.design (design, frequency, lowRate, q, gainDb))
                        << design << " " << frequency << " " << q << " " << gainDb;
                }
}

TEST (BandFilter, NonFiniteMemoryIsCleared)
{
    BandFilter filter;
    ASSERT_TRUE (filter.design (BandFilter::peaking, 1000, rate, 1.0, 6.0));
    filter.processSample (std::numeric_limits<double>::quiet_NaN());
    // A second sample shifts the NaN further into the delay memory, so clearing must catch the
    // older slots as well as the newest.
    filter.processSample (0.0);
    filter.clearNonFiniteMemory();
    // The assertion on every sample stops at the first non-finite output, which would mean a NaN
    // was left in memory.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (std::isfinite (filter.processSample (0.25)));
}
} // namespace
