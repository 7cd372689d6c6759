#include "dsp/BandChain.h"
#include "dsp/PortableMath.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>

bool BandChain::updateBand (int band, const BandParameters& p, double oversampledRate)
{
    const double theta = BandSettings::angleRadians (p.angle);
    const double c = PortableMath::cos (theta);
    const double s = PortableMath::sin (theta);
    if (std::isfinite (c) && std::isfinite (s))
    {
        bandCos[band] = c;
        bandSin[band] = s;
    }

    const double level = BandSettings::levelFactor (p.level);
    if (std::isfinite (level))
        bandLevel[band] = level;

    // A frequency value that is not a number keeps the design, as every other
    // non-finite value does; the limit is for real frequencies above it.
    if (! std::isfinite (p.freq))
        return false;

    const double frequency = BandSettings::limitFrequency (BandSettings::designFrequency (p.freq), oversampledRate);
    return bandFilters[band].design (BandSettings::designIndex (p.type),
                              frequency,
                              oversampledRate,
                              BandSettings::designQ (p.width),
                              BandSettings::designGainDb (p.gain));
}

bool BandChain::isApplied (int band) const
{
    return ((appliedBands() >> band) & 1) != 0;
}

// On x86-64 the wavefront is compiled three times from the same source: for
// 512-bit vectors (eight lanes), 256-bit vectors (four lanes) and the
// baseline's 128-bit vectors (two lanes), and the widest one the processor
// has is chosen when the program starts. Elsewhere (64-bit ARM and others) the
// two-lane version is the only one. Every operation and its order are the
// same in each version.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #define TRELVANE_X86_PATHS 1
 #define TRELVANE_AVX512 __attribute__ ((target ("avx512f")))
 #define TRELVANE_AVX2 __attribute__ ((target ("avx2")))
#else
 #define TRELVANE_X86_PATHS 0
#endif

// The anti-denormal offset's versions are chosen by the loader (an indirect
// function); that choice runs before a sanitizer runtime is ready, so
// sanitizer builds keep the baseline version there.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && ! defined(TRELVANE_NO_TARGET_CLONES) \
    && ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
 #define TRELVANE_TARGETS __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define TRELVANE_TARGETS
#endif

#include "dsp/LaneWavefront.h"

namespace
{
#if TRELVANE_X86_PATHS
TRELVANE_AVX512 void runFrames8 (BandChain& chain, AppliedBands applied, float* left, float* right, int frames)
{
    runFramesOn<8> (chain, applied, left, right, frames);
}

TRELVANE_AVX512 void runHostBlock8 (BandChain& chain, AppliedBands applied, float* left, float* right, int n, const Samplers& samplers)
{
    runHostBlockOn<8> (chain, applied, left, right, n, samplers);
}

TRELVANE_AVX2 void runFrames4 (BandChain& chain, AppliedBands applied, float* left, float* right, int frames)
{
    runFramesOn<4> (chain, applied, left, right, frames);
}

TRELVANE_AVX2 void runHostBlock4 (BandChain& chain, AppliedBands applied, float* left, float* right, int n, const Samplers& samplers)
{
    runHostBlockOn<4> (chain, applied, left, right, n, samplers);
}
#endif

void runFrames2 (BandChain& chain, AppliedBands applied, float* left, float* right, int frames)
{
    runFramesOn<2> (chain, applied, left, right, frames);
}

void runHostBlock2 (BandChain& chain, AppliedBands applied, float* left, float* right, int n, const Samplers& samplers)
{
    runHostBlockOn<2> (chain, applied, left, right, n, samplers);
}

bool processorHas (BandChain::VectorPath path)
{
    switch (path)
    {
        case BandChain::VectorPath::twoLanes:
            return true;
#if TRELVANE_X86_PATHS
        case BandChain::VectorPath::fourLanes:
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2") != 0;
        case BandChain::VectorPath::eightLanes:
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx512f") != 0;
#else
        case BandChain::VectorPath::fourLanes:
        case BandChain::VectorPath::eightLanes:
            return false;
#endif
    }
    return false;
}

const BandChain::VectorPath widestPath = []
{
    for (auto path : { BandChain::VectorPath::eightLanes, BandChain::VectorPath::fourLanes })
        if (processorHas (path))
            return path;
    return BandChain::VectorPath::twoLanes;
}();

// Sixteen samples at a time where the processor has 512-bit vectors: the odd
// ones widened, offset and narrowed together, exactly as one at a time.
TRELVANE_TARGETS void addOffsetToOddSamples (float* samples, int numSamples)
{
    typedef float Sixteen __attribute__ ((vector_size (16 * sizeof (float))));
    typedef float EightSingles __attribute__ ((vector_size (8 * sizeof (float))));
    typedef double EightDoubles __attribute__ ((vector_size (8 * sizeof (double))));

    int j = 0;
    for (; j + 16 <= numSamples; j += 16)
    {
        Sixteen v;
        __builtin_memcpy (&v, samples + j, sizeof (v));
        const EightSingles odd = __builtin_shufflevector (v, v, 1, 3, 5, 7, 9, 11, 13, 15);
        const EightSingles offset = __builtin_convertvector (__builtin_convertvector (odd, EightDoubles) + 1e-10, EightSingles);
        const Sixteen spread = __builtin_shufflevector (offset, offset, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
        v = __builtin_shufflevector (v, spread, 0, 17, 2, 19, 4, 21, 6, 23, 8, 25, 10, 27, 12, 29, 14, 31);
        __builtin_memcpy (samples + j, &v, sizeof (v));
    }
    for (j += 1; j < numSamples; j += 2)
        samples[j] = (float) ((double) samples[j] + 1e-10);
}
} // namespace

void BandChain::addAntiDenormalOffset (float* samples, int numSamples)
{
    addOffsetToOddSamples (samples, numSamples);
}

BandChain::AppliedBands BandChain::appliedBands() const
{
    AppliedBands soloed = 0, bypassed = 0;
    for (int k = 0; k < numBands; ++k)
    {
        soloed |= (AppliedBands) bandSolo[k] << k;
        bypassed |= (AppliedBands) bandBypass[k] << k;
    }
    return soloed != 0 ? soloed : ~bypassed & ((1u << numBands) - 1);
}

bool BandChain::supports (VectorPath path)
{
    return processorHas (path);
}

BandChain::VectorPath BandChain::fastestPath()
{
    return widestPath;
}

const char* BandChain::nameOf (VectorPath path)
{
    switch (path)
    {
        case VectorPath::eightLanes: return "avx512";
        case VectorPath::fourLanes: return "avx2";
        case VectorPath::twoLanes:
#if defined(__aarch64__)
            return "neon";
#elif defined(__x86_64__)
            return "sse2";
#else
            return "generic";
#endif
    }
    return "";
}

bool BandChain::useVectorPath (VectorPath path)
{
    if (! supports (path))
        return false;
    vectorPath = path;
    return true;
}

void BandChain::process (float* left, float* right, int count)
{
    const AppliedBands applied = appliedBands();
    if (count <= 0 || applied == 0)
        return;
    switch (vectorPath)
    {
#if TRELVANE_X86_PATHS
        case VectorPath::eightLanes: runFrames8 (*this, applied, left, right, count); return;
        case VectorPath::fourLanes: runFrames4 (*this, applied, left, right, count); return;
#else
        case VectorPath::eightLanes:
        case VectorPath::fourLanes:
#endif
        case VectorPath::twoLanes: break;
    }
    runFrames2 (*this, applied, left, right, count);
}

void BandChain::processHostBlock (float* left, float* right, int numSamples,
                                  PolyphaseHalfBand& upLeft, PolyphaseHalfBand& upRight,
                                  PolyphaseHalfBand& downLeft, PolyphaseHalfBand& downRight)
{
    if (numSamples <= 0)
        return;

    const AppliedBands applied = appliedBands();
    if (applied == 0)
    {
        // Only the samplers have work to do.
        processHostBlockPerFrame (left, right, numSamples, upLeft, upRight, downLeft, downRight);
        return;
    }
    const Samplers samplers { upLeft, upRight, downLeft, downRight };
    switch (vectorPath)
    {
#if TRELVANE_X86_PATHS
        case VectorPath::eightLanes: runHostBlock8 (*this, applied, left, right, numSamples, samplers); return;
        case VectorPath::fourLanes: runHostBlock4 (*this, applied, left, right, numSamples, samplers); return;
#else
        case VectorPath::eightLanes:
        case VectorPath::fourLanes:
#endif
        case VectorPath::twoLanes: break;
    }
    runHostBlock2 (*this, applied, left, right, numSamples, samplers);
}

void BandChain::processHostBlockPerFrame (float* left, float* right, int numSamples,
                                          PolyphaseHalfBand& upLeft, PolyphaseHalfBand& upRight,
                                          PolyphaseHalfBand& downLeft, PolyphaseHalfBand& downRight)
{
    // Host sample by host sample, so that no scratch buffer is needed: its
    // two frames go up, through the bands and down again.
    SamplerPair up (upLeft, upRight);
    SamplerPair down (downLeft, downRight);
    for (int j = 0; j < numSamples; ++j)
    {
        const float l = left[j], r = right[j];
        const Quad frame = up.step (Quad { l, r, l, r });
        float framesLeft[2] = { frame[0], frame[2] };
        float framesRight[2] = { frame[1], frame[3] };
        processReference (framesLeft, framesRight, 2);
        const Quad d = down.step (Quad { framesLeft[1], framesRight[1], framesLeft[0], framesRight[0] });
        left[j] = (d[2] + d[0]) * 0.5f;
        right[j] = (d[3] + d[1]) * 0.5f;
    }
    clearNonFiniteMemory(); // the samplers' memories are checked as they are given back
}

void BandChain::processReference (float* left, float* right, int count)
{
    const AppliedBands applied = appliedBands();

    for (int i = 0; i < count; ++i)
    {
        double L = left[i];
        double R = right[i];

        for (int k = 0; k < numBands; ++k)
        {
            if (((applied >> k) & 1) == 0)
                continue;

            const double c = bandCos[k];
            const double s = bandSin[k];
            const double g = bandLevel[k];

            const double u = c * L + s * R;
            const double y = bandFilters[k].processSample (u);
            const double v = bandSolo[k] ? 0.0 : c * R - s * L;
            L = (c * y) * g - s * v;
            R = c * v + (s * y) * g;
        }

        left[i] = (float) L;
        right[i] = (float) R;
    }
}

void BandChain::clearNonFiniteMemory()
{
    for (auto& filter : bandFilters)
        filter.clearNonFiniteMemory();
}

