// The system-independent elementary functions the designs use, against the C
// library: within a few units in the last place (pow's error grows with
// the size of exponent * log(base)) over the ranges the designs
// reach (the C library is itself within about one unit), exact where the
// result is exact (sin 0, cos 0, whole powers), and NaN in, NaN out.
#include "dsp/PortableMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// How many representable doubles apart two results are.
std::int64_t ulpsApart (double a, double b)
{
    std::int64_t ia, ib;
    std::memcpy (&ia, &a, sizeof a);
    std::memcpy (&ib, &b, sizeof b);
    if (ia < 0)
        ia = std::numeric_limits<std::int64_t>::min() - ia;
    if (ib < 0)
        ib = std::numeric_limits<std::int64_t>::min() - ib;
    return ia > ib ? ia - ib : ib - ia;
}

struct Range
{
    const char* what;
    double from, to;
    std::int64_t allowedUlps;
};

// Where the designs call them: band angles and filter frequencies (0 to pi),
// the samplers' design terms (up to some 20 pi).
const Range trigRanges[] = {
    { "angles and frequencies", 0.0, 3.2, 1 },
    { "negative", -3.2, 0.0, 1 },
    { "the samplers' design terms", 3.2, 70.0, 2 },
};

TEST (PortableMath, SinAndCosStayWithinUlpsOfTheCLibrary)
{
    for (const auto& range : trigRanges)
    {
        std::int64_t worstSin = 0, worstCos = 0;
        for (int i = 0; i <= 200000; ++i)
        {
            const double x = range.from + (range.to - range.from) * (i / 200000.0);
            // Near a zero of the function both are tiny and ulps say little;
            // there the absolute error is what counts.
            if (std::fabs (std::sin (x)) > 1e-3)
                worstSin = std::max (worstSin, ulpsApart (PortableMath::sin (x), std::sin (x)));
            else
                ASSERT_NEAR (PortableMath::sin (x), std::sin (x), 1e-19 + 1e-16 * std::fabs (x)) << x;
            if (std::fabs (std::cos (x)) > 1e-3)
                worstCos = std::max (worstCos, ulpsApart (PortableMath::cos (x), std::cos (x)));
            else
                ASSERT_NEAR (PortableMath::cos (x), std::cos (x), 1e-19 + 1e-16 * std::fabs (x)) << x;
        }
        EXPECT_LE (worstSin, range.allowedUlps) << "sin, " << range.what;
        EXPECT_LE (worstCos, range.allowedUlps) << "cos, " << range.what;
    }
}

// Farther out, where some C libraries (mingw-w64's) lose hundreds of units
// themselves, the pair must still lie on the unit circle.
TEST (PortableMath, SinAndCosOfLargeArgumentsLieOnTheUnitCircle)
{
    double worst = 0.0;
    for (int i = 0; i <= 100000; ++i)
    {
        const double x = 70.0 + (1.0e5 - 70.0) * (i / 100000.0);
        const double s = PortableMath::sin (x), c = PortableMath::cos (x);
        worst = std::max (worst, std::fabs ((s * s + c * c) - 1.0));
    }
    EXPECT_LT (worst, 1e-15);
}

TEST (PortableMath, PowStaysWithinUlpsOfTheCLibrary)
{
    struct Case
    {
        double base, exponentFrom, exponentTo;
        std::int64_t allowedUlps;
    };
    // 1375^v for the frequency knob, 10^(dB/40) for the filter gains, 10^x
    // for the output level; and beyond.
    const Case cases[] = {
        { 1375.0, 0.0, 1.0, 8 },
        { 10.0, -0.5, 0.5, 4 },
        { 10.0, -1.0, 1.0, 4 },
        { 2.5, -30.0, 30.0, 40 },
    };
    for (const auto& c : cases)
    {
        std::int64_t worst = 0;
        for (int i = 0; i <= 100000; ++i)
        {
            const double e = c.exponentFrom + (c.exponentTo - c.exponentFrom) * (i / 100000.0);
            worst = std::max (worst, ulpsApart (PortableMath::pow (c.base, e), std::pow (c.base, e)));
        }
        EXPECT_LE (worst, c.allowedUlps) << c.base << "^[" << c.exponentFrom << ", " << c.exponentTo << "]";
    }

    int floatDifferences = 0;
    for (int i = 0; i <= 100000; ++i)
    {
        const float e = -1.0f + 2.0f * ((float) i / 100000.0f);
        const float ours = PortableMath::pow (10.0f, e), theirs = std::pow (10.0f, e);
        EXPECT_LE (std::fabs (ours - theirs), std::fabs (theirs) * 1.2e-7f) << e;
        floatDifferences += ours != theirs;
    }
    // Rounded from a double a few units off, the float result is the C
    // library's in all but a few hundredths of a percent of cases (one float
    // unit, -138 dB, apart there).
    EXPECT_LE (floatDifferences, 100);
}

TEST (PortableMath, ExactWhereTheResultIsExact)
{
    EXPECT_EQ (PortableMath::sin (0.0), 0.0);
    EXPECT_EQ (PortableMath::cos (0.0), 1.0);
    EXPECT_EQ (PortableMath::pow (10.0, 1.0), 10.0);
    EXPECT_EQ (PortableMath::pow (10.0, -1.0), 0.1);
    EXPECT_EQ (PortableMath::pow (10.0, 0.0), 1.0);
    EXPECT_EQ (PortableMath::pow (1375.0, 1.0), 1375.0);
    EXPECT_EQ (PortableMath::pow (10.0f, 1.0f), 10.0f);
    EXPECT_EQ (PortableMath::exp (0.0), 1.0);
    EXPECT_EQ (PortableMath::log (1.0), 0.0);
}

// The designs' shortcuts (one reduction for a sine and cosine, the
// logarithms of their two constant bases written out) give exactly the bits
// of the plain calls, so that a design is the same whichever it uses.
TEST (PortableMath, ShortcutsGiveTheSameBitsAsThePlainCalls)
{
    auto same = [] (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    EXPECT_TRUE (same (PortableMath::logOf10, PortableMath::log (10.0)));
    EXPECT_TRUE (same (PortableMath::logOf1375, PortableMath::log (1375.0)));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double x : { 0.0, -0.0, 1e-300, 0.785398163397448, 3.141592653589793, -2.0, 70.0, 1e8, 2e9, nan })
    {
        double s, c;
        PortableMath::sinCos (x, s, c);
        EXPECT_TRUE (same (s, PortableMath::sin (x)) && same (c, PortableMath::cos (x))) << x;
    }
    for (int i = 0; i <= 100000; ++i)
    {
        const double x = -1.0 + 8.0 * (i / 100000.0);
        double s, c;
        PortableMath::sinCos (x, s, c);
        ASSERT_TRUE (same (s, PortableMath::sin (x)) && same (c, PortableMath::cos (x))) << x;
    }

    for (double e : { 0.0, -0.0, 1.0, -1.0, 0.5, 400.0, -400.0, nan })
    {
        EXPECT_TRUE (same (PortableMath::powOfBase (10.0, PortableMath::logOf10, e), PortableMath::pow (10.0, e))) << e;
        EXPECT_TRUE (same (PortableMath::powOfBase (1375.0, PortableMath::logOf1375, e), PortableMath::pow (1375.0, e))) << e;
    }
    for (int i = 0; i <= 100000; ++i)
    {
        const double e = -1.5 + 3.0 * (i / 100000.0);
        ASSERT_TRUE (same (PortableMath::powOfBase (10.0, PortableMath::logOf10, e), PortableMath::pow (10.0, e))) << e;
        ASSERT_TRUE (same (PortableMath::powOfBase (1375.0, PortableMath::logOf1375, e), PortableMath::pow (1375.0, e))) << e;
    }
}

// The batch forms give, argument by argument, the bits of the one-argument
// forms: over the ranges the designs use, for the special arguments each
// form hands elsewhere (not a number, infinities, beyond the reduction,
// exponent 0 and whole exponents, results out of exp's range, a base that
// is not positive), and for every count up to more than one batch.
TEST (PortableMath, BatchesGiveTheBitsOfOneAtATime)
{
    auto same = [] (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::vector<double> special { 0.0, -0.0, nan, inf, -inf, 1e9, -1e9, 1.0000001e9, 2e9, 64.0, 65.0, -64.0,
                                        1.0, 0.5, 310.0, -330.0, 700.0, 1e-300, 3.141592653589793, -2.0, 70.0 };
    std::vector<double> arguments = special;
    for (int i = 0; i <= 4000; ++i)
        arguments.push_back (-4.0 + 8.0 * (i / 4000.0));

    for (int count = 0; count <= 2 * PortableMath::maxBatch + 3; ++count)
    {
        for (size_t first = 0; first + (size_t) count <= arguments.size(); first += (size_t) (count > 0 ? count : 1))
        {
            const double* x = arguments.data() + first;
            double sine[32], cosine[32], power[4][32];
            PortableMath::sinCos (x, sine, cosine, count);
            const double bases[4][2] = { { 10.0, PortableMath::logOf10 }, { 1375.0, PortableMath::logOf1375 }, { -2.0, 0.5 }, { inf, inf } };
            for (int b = 0; b < 4; ++b)
            {
                // One base throughout (no angles): more than one pass holds
                // goes the long way round, with the same bits.
                double base[32], logOfBase[32];
                for (int i = 0; i < count; ++i)
                    base[i] = bases[b][0], logOfBase[i] = bases[b][1];
                PortableMath::sinCosAndPowers (nullptr, nullptr, nullptr, 0, base, logOfBase, x, power[b], count);
            }
            // Both kinds in one pass, the bases taken in turn; more than
            // one pass holds goes the long way round, with the same bits.
            double base[32], logOfBase[32], mixedPower[32], mixedSine[32], mixedCosine[32];
            for (int i = 0; i < count; ++i)
                base[i] = bases[i % 4][0], logOfBase[i] = bases[i % 4][1];
            const int angles = std::min (count, PortableMath::maxBatch + (count % 2)); // beyond one batch only at times
            PortableMath::sinCosAndPowers (x, mixedSine, mixedCosine, angles, base, logOfBase, x, mixedPower, count);
            for (int i = 0; i < count; ++i)
            {
                double s, c;
                PortableMath::sinCos (x[i], s, c);
                ASSERT_TRUE (same (sine[i], s) && same (cosine[i], c)) << x[i] << ", count " << count;
                if (i < angles)
                    ASSERT_TRUE (same (mixedSine[i], s) && same (mixedCosine[i], c)) << x[i] << ", count " << count << " in one pass";
                for (int b = 0; b < 4; ++b)
                    ASSERT_TRUE (same (power[b][i], PortableMath::powOfBase (bases[b][0], bases[b][1], x[i])))
                        << bases[b][0] << "^" << x[i] << ", count " << count;
                ASSERT_TRUE (same (mixedPower[i], PortableMath::powOfBase (base[i], logOfBase[i], x[i])))
                    << base[i] << "^" << x[i] << ", count " << count << " in one pass";
            }
            if (count == 0)
                break;
        }
    }
}

TEST (PortableMath, NotANumberInNotANumberOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE (std::isnan (PortableMath::sin (nan)));
    EXPECT_TRUE (std::isnan (PortableMath::cos (inf)));
    EXPECT_TRUE (std::isnan (PortableMath::pow (1375.0, nan)));
    EXPECT_TRUE (std::isnan (PortableMath::pow (nan, 0.5)));
    EXPECT_EQ (PortableMath::pow (10.0, 400.0), inf);
    EXPECT_EQ (PortableMath::pow (10.0, -400.0), 0.0);
}
} // namespace
