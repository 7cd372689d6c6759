// Prints, for every vector path this processor has, a fingerprint of what
// the DSP core computes: filter designs from a table of settings drawn from
// a fixed seed (every filter type, gains, widths, angles and levels across
// their ranges, at 44.1 and 96 kHz) and the host blocks it then renders
// (samplers and bands) from a fixed signal, with a digest of every output
// bit. Built for Linux and for Windows, the two printouts must be identical:
// the same settings give the same bits on either system, whichever
// instruction set runs them.
#include "dsp/BandChain.h"
#include "dsp/PolyphaseHalfBand.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Numbers drawn from a fixed seed without the standard library's
// distributions, so both builds draw the same ones by construction.
struct Draw
{
    std::uint64_t state;
    double unit()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (double) (state >> 11) * (1.0 / 9007199254740992.0);
    }
};

struct Digest
{
    std::uint64_t value = 1469598103934665603ull;
    void add (const void* data, std::size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*> (data);
        for (std::size_t i = 0; i < bytes; ++i)
            value = (value ^ p[i]) * 1099511628211ull;
    }
};

std::uint64_t renderCase (BandChain::VectorPath path, int index, double hostRate, int blockSize)
{
    Draw draw { 0x9e3779b97f4a7c15ull + (std::uint64_t) index };
    BandChain chain;
    chain.useVectorPath (path);
    Digest digest;
    for (int k = 0; k < BandChain::numBands; ++k)
    {
        BandParameters p;
        p.gain = draw.unit();
        p.freq = draw.unit();
        p.width = draw.unit();
        p.angle = draw.unit();
        p.level = draw.unit();
        p.type = 1.0 / (1 + (index + k) % 9);
        chain.updateBand (k, p, 2.0 * hostRate);
        chain.bandBypass[k] = index % 4 == 1 && k % 2 == 1;
        chain.bandSolo[k] = index % 4 == 2 && k == index % 5;
        // The design itself: coefficients from the trigonometric and power functions.
        digest.add (&chain.bandFilters[k], sizeof (chain.bandFilters[k]));
        digest.add (&chain.bandCos[k], sizeof (double));
        digest.add (&chain.bandSin[k], sizeof (double));
        digest.add (&chain.bandLevel[k], sizeof (double));
    }

    PolyphaseHalfBand upL, upR, downL, downR;
    std::vector<float> left ((std::size_t) blockSize), right ((std::size_t) blockSize);
    for (int block = 0; block < 24; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // Loud noise, then quiet noise, then silence: large, tiny and zero inputs.
            const float scale = block < 12 ? 1.0f : block < 18 ? 1e-6f : 0.0f;
            left[(std::size_t) i] = scale * (float) (2.0 * draw.unit() - 1.0);
            right[(std::size_t) i] = scale * (float) (2.0 * draw.unit() - 1.0);
        }
        BandChain::addAntiDenormalOffset (left.data(), blockSize);
        BandChain::addAntiDenormalOffset (right.data(), blockSize);
        chain.processHostBlock (left.data(), right.data(), blockSize, upL, upR, downL, downR);
        digest.add (left.data(), left.size() * sizeof (float));
        digest.add (right.data(), right.size() * sizeof (float));
    }
    return digest.value;
}
} // namespace

int main()
{
    const BandChain::VectorPath paths[] = { BandChain::VectorPath::twoLanes, BandChain::VectorPath::fourLanes,
                                            BandChain::VectorPath::eightLanes };
    for (auto path : paths)
    {
        if (! BandChain::supports (path))
        {
            std::printf ("%s: not on this processor\n", BandChain::nameOf (path));
            continue;
        }
        for (int index = 0; index < 36; ++index)
        {
            const double rate = index % 2 == 0 ? 44100.0 : 96000.0;
            const int blockSize = index % 3 == 0 ? 512 : index % 3 == 1 ? 64 : 33;
            std::printf ("%s case %2d (%g Hz, blocks of %d): %016llx\n", BandChain::nameOf (path), index, rate, blockSize,
                         (unsigned long long) renderCase (path, index, rate, blockSize));
        }
    }
    return 0;
}
