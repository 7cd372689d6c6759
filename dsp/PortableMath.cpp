#include "dsp/PortableMath.h"
#include "dsp/CompilerChoices.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace PortableMath
{
namespace
{
// pi/2 in three parts, the first two with trailing zero bits, so that k times
// each is exact for the k the reduction meets (below 2^20 or so) and the
// remainder keeps its precision.
constexpr double halfPi1 = 1.57079632673412561417e+00;
constexpr double halfPi2 = 6.07710050630396597660e-11;
constexpr double halfPi3 = 2.02226624871116645580e-21;
constexpr double twoOverPi = 6.36619772367581382433e-01;

// ln 2 in two parts, the first with trailing zero bits.
constexpr double ln2Hi = 6.93147180369123816490e-01;
constexpr double ln2Lo = 1.90821492927058770002e-10;

// The batch's vector type is only ever used inside this file (its functions
// take pointers), so the calling convention GCC warns about never matters.
#if defined(__GNUC__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

// Up to maxBatch arguments side by side: every operation below is one
// IEEE-754 operation per lane, the same as on one double, so a batch gives
// the bits the one-argument functions give, in every vector width the batch
// functions are built for (TRELVANE_TARGETS). The series are forced inline:
// a batch passed by value to a function built for another width would not
// arrive in the registers it expects.
typedef double Batch __attribute__ ((vector_size (maxBatch * sizeof (double))));

// Taylor series about 0; on |r| <= pi/4 the first term left out is below
// 1e-24 of the result.
template <typename T>
__attribute__ ((always_inline)) inline T sinKernel (T r)
{
    const T z = r * r;
    const T p = -0.16666666666666666
                   + z * (0.008333333333333333
                   + z * (-0.0001984126984126984
                   + z * (2.7557319223985893e-06
                   + z * (-2.505210838544172e-08
                   + z * (1.6059043836821613e-10
                   + z * (-7.647163731819816e-13
                   + z * (2.8114572543455206e-15
                   + z * (-8.22063524662433e-18
                   + z * 1.9572941063391263e-20))))))));
    return r + (r * z) * p;
}

template <typename T>
__attribute__ ((always_inline)) inline T cosKernel (T r)
{
    const T z = r * r;
    const T p = 0.041666666666666664
                   + z * (-0.001388888888888889
                   + z * (2.48015873015873e-05
                   + z * (-2.755731922398589e-07
                   + z * (2.08767569878681e-09
                   + z * (-1.1470745597729725e-11
                   + z * (4.779477332387385e-14
                   + z * (-1.5619206968586225e-16
                   + z * (4.110317623312165e-19
                   + z * -8.896791392450574e-22))))))));
    // 1 - z/2 + z^2 p, with the rounding error of 1 - z/2 carried along.
    const T half = 0.5 * z;
    const T w = 1.0 - half;
    return w + (((1.0 - w) - half) + (z * z) * p);
}

// exp (r) for |r| <= ln2 / 2.
template <typename T>
__attribute__ ((always_inline)) inline T expSeries (T r)
{
    const T p = 0.5
              + r * (0.16666666666666666
              + r * (0.041666666666666664
              + r * (0.008333333333333333
              + r * (0.001388888888888889
              + r * (0.0001984126984126984
              + r * (2.48015873015873e-05
              + r * (2.7557319223985893e-06
              + r * (2.755731922398589e-07
              + r * (2.505210838544172e-08
              + r * (2.08767569878681e-09
              + r * (1.6059043836821613e-10
              + r * (1.1470745597729725e-11
              + r * (7.647163731819816e-13
              + r * (4.779477332387385e-14
              + r * 2.8114572543455206e-15))))))))))))));
    return 1.0 + (r + (r * r) * p);
}

// 2^k from its bits (k within the normal exponents), exactly ldexp's result.
__attribute__ ((always_inline)) inline double twoToThe (double k)
{
    const std::uint64_t bits = (std::uint64_t) ((std::int64_t) k + 1023) << 52;
    double result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
}

// x = k pi/2 + r with |r| <= about pi/4; returns k mod 4.
__attribute__ ((always_inline)) inline int reduce (double x, double& r)
{
    const double k = std::floor (x * twoOverPi + 0.5);
    r = ((x - k * halfPi1) - k * halfPi2) - k * halfPi3;
    const double quarter = k - 4.0 * std::floor (k * 0.25);
    return (int) quarter;
}

__attribute__ ((always_inline)) inline void placeQuarter (int quarter, double s, double c, double& sine, double& cosine)
{
    switch (quarter)
    {
        case 0: sine = s, cosine = c; break;
        case 1: sine = c, cosine = -s; break;
        case 2: sine = -s, cosine = -c; break;
        default: sine = -c, cosine = s; break;
    }
}

constexpr double largestReduced = 1e9;
} // namespace

double sin (double x)
{
    if (! (std::fabs (x) <= largestReduced))
        return std::sin (x); // NaN, infinity, or beyond what the reduction holds
    double r;
    switch (reduce (x, r))
    {
        case 0: return sinKernel (r);
        case 1: return cosKernel (r);
        case 2: return -sinKernel (r);
        default: return -cosKernel (r);
    }
}

void sinCos (double x, double& sine, double& cosine)
{
    if (! (std::fabs (x) <= largestReduced))
    {
        sine = std::sin (x);
        cosine = std::cos (x);
        return;
    }
    double r;
    const int quarter = reduce (x, r);
    placeQuarter (quarter, sinKernel (r), cosKernel (r), sine, cosine);
}

void sinCos (const double* x, double* sine, double* cosine, int count)
{
    for (; count > maxBatch; count -= maxBatch, x += maxBatch, sine += maxBatch, cosine += maxBatch)
        sinCosAndPowers (x, sine, cosine, maxBatch, nullptr, nullptr, nullptr, nullptr, 0);
    sinCosAndPowers (x, sine, cosine, count, nullptr, nullptr, nullptr, nullptr, 0);
}

double cos (double x)
{
    if (! (std::fabs (x) <= largestReduced))
        return std::cos (x);
    double r;
    switch (reduce (x, r))
    {
        case 0: return cosKernel (r);
        case 1: return -sinKernel (r);
        case 2: return -cosKernel (r);
        default: return sinKernel (r);
    }
}

double exp (double x)
{
    if (! (std::fabs (x) < 700.0))
        return std::exp (x); // overflow, deep underflow, NaN
    // x = k ln 2 + r, |r| <= ln2 / 2; exp(x) = 2^k exp(r), 2^k within the
    // normal exponents here, and so is the product.
    const double k = std::floor (x / 0.69314718055994530942 + 0.5);
    const double r = (x - k * ln2Hi) - k * ln2Lo;
    return expSeries (r) * twoToThe (k);
}

double log (double x)
{
    if (! (x > 0.0) || ! std::isfinite (x) || x < 1e-300)
        return std::log (x);
    // x = 2^k m with m in [sqrt(1/2), sqrt(2)); log(m) = log(1 + f) from
    // s = f / (2 + f): log(1 + f) = f - f^2/2 + s (f^2/2 + R(s^2)).
    int k;
    double m = std::frexp (x, &k); // m in [1/2, 1)
    if (m < 0.70710678118654752440)
    {
        m *= 2.0;
        --k;
    }
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double R = z * (0.6666666666666666
                   + z * (0.4
                   + z * (0.2857142857142857
                   + z * (0.2222222222222222
                   + z * (0.18181818181818182
                   + z * (0.15384615384615385
                   + z * (0.13333333333333333
                   + z * (0.11764705882352941
                   + z * (0.10526315789473684
                   + z * (0.09523809523809523
                   + z * (0.08695652173913043
                   + z * 0.08)))))))))));
    const double halfSquare = 0.5 * f * f;
    const double kd = (double) k;
    return kd * ln2Hi + (f - (halfSquare - (s * (halfSquare + R) + kd * ln2Lo)));
}

namespace
{
double powWithLog (double base, double exponent, const double* logOfBase)
{
    if (exponent == 0.0)
        return 1.0;
    if (! (base > 0.0) || ! std::isfinite (base) || ! std::isfinite (exponent))
        return std::pow (base, exponent);
    // Whole exponents by multiplication: 10^1 is 10, not a bit off.
    if (exponent == std::floor (exponent) && std::fabs (exponent) <= 64.0)
    {
        double result = 1.0, power = base;
        for (auto n = (unsigned) std::fabs (exponent); n != 0; n >>= 1)
        {
            if (n & 1u)
                result *= power;
            power *= power;
        }
        return exponent < 0.0 ? 1.0 / result : result;
    }
    return exp (exponent * (logOfBase != nullptr ? *logOfBase : log (base)));
}
} // namespace

double pow (double base, double exponent)
{
    return powWithLog (base, exponent, nullptr);
}

double powOfBase (double base, double logOfBase, double exponent)
{
    return powWithLog (base, exponent, &logOfBase);
}

namespace
{
// Whether base^exponent goes through the exponential series (not 0, not
// whole, finite, within its range); if so, its k and r for expSeries.
__attribute__ ((always_inline)) inline bool reduceForExp (double base, double logOfBase, double exponent, double& k, double& r)
{
    if (! (base > 0.0 && std::isfinite (base)) || exponent == 0.0 || ! std::isfinite (exponent)
        || (exponent == std::floor (exponent) && std::fabs (exponent) <= 64.0))
        return false;
    const double x = exponent * logOfBase;
    if (! (std::fabs (x) < 700.0))
        return false;
    k = std::floor (x / 0.69314718055994530942 + 0.5);
    r = (x - k * ln2Hi) - k * ln2Lo;
    return true;
}
} // namespace

TRELVANE_TARGETS void sinCosAndPowers (const double* angle, double* sine, double* cosine, int angles,
                                       const double* base, const double* logOfBase, const double* exponent, double* power, int powers)
{
    if (angles > maxBatch || powers > 2 * maxBatch)
    {
        sinCos (angle, sine, cosine, angles);
        for (int i = 0; i < powers; ++i)
            power[i] = powOfBase (base[i], logOfBase[i], exponent[i]);
        return;
    }

    // Every argument reduced first, then the three series side by side:
    // each is a chain of dependent steps, which the processor overlaps only
    // when they are independent and close together.
    double reducedAngle[maxBatch] = {};
    int quarter[maxBatch] = {};
    for (int i = 0; i < angles; ++i)
        if (std::fabs (angle[i]) <= largestReduced)
            quarter[i] = reduce (angle[i], reducedAngle[i]);
    bool batched[2 * maxBatch] = {};
    double k[2 * maxBatch] = {}, reduced[2 * maxBatch] = {};
    for (int i = 0; i < powers; ++i)
        batched[i] = reduceForExp (base[i], logOfBase[i], exponent[i], k[i], reduced[i]);

    Batch a, r0, r1;
    std::memcpy (&a, reducedAngle, sizeof a);
    std::memcpy (&r0, reduced, sizeof r0);
    std::memcpy (&r1, reduced + maxBatch, sizeof r1);
    const Batch s = sinKernel (a), c = cosKernel (a);
    const Batch e0 = expSeries (r0), e1 = expSeries (r1);

    for (int i = 0; i < angles; ++i)
    {
        if (std::fabs (angle[i]) <= largestReduced)
            placeQuarter (quarter[i], s[i], c[i], sine[i], cosine[i]);
        else
            sinCos (angle[i], sine[i], cosine[i]);
    }
    for (int i = 0; i < powers; ++i)
    {
        const double series = i < maxBatch ? e0[i] : e1[i - maxBatch];
        power[i] = batched[i] ? series * twoToThe (k[i]) : powOfBase (base[i], logOfBase[i], exponent[i]);
    }
}

float pow (float base, float exponent)
{
    return (float) pow ((double) base, (double) exponent);
}
} // namespace PortableMath
