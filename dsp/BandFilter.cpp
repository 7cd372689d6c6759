/*
 * Works out the five coefficients of a band's second-order filter and clears non-finite filter
 * memory. design takes the sine and cosine of the angular frequency and, for the peaking and
 * shelving designs, the amplitude 10^(gainDb/40), then hands them to designFrom. designFrom builds
 * the numerator and denominator, divides through by a0 and commits the coefficients only when all
 * five are finite and the poles are stable. On failure the previous coefficients and the memory
 * stay as they were, so the filter keeps playing its last accepted design.
 */
#include "dsp/BandFilter.h"
#include "dsp/PortableMath.h"

#include <cmath>
#include <initializer_list>

namespace
{
constexpr double twoPi = 6.283185307179586;

bool allFinite (const double* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (values[i]))
            return false;
    return true;
}
// The stability triangle of a second-order denominator 1 + a1 z^-1 + a2 z^-2.
// Finite coefficients outside it (a negative Q, a zero frequency) would make
// the output grow without bound or ring forever.
bool hasPolesInsideUnitCircle (double a1, double a2)
{
    // Example: a1 = -1.9, a2 = 0.95 passes (0.95 < 1 and 1.9 < 1.95); a2 = 1 fails, since poles on
    // the unit circle would ring forever.
    return std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2;
}
} // namespace

bool BandFilter::design (int designIndex, double frequency, double rate, double q, double gainDb)
{
    // Rejected before the trigonometry, so an index without a design costs nothing and changes
    // nothing.
    if (designIndex < 0 || designIndex >= numDesigns)
        return false;

    double sn, cs;
    PortableMath::sinCos (angularFrequency (frequency, rate), sn, cs);
    // Example: gainDb = 6 gives exponent 0.15 and A ≈ 1.413; designs without a gain pass 1, which
    // designFrom never reads for them.
    const double A = usesGain (designIndex) ? PortableMath::powOfBase (10.0, PortableMath::logOf10, amplitudeExponent (gainDb)) : 1.0;
    return designFrom (designIndex, sn, cs, q, A);
}

double BandFilter::angularFrequency (double frequency, double rate)
{
    return frequency * twoPi / rate;
}

bool BandFilter::designFrom (int designIndex, double sn, double cs, double q, double A)
{
    if (designIndex < 0 || designIndex >= numDesigns)
        return false;

    double nb0 = 0, nb1 = 0, nb2 = 0, na0 = 1, na1 = 0, na2 = 0;

    // The first six designs share one denominator built from alpha = sin / (2q); for q = 0.5,
    // alpha equals the sine itself.
    if (designIndex <= allPass)
    {
        const double alpha = sn / (2.0 * q);
        na0 = 1.0 + alpha;
        na1 = -2.0 * cs;
        na2 = 1.0 - alpha;

        switch (designIndex)
        {
            case lowPass:
                nb0 = (1.0 - cs) / 2.0;
                nb1 = 1.0 - cs;
                nb2 = (1.0 - cs) / 2.0;
                break;
            case highPass:
                nb0 = (1.0 + cs) / 2.0;
                nb1 = -(1.0 + cs);
                nb2 = (1.0 + cs) / 2.0;
                break;
            case bandPassUnityPeak:
                nb0 = alpha;
                nb1 = 0.0;
                nb2 = -alpha;
                break;
            case bandPassPeakGainQ:
                nb0 = sn / 2.0;
                nb1 = 0.0;
                nb2 = -sn / 2.0;
                break;
            case notch:
                nb0 = 1.0;
                nb1 = -2.0 * cs;
                nb2 = 1.0;
                break;
            default: // allPass
                nb0 = 1.0 - alpha;
                nb1 = -2.0 * cs;
                nb2 = 1.0 + alpha;
                break;
        }
    }
    else
    {
        if (designIndex == peaking)
        {
            const double alpha = sn / (2.0 * q);
            nb0 = 1.0 + alpha * A;
            nb1 = -2.0 * cs;
            nb2 = 1.0 - alpha * A;
            na0 = 1.0 + alpha / A;
            na1 = -2.0 * cs;
            na2 = 1.0 - alpha / A;
        }
        else
        {
            // The shelves use beta = sqrt(A) * sin / q, which is 2 * sqrt(A) * alpha.
            const double beta = std::sqrt (A) * sn / q;

            if (designIndex == lowShelf)
            {
                nb0 = A * (((A + 1.0) - (A - 1.0) * cs) + beta);
                nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
                nb2 = A * (((A + 1.0) - (A - 1.0) * cs) - beta);
                na0 = ((A + 1.0) + (A - 1.0) * cs) + beta;
                na1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
                na2 = ((A + 1.0) + (A - 1.0) * cs) - beta;
            }
            else // highShelf
            {
                nb0 = A * (((A + 1.0) + (A - 1.0) * cs) + beta);
                nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
                nb2 = A * (((A + 1.0) + (A - 1.0) * cs) - beta);
                na0 = ((A + 1.0) - (A - 1.0) * cs) + beta;
                na1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
                na2 = ((A + 1.0) - (A - 1.0) * cs) - beta;
            }
        }
    }

    // Dividing by a0 lets processSample run with a0 = 1. An a0 of zero gives infinities or NaN
    // here, which the finiteness test below rejects.
    const double normalised[5] = { nb0 / na0, nb1 / na0, nb2 / na0, na1 / na0, na2 / na0 };

    if (! allFinite (normalised, 5) || ! hasPolesInsideUnitCircle (normalised[3], normalised[4]))
        return false;

    // The coefficients are written only after both checks pass, so a rejected design leaves all
    // five unchanged and never touches the memory.
    b0 = normalised[0];
    b1 = normalised[1];
    b2 = normalised[2];
    a1 = normalised[3];
    a2 = normalised[4];
    return true;
}

void BandFilter::clearNonFiniteMemory()
{
    // A NaN or infinity in any term makes the sum non-finite, so a finite sum
    // settles the common case with one test (an overflowing sum of finite
    // values only costs the individual checks below).
    if (std::isfinite (y1 + y2 + x1 + x2))
        return;

    // Each memory value is checked on its own, so a finite value survives when its neighbour is
    // reset to zero.
    for (double* m : { &y1, &y2, &x1, &x2 })
        if (! std::isfinite (*m))
            *m = 0.0;
}
