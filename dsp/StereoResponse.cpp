#include "dsp/StereoResponse.h"

#include "dsp/PolyphaseHalfBand.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace
{
typedef std::complex<double> Complex;
typedef StereoResponse::Matrix Matrix;

constexpr double pi = 3.141592653589793;

// The power below which a level is reported as the floor.
constexpr double floorPower = 1e-20;
static_assert (StereoResponse::floorDb == -200.0, "floorPower is the floor as a power");

Matrix identity()
{
    Matrix m;
    m.m[0][0] = m.m[1][1] = 1.0;
    return m;
}

Matrix product (const Matrix& a, const Matrix& b)
{
    Matrix p;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            p.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c];
    return p;
}

// A first-order all-pass as the samplers run it, y = (s - y1) * c + x1,
// at host-rate delay zInverse: (c + z^-1) / (1 + c z^-1).
Complex allPass (double c, Complex zInverse)
{
    return (c + zInverse) / (1.0 + c * zInverse);
}
} // namespace

StereoResponse::StereoResponse()
{
    const PolyphaseHalfBand sampler;
    samplerA = (double) sampler.cA;
    samplerB = (double) sampler.cB;

    // The processor designs its bands from the default values before any
    // value reaches it; those give 0 dB peaks, which pass everything at any
    // rate. A band whose first type value selects no design keeps that.
    set (Settings {});
}

void StereoResponse::set (const Settings& settings)
{
    hostRate = settings.hostRate;
    // The processor holds the oversampled rate in 32-bit and designs with it.
    oversampledRate = (double) (float) (hostRate * 2.0);

    for (int k = 0; k < numBands; ++k)
    {
        // The engine's own last design first: values that give none then
        // leave the band with it, as in the engine.
        if (settings.hasLastDesigns)
            chain.updateBand (k, settings.lastDesigns[k], oversampledRate);
        chain.updateBand (k, settings.bands[k], oversampledRate);
        chain.bandBypass[k] = BandSettings::bypassFlag (settings.bypassValue[k]);
        chain.bandSolo[k] = BandSettings::soloFlag (settings.soloValue[k]);
    }
    for (int k = 0; k < numBands; ++k)
        applied[k] = chain.isApplied (k);
}

StereoResponse::Matrix StereoResponse::bandsResponse (Complex zInverse) const
{
    const Complex zInverse2 = zInverse * zInverse;
    Matrix m = identity();

    for (int k = 0; k < numBands; ++k)
    {
        if (! applied[k])
            continue;

        const BandFilter& f = chain.bandFilters[k];
        const Complex h = ((f.b0 + f.b1 * zInverse) + f.b2 * zInverse2) / ((1.0 + f.a1 * zInverse) + f.a2 * zInverse2);
        const Complex along = chain.bandLevel[k] * h;

        // The band keeps the component along its axis (c, s), filtered and
        // scaled, and the one across it (-s, c) unchanged; a soloed band
        // drops the latter.
        const double c = chain.bandCos[k];
        const double s = chain.bandSin[k];
        const double across = chain.bandSolo[k] ? 0.0 : 1.0;

        Matrix band;
        band.m[0][0] = along * (c * c) + across * (s * s);
        band.m[0][1] = along * (c * s) - across * (s * c);
        band.m[1][0] = along * (s * c) - across * (c * s);
        band.m[1][1] = along * (s * s) + across * (c * c);
        m = product (band, m);
    }
    return m;
}

StereoResponse::Matrix StereoResponse::response (double frequency) const
{
    // At oversampled delay Z^-1 (angle w/2 for host angle w) the upsampler,
    // whose path A gives the even frames and path B the odd ones, is
    // Hu(Z) = A(Z^2) + Z^-1 B(Z^2); the zeros it inserts halve the level,
    // which its gain of two in the pass band makes up. The downsampler runs
    // the odd frames through A and the even ones through B and halves their
    // sum: Hd(Z) = (A(Z^2) + Z^-1 B(Z^2)) / 2, read at the odd frames, one
    // frame ahead of the even ones, hence a factor Z. The host-rate
    // response then sums the response at Z and at the image point -Z, where
    // Z^-1 changes sign and Z^2 does not, and halves the sum.
    const Complex zInverse = std::polar (1.0, -pi * frequency / hostRate);
    const Complex hostZInverse = zInverse * zInverse;
    const Complex a = allPass (samplerA, hostZInverse);
    const Complex b = allPass (samplerB, hostZInverse);

    const Complex upDirect = a + zInverse * b;
    const Complex upImage = a - zInverse * b;
    // Z * Hd * Hu, with Z = conj (Z^-1) on the unit circle.
    const Complex samplersDirect = std::conj (zInverse) * (0.5 * upDirect) * upDirect;
    const Complex samplersImage = -std::conj (zInverse) * (0.5 * upImage) * upImage;

    const Matrix direct = bandsResponse (zInverse);
    const Matrix image = bandsResponse (-zInverse);

    Matrix g;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            g.m[r][c] = 0.5 * (samplersDirect * direct.m[r][c] + samplersImage * image.m[r][c]);
    return g;
}

double StereoResponse::directionLevelDb (const Matrix& g, double cosPhi, double sinPhi)
{
    const Complex left = g.m[0][0] * cosPhi + g.m[0][1] * sinPhi;
    const Complex right = g.m[1][0] * cosPhi + g.m[1][1] * sinPhi;
    const double power = std::norm (left) + std::norm (right);
    // Written so that NaN fails too.
    if (! (power > floorPower && power <= std::numeric_limits<double>::max()))
        return floorDb;
    return 10.0 * std::log10 (power);
}

double StereoResponse::levelDb (double frequency, double phi) const
{
    return directionLevelDb (response (frequency), std::cos (phi), std::sin (phi));
}

void StereoResponse::fillMap (const double* frequencies, int numFrequencies, const double* phis, int numPhis, float* levelsDb) const
{
    // The responses of a run of frequencies are kept on the stack, so that
    // each direction's cosine and sine serve the whole run.
    constexpr int run = 32;
    Matrix responses[run];

    for (int first = 0; first < numFrequencies; first += run)
    {
        const int count = std::min (run, numFrequencies - first);
        for (int i = 0; i < count; ++i)
            responses[i] = response (frequencies[first + i]);

        for (int p = 0; p < numPhis; ++p)
        {
            const double c = std::cos (phis[p]);
            const double s = std::sin (phis[p]);
            for (int i = 0; i < count; ++i)
                levelsDb[(size_t) (first + i) * (size_t) numPhis + (size_t) p] = (float) directionLevelDb (responses[i], c, s);
        }
    }
}
