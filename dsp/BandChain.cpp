#include "dsp/BandChain.h"
#include "dsp/CompilerChoices.h"
#include "dsp/PortableMath.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>

bool BandChain::updateBand (int band, const BandParameters& p, double oversampledRate)
{
    const double theta = BandSettings::angleRadians (p.angle);
    double s, c;
    PortableMath::sinCos (theta, s, c);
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
    const bool designed = std::isfinite (p.freq)
                          && bandFilters[band].design (BandSettings::designIndex (p.type),
                                                       BandSettings::limitFrequency (BandSettings::designFrequency (p.freq), oversampledRate),
                                                       oversampledRate,
                                                       BandSettings::designQ (p.width),
                                                       BandSettings::designGainDb (p.gain));
    // The glide's values are those the band plays: values without a design
    // leave the filter's.
    BandParameters inEffect = p;
    if (designed)
        designInEffect[band] = BandSettings::designIndex (p.type);
    else
    {
        inEffect.gain = glides[band].current().gain;
        inEffect.freq = glides[band].current().freq;
        inEffect.width = glides[band].current().width;
    }
    glides[band].jumpTo (inEffect);
    settleSpline (band);
    return designed;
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

#include "dsp/LaneWavefront.h"

namespace
{
// Each path's entry points: frames or host samples, steady or gliding.
struct PathEntries
{
    void (*frames) (BandChain&, AppliedBands, float*, float*, int);
    void (*hostBlock) (BandChain&, AppliedBands, float*, float*, int, const Samplers&);
};

#define TRELVANE_PATH_ENTRIES(ATTRIBUTE, LANES, GLIDING, NAME)                                                  \
    ATTRIBUTE void NAME##Frames (BandChain& chain, AppliedBands applied, float* left, float* right, int frames) \
    {                                                                                                        \
        runFramesOn<LANES, GLIDING> (chain, applied, left, right, frames);                                  \
    }                                                                                                        \
    ATTRIBUTE void NAME##HostBlock (BandChain& chain, AppliedBands applied, float* left, float* right, int n,  \
                                    const Samplers& samplers)                                                \
    {                                                                                                        \
        runHostBlockOn<LANES, GLIDING> (chain, applied, left, right, n, samplers);                          \
    }                                                                                                        \
    constexpr PathEntries NAME { NAME##Frames, NAME##HostBlock };

#if TRELVANE_X86_PATHS
TRELVANE_PATH_ENTRIES (TRELVANE_AVX512, 8, false, steady8)
TRELVANE_PATH_ENTRIES (TRELVANE_AVX512, 8, true, gliding8)
TRELVANE_PATH_ENTRIES (TRELVANE_AVX2, 4, false, steady4)
TRELVANE_PATH_ENTRIES (TRELVANE_AVX2, 4, true, gliding4)
#endif
TRELVANE_PATH_ENTRIES (, 2, false, steady2)
TRELVANE_PATH_ENTRIES (, 2, true, gliding2)
#undef TRELVANE_PATH_ENTRIES

const PathEntries& entriesFor (BandChain::VectorPath path, bool gliding)
{
    switch (path)
    {
#if TRELVANE_X86_PATHS
        case BandChain::VectorPath::eightLanes: return gliding ? gliding8 : steady8;
        case BandChain::VectorPath::fourLanes: return gliding ? gliding4 : steady4;
#else
        case BandChain::VectorPath::eightLanes:
        case BandChain::VectorPath::fourLanes:
#endif
        case BandChain::VectorPath::twoLanes: break;
    }
    return gliding ? gliding2 : steady2;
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
    if (count > 0 && isInTransition())
    {
        const AppliedBands applied = appliedBands();
        if (applied != 0 && glidesInLanes())
        {
            for (int done = 0; done < count;)
            {
                const int frames = count - done < laneChunkFrames ? count - done : laneChunkFrames;
                scheduleLaneIntervals (frames, applied);
                entriesFor (vectorPath, true).frames (*this, applied, left + done, right + done, frames);
                done += frames;
                finishLaneGlide (frames, done == count);
            }
            return;
        }
        const int done = processFramesInTransition (left, right, count);
        left += done, right += done, count -= done;
    }
    advanceUpdateClock (count);

    const AppliedBands applied = appliedBands();
    if (count <= 0 || applied == 0)
        return;
    entriesFor (vectorPath, false).frames (*this, applied, left, right, count);
}

void BandChain::processHostBlock (float* left, float* right, int numSamples,
                                  PolyphaseHalfBand& upLeft, PolyphaseHalfBand& upRight,
                                  PolyphaseHalfBand& downLeft, PolyphaseHalfBand& downRight)
{
    if (numSamples <= 0)
        return;

    if (isInTransition())
    {
        const AppliedBands applied = appliedBands();
        if (applied != 0 && glidesInLanes())
        {
            for (int done = 0; done < numSamples;)
            {
                const int n = numSamples - done < laneChunkFrames / 2 ? numSamples - done : laneChunkFrames / 2;
                scheduleLaneIntervals (2 * n, applied);
                const Samplers samplers { upLeft, upRight, downLeft, downRight, done + n == numSamples };
                entriesFor (vectorPath, true).hostBlock (*this, applied, left + done, right + done, n, samplers);
                done += n;
                finishLaneGlide (2 * n, done == numSamples);
            }
            return;
        }
        const int done = processHostSamplesInTransition (left, right, numSamples, upLeft, upRight, downLeft, downRight);
        left += done, right += done, numSamples -= done;
        if (numSamples == 0)
            return;
    }
    advanceUpdateClock (2 * numSamples);

    const AppliedBands applied = appliedBands();
    if (applied == 0)
    {
        // Only the samplers have work to do.
        processHostBlockPerFrame (left, right, numSamples, upLeft, upRight, downLeft, downRight);
        return;
    }
    const Samplers samplers { upLeft, upRight, downLeft, downRight };
    entriesFor (vectorPath, false).hostBlock (*this, applied, left, right, numSamples, samplers);
}

void BandChain::processFramesReference (float* left, float* right, int count)
{
    if (count > 0 && isInTransition())
    {
        const int done = processFramesInTransition (left, right, count);
        left += done, right += done, count -= done;
    }
    advanceUpdateClock (count);
    if (count > 0)
        processReference (left, right, count);
}

void BandChain::processHostBlockReference (float* left, float* right, int numSamples,
                                           PolyphaseHalfBand& upLeft, PolyphaseHalfBand& upRight,
                                           PolyphaseHalfBand& downLeft, PolyphaseHalfBand& downRight)
{
    if (numSamples <= 0)
        return;
    if (isInTransition())
    {
        const int done = processHostSamplesInTransition (left, right, numSamples, upLeft, upRight, downLeft, downRight);
        left += done, right += done, numSamples -= done;
        if (numSamples == 0)
            return;
    }
    advanceUpdateClock (2 * numSamples);
    processHostBlockPerFrame (left, right, numSamples, upLeft, upRight, downLeft, downRight);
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


//==============================================================================
// Changes in flight.

int BandChain::transitionSteps (double oversampledRate)
{
    const double steps = std::round (transitionSeconds * oversampledRate / updateFrames);
    return steps >= 1.0 && steps < 1.0e6 ? (int) steps : 1;
}

int BandChain::glideSteps (double oversampledRate)
{
    const double steps = std::round (transitionSeconds * oversampledRate / designFrames);
    return steps >= 1.0 && steps < 1.0e6 ? (int) steps : 1;
}

bool BandChain::givesDesign (const BandParameters& p, double oversampledRate)
{
    bool gives = false;
    givesDesigns (&p, 1, oversampledRate, &gives);
    return gives;
}

void BandChain::givesDesigns (const BandParameters* values, int count, double oversampledRate, bool* gives)
{
    if (count > numBands)
    {
        givesDesigns (values + numBands, count - numBands, oversampledRate, gives + numBands);
        count = numBands;
    }
    // As the band's own design would go, band by band: the frequency's and
    // the gain's powers in one pass, then the sines and cosines of the
    // frequencies.
    int design[numBands], powerOf[numBands][2];
    double base[2 * numBands] {}, logOfBase[2 * numBands] {}, exponent[2 * numBands] {}, power[2 * numBands] {};
    int powers = 0;
    for (int i = 0; i < count; ++i)
    {
        gives[i] = false;
        design[i] = BandSettings::designIndex (values[i].type);
        powerOf[i][0] = powerOf[i][1] = -1;
        if (! std::isfinite (values[i].freq) || design[i] < 0 || design[i] >= BandFilter::numDesigns)
            continue;
        powerOf[i][0] = powers;
        base[powers] = 1375.0, logOfBase[powers] = PortableMath::logOf1375, exponent[powers++] = values[i].freq;
        if (! BandFilter::usesGain (design[i]))
            continue;
        powerOf[i][1] = powers;
        base[powers] = 10.0, logOfBase[powers] = PortableMath::logOf10;
        exponent[powers++] = BandFilter::amplitudeExponent (BandSettings::designGainDb (values[i].gain));
    }
    PortableMath::sinCosAndPowers (nullptr, nullptr, nullptr, 0, base, logOfBase, exponent, power, powers);

    int designs = 0, designed[numBands];
    double angularFrequency[numBands], sine[numBands], cosine[numBands];
    for (int i = 0; i < count; ++i)
    {
        if (powerOf[i][0] < 0)
            continue;
        const double frequency = BandSettings::limitFrequency (BandSettings::designFrequencyFromPower (power[powerOf[i][0]]), oversampledRate);
        designed[designs] = i;
        angularFrequency[designs++] = BandFilter::angularFrequency (frequency, oversampledRate);
    }
    PortableMath::sinCos (angularFrequency, sine, cosine, designs);
    for (int d = 0; d < designs; ++d)
    {
        const int i = designed[d];
        const double amplitude = powerOf[i][1] >= 0 ? power[powerOf[i][1]] : 1.0;
        BandFilter scratch;
        gives[i] = scratch.designFrom (design[i], sine[d], cosine[d], BandSettings::designQ (values[i].width), amplitude);
    }
}

bool BandChain::isInTransition() const
{
    return targetsWaiting || crossfading || anyMoving();
}

bool BandChain::anyMoving() const
{
    for (const auto& t : transitions)
        if (t.moving)
            return true;
    return false;
}

void BandChain::setTargets (const Targets& newTargets, double oversampledRate)
{
    if (oversampledRate != designRate)
    {
        jumpToTargets (newTargets, oversampledRate);
        return;
    }
    bool valuesMoved = false;
    for (int k = 0; k < numBands; ++k)
    {
        const auto& a = targets[(size_t) k];
        const auto& b = newTargets[(size_t) k];
        const bool moved = __builtin_memcmp (&a.parameters, &b.parameters, sizeof (BandParameters)) != 0;
        if (moved || a.bypass != b.bypass || a.solo != b.solo)
            targetsWaiting = true;
        const bool sameType = __builtin_memcmp (&a.parameters.type, &b.parameters.type, sizeof (double)) == 0;
        if (a.bypass != b.bypass || a.solo != b.solo
            || (! sameType && BandSettings::designIndex (a.parameters.type) != BandSettings::designIndex (b.parameters.type)))
            switchesWaiting = true;
        valuesMoved = valuesMoved || moved;
        targets[(size_t) k] = b;
    }
    // A band whose target design is not the one in effect (its values gave
    // none when it was last tried) takes it as soon as its values give one,
    // and its frequency, gain or width can make them: new values let the
    // switches be worked out again. Only then: glides and automation send
    // new values all the time, and working out every band's switches costs
    // about a tenth of a short gliding block.
    if (valuesMoved && ! switchesWaiting)
        for (int k = 0; k < numBands; ++k)
            if (isWaitingForDesign (k))
                switchesWaiting = true;
}

bool BandChain::isWaitingForDesign (int band) const
{
    const int targetDesign = BandSettings::designIndex (targets[(size_t) band].parameters.type);
    return targetDesign >= 0 && targetDesign != designInEffect[band];
}

void BandChain::jumpToTargets (const Targets& newTargets, double oversampledRate)
{
    const AppliedBands before = appliedBands();
    designRate = oversampledRate;
    stepsPerTransition = transitionSteps (oversampledRate);
    stepsPerGlide = glideSteps (oversampledRate);
    framesSinceDesignPoint = 0; // the clock starts with the settings
    if (stepsPerGlide != tabledGlideSteps && stepsPerGlide <= maxTabledGlideSteps)
    {
        for (int step = 0; step <= stepsPerGlide; ++step)
            glideShapes[step] = BandGlide::shape (step, stepsPerGlide);
        tabledGlideSteps = stepsPerGlide;
    }
    targetsWaiting = false;
    switchesWaiting = false;
    crossfading = false;
    crossfadeStep = 0;
    for (int k = 0; k < numBands; ++k)
    {
        targets[(size_t) k] = newTargets[(size_t) k];
        transitions[k] = Transition();
        bandBypass[k] = newTargets[(size_t) k].bypass;
        bandSolo[k] = newTargets[(size_t) k].solo;
        updateBand (k, newTargets[(size_t) k].parameters, oversampledRate);
    }
    const AppliedBands switchedOn = appliedBands() & ~before;
    for (int k = 0; k < numBands; ++k)
        if ((switchedOn >> k) & 1)
            bandFilters[k].y1 = bandFilters[k].y2 = bandFilters[k].x1 = bandFilters[k].x2 = 0.0;
}

BandChain::Form BandChain::formOf (int band, const bool (&bypass)[numBands], const bool (&solo)[numBands], int design) const
{
    bool anySolo = false;
    for (bool s : solo)
        anySolo = anySolo || s;
    Form form;
    form.applied = anySolo ? solo[band] : ! bypass[band];
    form.orthogonalKept = ! anySolo;
    form.design = design;
    return form;
}

void BandChain::currentQuantities (int band, double (&point)[numRamped], int count) const
{
    const BandFilter& main = bandFilters[band];
    point[rampCos] = bandCos[band], point[rampSin] = bandSin[band], point[rampLevel] = bandLevel[band];
    point[rampB0] = main.b0, point[rampB1] = main.b1, point[rampB2] = main.b2;
    point[rampA1] = main.a1, point[rampA2] = main.a2;
    if (count <= numPlayed)
        return;
    const BandFilter& outgoing = outgoingFilters[band];
    point[rampOldB0] = outgoing.b0, point[rampOldB1] = outgoing.b1, point[rampOldB2] = outgoing.b2;
    point[rampOldA1] = outgoing.a1, point[rampOldA2] = outgoing.a2;
    point[rampMix] = transitions[band].mixNow;
}

int BandChain::mainFilterDesign (int band) const
{
    // During a crossfade the main filter plays the new design when the band's
    // new output is heard, and the old one when only the old output is.
    const Transition& t = transitions[band];
    return t.fading && ! t.newForm.applied ? t.oldForm.design : designInEffect[band];
}

void BandChain::designPoint (int band, const BandParameters& p, double (&point)[numRamped]) const
{
    const Transition& t = transitions[band];
    DesignCache& cache = designCaches[band];
    if (! DesignCache::holds (cache.axisValid, cache.angle, p.angle))
    {
        PortableMath::sinCos (BandSettings::angleRadians (p.angle), cache.sine, cache.cosine);
        cache.angle = p.angle;
        cache.axisValid = true;
    }
    if (std::isfinite (cache.cosine) && std::isfinite (cache.sine))
    {
        point[rampCos] = cache.cosine;
        point[rampSin] = cache.sine;
    }
    if (! DesignCache::holds (cache.levelValid, cache.level, p.level))
    {
        cache.factor = BandSettings::levelFactor (p.level);
        cache.level = p.level;
        cache.levelValid = true;
    }
    if (std::isfinite (cache.factor))
        point[rampLevel] = cache.factor;

    if (! std::isfinite (p.freq))
        return;
    if (! DesignCache::holds (cache.frequencyValid, cache.frequencyValue, p.freq))
    {
        cache.frequency = BandSettings::designFrequency (p.freq);
        cache.frequencyValue = p.freq;
        cache.frequencyValid = true;
    }
    const double frequency = BandSettings::limitFrequency (cache.frequency, designRate);
    const double q = BandSettings::designQ (p.width);
    const double gainDb = BandSettings::designGainDb (p.gain);

    const int mainDesign = mainFilterDesign (band);
    if (const BandFilter* designed = designCached (cache.filters[0], mainDesign, frequency, designRate, q, gainDb))
    {
        point[rampB0] = designed->b0, point[rampB1] = designed->b1, point[rampB2] = designed->b2;
        point[rampA1] = designed->a1, point[rampA2] = designed->a2;
    }
    if (t.fading && t.twoFilters)
    {
        if (const BandFilter* old = designCached (cache.filters[1], t.oldForm.design, frequency, designRate, q, gainDb))
        {
            point[rampOldB0] = old->b0, point[rampOldB1] = old->b1, point[rampOldB2] = old->b2;
            point[rampOldA1] = old->a1, point[rampOldA2] = old->a2;
        }
    }
}

void BandChain::prefetchDesigns (const BandParameters (&values)[numBands], unsigned bands)
{
    // Each quantity as designPoint works it out, in two passes of series run
    // side by side: first everything the values give directly (the axes'
    // sines and cosines, the output factors', frequencies' and gains'
    // powers), then the sines and cosines of the designs' frequencies.
    auto wanted = [bands] (int k) { return ((bands >> k) & 1) != 0; };

    // The main filter's design each band plays (the outgoing filter's, only
    // during a crossfade, is left to designPoint).
    int designOf[numBands];
    for (int k = 0; k < numBands; ++k)
        designOf[k] = mainFilterDesign (k);
    auto designs = [&] (int k)
    {
        return wanted (k) && std::isfinite (values[k].freq) && designOf[k] >= 0 && designOf[k] < BandFilter::numDesigns;
    };

    int axisCount = 0, axisBand[numBands];
    double angle[numBands], sine[numBands], cosine[numBands];
    for (int k = 0; k < numBands; ++k)
        if (wanted (k) && ! DesignCache::holds (designCaches[k].axisValid, designCaches[k].angle, values[k].angle))
            axisBand[axisCount] = k, angle[axisCount++] = BandSettings::angleRadians (values[k].angle);

    enum PowerKind { levelPower, frequencyPower, gainPower };
    constexpr int maxPowers = 3 * numBands;
    static_assert (maxPowers <= 2 * PortableMath::maxBatch, "the powers run in one pass");
    int powerCount = 0, powerBand[maxPowers];
    PowerKind powerKind[maxPowers];
    double base[maxPowers], logOfBase[maxPowers], exponent[maxPowers], power[maxPowers];
    auto addPower = [&] (int k, PowerKind kind, double b, double logOfB, double e)
    {
        powerBand[powerCount] = k, powerKind[powerCount] = kind;
        base[powerCount] = b, logOfBase[powerCount] = logOfB, exponent[powerCount++] = e;
    };
    for (int k = 0; k < numBands; ++k)
    {
        if (! wanted (k))
            continue;
        const DesignCache& cache = designCaches[k];
        if (! DesignCache::holds (cache.levelValid, cache.level, values[k].level))
            addPower (k, levelPower, 10.0, PortableMath::logOf10, BandSettings::levelExponent (values[k].level));
        if (std::isfinite (values[k].freq) && ! DesignCache::holds (cache.frequencyValid, cache.frequencyValue, values[k].freq))
            addPower (k, frequencyPower, 1375.0, PortableMath::logOf1375, values[k].freq);
        // (Worked out before it is known whether the design is cached: it
        // runs beside the others at no cost.)
        if (designs (k) && BandFilter::usesGain (designOf[k]))
            addPower (k, gainPower, 10.0, PortableMath::logOf10,
                      BandFilter::amplitudeExponent (BandSettings::designGainDb (values[k].gain)));
    }

    PortableMath::sinCosAndPowers (angle, sine, cosine, axisCount, base, logOfBase, exponent, power, powerCount);

    for (int i = 0; i < axisCount; ++i)
    {
        DesignCache& cache = designCaches[axisBand[i]];
        cache.sine = sine[i], cache.cosine = cosine[i];
        cache.angle = values[axisBand[i]].angle;
        cache.axisValid = true;
    }
    double amplitude[numBands] = { 1.0, 1.0, 1.0, 1.0, 1.0 };
    for (int i = 0; i < powerCount; ++i)
    {
        const int k = powerBand[i];
        DesignCache& cache = designCaches[k];
        switch (powerKind[i])
        {
            case levelPower:
                cache.factor = BandSettings::levelFactorFromPower (power[i]);
                cache.level = values[k].level;
                cache.levelValid = true;
                break;
            case frequencyPower:
                cache.frequency = BandSettings::designFrequencyFromPower (power[i]);
                cache.frequencyValue = values[k].freq;
                cache.frequencyValid = true;
                break;
            case gainPower:
                amplitude[k] = power[i];
                break;
        }
    }

    // The main filter's designs the cache lacks.
    DesignCache::Filter::Key keys[numBands];
    int designCount = 0, designBand[numBands];
    double angularFrequency[numBands];
    for (int k = 0; k < numBands; ++k)
    {
        if (! designs (k))
            continue;
        DesignCache::Filter::Key& key = keys[k];
        key = {};
        key.design = designOf[k];
        key.frequency = BandSettings::limitFrequency (designCaches[k].frequency, designRate);
        key.rate = designRate;
        key.q = BandSettings::designQ (values[k].width);
        key.gainDb = BandSettings::designGainDb (values[k].gain);
        if (! DesignCache::holds (designCaches[k].filters[0].valid, designCaches[k].filters[0].key, key))
            designBand[designCount] = k, angularFrequency[designCount++] = BandFilter::angularFrequency (key.frequency, designRate);
    }
    PortableMath::sinCos (angularFrequency, sine, cosine, designCount);

    for (int i = 0; i < designCount; ++i)
    {
        const int k = designBand[i];
        DesignCache::Filter& cache = designCaches[k].filters[0];
        cache.designed = cache.result.designFrom (designOf[k], sine[i], cosine[i], keys[k].q, amplitude[k]);
        cache.key = keys[k];
        cache.valid = true;
    }
}

const BandFilter* BandChain::designCached (DesignCache::Filter& cache, int design, double frequency, double rate, double q, double gainDb)
{
    DesignCache::Filter::Key key {};
    key.design = design, key.frequency = frequency, key.rate = rate, key.q = q, key.gainDb = gainDb;
    if (! DesignCache::holds (cache.valid, cache.key, key))
    {
        cache.designed = cache.result.design (design, frequency, rate, q, gainDb);
        cache.key = key;
        cache.valid = true;
    }
    return cache.designed ? &cache.result : nullptr;
}

BandChain::Switch BandChain::switchOf (int band, const bool (&bypass)[numBands], const bool (&solo)[numBands]) const
{
    const BandParameters& p = targets[(size_t) band].parameters;
    const int targetDesign = BandSettings::designIndex (p.type);
    // (A design unchanged needs no trial design to tell.)
    const bool takesTarget = targetDesign >= 0 && (targetDesign == designInEffect[band] || givesDesign (p, designRate));
    Switch change;
    change.newDesign = takesTarget ? targetDesign : designInEffect[band];
    change.oldForm = formOf (band, bandBypass, bandSolo, designInEffect[band]);
    change.newForm = formOf (band, bypass, solo, change.newDesign);
    change.differs = change.oldForm.applied != change.newForm.applied
                     || (change.oldForm.applied && (change.oldForm.orthogonalKept != change.newForm.orthogonalKept
                                                    || change.oldForm.design != change.newForm.design));
    return change;
}

bool BandChain::switchesWouldCrossfade() const
{
    bool bypass[numBands], solo[numBands];
    for (int k = 0; k < numBands; ++k)
        bypass[k] = targets[(size_t) k].bypass, solo[k] = targets[(size_t) k].solo;
    for (int k = 0; k < numBands; ++k)
        if (switchOf (k, bypass, solo).differs)
            return true;
    return false;
}

void BandChain::startCrossfade()
{
    bool bypass[numBands], solo[numBands];
    for (int k = 0; k < numBands; ++k)
        bypass[k] = targets[(size_t) k].bypass, solo[k] = targets[(size_t) k].solo;

    bool any = false;
    for (int k = 0; k < numBands; ++k)
    {
        const Switch change = switchOf (k, bypass, solo);
        const int newDesign = change.newDesign;
        const Form& oldForm = change.oldForm;
        const Form& newForm = change.newForm;
        if (! change.differs)
        {
            // Unheard either way, or heard the same: no crossfade.
            if (designInEffect[k] != newDesign)
            {
                designInEffect[k] = newDesign;
                redesignMain (k);
            }
            continue;
        }

        Transition& t = transitions[k];
        t.fading = true;
        t.oldForm = oldForm;
        t.newForm = newForm;
        t.twoFilters = oldForm.applied && newForm.applied && oldForm.design != newForm.design;
        BandFilter& main = bandFilters[k];
        if (t.twoFilters)
        {
            // The old output goes on from where the main filter is, on its curve.
            outgoingFilters[k] = main;
            Spline& spline = splines[k];
            for (int q = 0; q < 5; ++q)
            {
                spline.older[rampOldB0 + q] = spline.older[rampB0 + q];
                spline.previous[rampOldB0 + q] = spline.previous[rampB0 + q];
                spline.base[rampOldB0 + q] = spline.base[rampB0 + q];
                spline.slope[rampOldB0 + q] = spline.slope[rampB0 + q];
                spline.bend[rampOldB0 + q] = spline.bend[rampB0 + q];
            }
        }
        if (newForm.applied && (t.twoFilters || ! oldForm.applied))
            main.y1 = main.y2 = main.x1 = main.x2 = 0.0; // the new output starts from silence and fades in
        designInEffect[k] = newDesign;
        // A band heard before and after with the same design keeps its
        // main filter on its curve (a redesign would jump it to the latest design).
        if (newForm.applied && (t.twoFilters || ! oldForm.applied))
        {
            const BandFilter kept = outgoingFilters[k];
            redesignMain (k); // the new design from the first frame, at the values in effect
            if (t.twoFilters)
                outgoingFilters[k] = kept; // the old output stays on its curve
        }
        any = true;
    }

    for (int k = 0; k < numBands; ++k)
        bandBypass[k] = bypass[k], bandSolo[k] = solo[k];
    crossfading = any;
    crossfadeStep = 0;
    switchesWaiting = false;
}

void BandChain::finishCrossfade()
{
    crossfading = false;
    for (int k = 0; k < numBands; ++k)
    {
        Transition& t = transitions[k];
        const bool mainPlayedOldDesign = t.fading && ! t.newForm.applied && t.oldForm.design != t.newForm.design;
        t.fading = t.twoFilters = false;
        t.mixNow = 1.0;
        if (mainPlayedOldDesign)
            redesignMain (k);
    }
}

void BandChain::redesignMain (int band)
{
    // A quantity the values do not give keeps its value, as updateBand keeps it.
    double point[numRamped];
    currentQuantities (band, point);
    designPoint (band, glides[band].current(), point);
    BandFilter& main = bandFilters[band];
    main.b0 = point[rampB0], main.b1 = point[rampB1], main.b2 = point[rampB2];
    main.a1 = point[rampA1], main.a2 = point[rampA2];
    BandFilter& outgoing = outgoingFilters[band];
    outgoing.b0 = point[rampOldB0], outgoing.b1 = point[rampOldB1], outgoing.b2 = point[rampOldB2];
    outgoing.a1 = point[rampOldA1], outgoing.a2 = point[rampOldA2];
    restartMainSpline (band);
}

void BandChain::settleSpline (int band)
{
    double now[numRamped];
    currentQuantities (band, now);
    Spline& spline = splines[band];
    for (int q = 0; q < numDesigned; ++q)
    {
        spline.older[q] = spline.previous[q] = spline.base[q] = now[q];
        spline.slope[q] = spline.bend[q] = 0.0;
    }
    spline.settled = ! glides[band].isGliding();
}

void BandChain::restartMainSpline (int band)
{
    // The main filter's output is either new (it fades in from silence) or
    // was redesigned where nothing hears it, so its curve starts afresh at
    // the design it has now; the other quantities keep theirs.
    const BandFilter& main = bandFilters[band];
    const double coefficients[] = { main.b0, main.b1, main.b2, main.a1, main.a2 };
    Spline& spline = splines[band];
    for (int q = rampB0; q <= rampA2; ++q)
    {
        spline.older[q] = spline.previous[q] = spline.base[q] = coefficients[q - rampB0];
        spline.slope[q] = spline.bend[q] = 0.0;
    }
}

void BandChain::takeDesignPoint (int band, const BandParameters& values)
{
    Spline& spline = splines[band];
    double fresh[numRamped];
    for (int q = 0; q < numDesigned; ++q)
        fresh[q] = spline.previous[q]; // what the values do not give stays
    fresh[rampMix] = 1.0;
    designPoint (band, values, fresh);

    bool same = true;
    for (int q = 0; q < numDesigned; ++q)
    {
        const double older = spline.older[q], previous = spline.previous[q], latest = fresh[q];
        spline.base[q] = (older + previous) * 0.5;
        spline.slope[q] = previous - older;
        spline.bend[q] = ((older + latest) - 2.0 * previous) * 0.5;
        spline.older[q] = previous;
        spline.previous[q] = latest;
        same = same && __builtin_memcmp (&older, &previous, sizeof (double)) == 0
               && __builtin_memcmp (&previous, &latest, sizeof (double)) == 0;
    }
    spline.settled = same && ! glides[band].isGliding();
    if (! spline.settled)
        return;

    // Arrived: the band holds its last design exactly, as a jump there would
    // leave it (the curve has come within rounding of it).
    BandFilter& main = bandFilters[band];
    BandFilter& outgoing = outgoingFilters[band];
    main.b0 = fresh[rampB0], main.b1 = fresh[rampB1], main.b2 = fresh[rampB2];
    main.a1 = fresh[rampA1], main.a2 = fresh[rampA2];
    outgoing.b0 = fresh[rampOldB0], outgoing.b1 = fresh[rampOldB1], outgoing.b2 = fresh[rampOldB2];
    outgoing.a1 = fresh[rampOldA1], outgoing.a2 = fresh[rampOldA2];
    bandCos[band] = fresh[rampCos], bandSin[band] = fresh[rampSin], bandLevel[band] = fresh[rampLevel];
}

void BandChain::takeUpdatePoint (int framesAhead)
{
    // The values the last interval reached, exactly.
    for (int k = 0; k < numBands; ++k)
    {
        Transition& t = transitions[k];
        if (! t.moving)
            continue;
        BandFilter& main = bandFilters[k];
        main.b0 = t.end[rampB0], main.b1 = t.end[rampB1], main.b2 = t.end[rampB2];
        main.a1 = t.end[rampA1], main.a2 = t.end[rampA2];
        bandCos[k] = t.end[rampCos], bandSin[k] = t.end[rampSin], bandLevel[k] = t.end[rampLevel];
        if (t.fading)
        {
            BandFilter& outgoing = outgoingFilters[k];
            outgoing.b0 = t.end[rampOldB0], outgoing.b1 = t.end[rampOldB1], outgoing.b2 = t.end[rampOldB2];
            outgoing.a1 = t.end[rampOldA1], outgoing.a2 = t.end[rampOldA2];
        }
        t.moving = false;
    }

    if (crossfading && crossfadeStep >= stepsPerTransition)
        finishCrossfade();

    // New values are taken, and the bands designed afresh, at design points.
    const int pointInDesign = ((framesSinceDesignPoint + framesAhead) % designFrames) / updateFrames;
    if (pointInDesign == 0)
    {
        if (targetsWaiting)
        {
            targetsWaiting = false;
            for (int k = 0; k < numBands; ++k)
            {
                BandParameters target = targets[(size_t) k].parameters;
                if (BandSettings::designIndex (target.type) < 0 || ! std::isfinite (target.freq))
                {
                    // Values without a design leave the filter as it is.
                    target.gain = glides[k].current().gain;
                    target.freq = glides[k].current().freq;
                    target.width = glides[k].current().width;
                }
                if (__builtin_memcmp (&target, &glides[k].target(), sizeof (BandParameters)) != 0)
                    glides[k].retarget (target, stepsPerGlide);
            }
        }
        BandParameters values[numBands];
        unsigned designed = 0;
        for (int k = 0; k < numBands; ++k)
        {
            if (glides[k].isGliding() || ! splines[k].settled)
            {
                values[k] = glides[k].advance (glideShapes, tabledGlideSteps);
                designed |= 1u << k;
            }
        }
        prefetchDesigns (values, designed);
        for (int k = 0; k < numBands; ++k)
            if ((designed >> k) & 1)
                takeDesignPoint (k, values[k]);
    }

    if (switchesWaiting && ! crossfading)
        startCrossfade();
    if (crossfading)
        ++crossfadeStep;

    const double mix = crossfading ? BandGlide::shape (crossfadeStep, stepsPerTransition) : 1.0;
    const double x = (double) (pointInDesign + 1) / (double) updatesPerDesign;
    const double previousMix = crossfading ? BandGlide::shape (crossfadeStep - 1, stepsPerTransition) : 1.0;
    for (int k = 0; k < numBands; ++k)
    {
        Transition& t = transitions[k];
        const Spline& spline = splines[k];
        if (spline.settled && ! t.fading)
            continue;
        // A band that does not crossfade moves only what it plays: its
        // outgoing filter is not heard and its weight stays 1. (Whether a
        // band fades changes only at update points, so the interval's count
        // follows from t.fading until the next one.)
        if (t.fading)
            startInterval<numRamped> (k, x, previousMix, mix);
        else
            startInterval<numPlayed> (k, x, 1.0, 1.0);
    }
}

template <int count>
void BandChain::startInterval (int band, double x, double previousMix, double mix)
{
    // A fixed count lets the values stay in registers: loops over a count
    // known only at run time read back, in pairs, values just stored one by
    // one, which the processor cannot forward from its store buffer.
    Transition& t = transitions[band];
    const Spline& spline = splines[band];
    // Read field by field rather than through currentQuantities: its array,
    // stored one value at a time by a call, would be read back here in
    // pairs, which the processor cannot forward from its store buffer.
    const BandFilter& main = bandFilters[band];
    const BandFilter& outgoing = outgoingFilters[band];
    const double now[numRamped] = { bandCos[band], bandSin[band], bandLevel[band],
                                    main.b0, main.b1, main.b2, main.a1, main.a2,
                                    count > numPlayed ? outgoing.b0 : 0.0, count > numPlayed ? outgoing.b1 : 0.0,
                                    count > numPlayed ? outgoing.b2 : 0.0, count > numPlayed ? outgoing.a1 : 0.0,
                                    count > numPlayed ? outgoing.a2 : 0.0, previousMix };
    static_assert (rampCos == 0 && rampSin == 1 && rampLevel == 2 && rampB0 == 3 && rampA2 == 7
                       && rampOldB0 == 8 && rampOldA2 == 12 && rampMix == 13 && numRamped == 14,
                   "the order of the values above");
#pragma GCC unroll 14
    for (int q = 0; q < count; ++q)
    {
        const double end = q == rampMix ? mix
                           : spline.settled ? spline.previous[q]
                                            : spline.base[q] + x * (spline.slope[q] + x * spline.bend[q]);
        t.end[q] = end;
        t.step[q] = (end - now[q]) / (double) updateFrames;
    }
    t.mixNow = count > rampMix ? now[rampMix] : 1.0;
    t.moving = true;
}

void BandChain::setRampedFrame (int band)
{
    Transition& t = transitions[band];
    const int count = t.fading ? numRamped : numPlayed;
    double v[numRamped];
    currentQuantities (band, v, count);
    for (int i = 0; i < count; ++i)
        v[i] += t.step[i];
    BandFilter& main = bandFilters[band];
    main.b0 = v[rampB0], main.b1 = v[rampB1], main.b2 = v[rampB2], main.a1 = v[rampA1], main.a2 = v[rampA2];
    bandCos[band] = v[rampCos], bandSin[band] = v[rampSin], bandLevel[band] = v[rampLevel];
    if (! t.fading)
        return;
    BandFilter& outgoing = outgoingFilters[band];
    outgoing.b0 = v[rampOldB0], outgoing.b1 = v[rampOldB1], outgoing.b2 = v[rampOldB2];
    outgoing.a1 = v[rampOldA1], outgoing.a2 = v[rampOldA2];
    t.mixNow = v[rampMix];
}

void BandChain::processTransitionFrame (double& L, double& R)
{
    for (int k = 0; k < numBands; ++k)
        if (transitions[k].moving)
            setRampedFrame (k);

    const AppliedBands applied = appliedBands();
    for (int k = 0; k < numBands; ++k)
    {
        const Transition& t = transitions[k];
        const double c = bandCos[k];
        const double s = bandSin[k];
        const double g = bandLevel[k];

        if (t.fading)
        {
            // The band's old and new output, weighted.
            const double u = c * L + s * R;
            const double y = bandFilters[k].processSample (u);
            const double yOld = t.twoFilters ? outgoingFilters[k].processSample (u) : y;
            double oldL = L, oldR = R, newL = L, newR = R;
            if (t.oldForm.applied)
            {
                const double v = t.oldForm.orthogonalKept ? c * R - s * L : 0.0;
                oldL = (c * yOld) * g - s * v;
                oldR = c * v + (s * yOld) * g;
            }
            if (t.newForm.applied)
            {
                const double v = t.newForm.orthogonalKept ? c * R - s * L : 0.0;
                newL = (c * y) * g - s * v;
                newR = c * v + (s * y) * g;
            }
            L = oldL + (newL - oldL) * t.mixNow;
            R = oldR + (newR - oldR) * t.mixNow;
            continue;
        }

        if (((applied >> k) & 1) == 0)
            continue;

        // Exactly processReference's arithmetic.
        const double u = c * L + s * R;
        const double y = bandFilters[k].processSample (u);
        const double v = bandSolo[k] ? 0.0 : c * R - s * L;
        L = (c * y) * g - s * v;
        R = c * v + (s * y) * g;
    }
    framesSinceDesignPoint = (framesSinceDesignPoint + 1) % designFrames;
}

int BandChain::processFramesInTransition (float* left, float* right, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (framesIntoInterval() == 0)
        {
            takeUpdatePoint();
            if (! isInTransition())
                return i;
        }
        double L = left[i], R = right[i];
        processTransitionFrame (L, R);
        left[i] = (float) L;
        right[i] = (float) R;
    }
    clearNonFiniteMemory();
    return count;
}

int BandChain::processHostSamplesInTransition (float* left, float* right, int numSamples,
                                               PolyphaseHalfBand& upLeft, PolyphaseHalfBand& upRight,
                                               PolyphaseHalfBand& downLeft, PolyphaseHalfBand& downRight)
{
    // As processHostBlockPerFrame, with the frames through the transition.
    SamplerPair up (upLeft, upRight);
    SamplerPair down (downLeft, downRight);
    int j = 0;
    for (; j < numSamples; ++j)
    {
        if (framesIntoInterval() == 0)
        {
            takeUpdatePoint();
            if (! isInTransition())
                break;
        }
        const float l = left[j], r = right[j];
        const Quad frame = up.step (Quad { l, r, l, r });
        double frames[2][2] = { { frame[0], frame[1] }, { frame[2], frame[3] } };
        processTransitionFrame (frames[0][0], frames[0][1]);
        if (framesIntoInterval() == 0) // only when an earlier call ran an odd number of frames
            takeUpdatePoint();
        processTransitionFrame (frames[1][0], frames[1][1]);
        const Quad d = down.step (Quad { (float) frames[1][0], (float) frames[1][1], (float) frames[0][0], (float) frames[0][1] });
        left[j] = (d[2] + d[0]) * 0.5f;
        right[j] = (d[3] + d[1]) * 0.5f;
    }
    // Memories that are not finite are cleared at the end of the host's
    // block, as every path clears them: when the chain comes to rest first,
    // the steady code that runs the rest of the block does it.
    if (j < numSamples)
    {
        up.clearNonFinite = down.clearNonFinite = false;
        return j;
    }
    clearNonFiniteMemory();
    for (auto& filter : outgoingFilters)
        filter.clearNonFiniteMemory();
    return j;
}

void BandChain::advanceUpdateClock (int frames)
{
    if (frames > 0)
        framesSinceDesignPoint = (framesSinceDesignPoint + frames) % designFrames;
}

//==============================================================================
// Glides in the wavefront's lanes.

bool BandChain::glidesInLanes() const
{
    // A crossfade runs a band two ways at once (and one waiting may start at
    // the next update point), which the lanes do not do. Switches waiting
    // that change nothing heard (a new frequency value, a type or bypass
    // change of a band not heard either way) start none, and the bands they
    // redesign at the update point are not in the lanes.
    return ! crossfading && (! switchesWaiting || ! switchesWouldCrossfade());
}

void BandChain::prepareLaneRamps (LaneInterval& interval) const
{
    for (int k = 0; k < numBands; ++k)
    {
        const Transition& t = transitions[k];
        const BandFilter& f = bandFilters[k];
        // At an update point every quantity stands exactly at the point's
        // value. (Entry 0, for the interval in flight when the lanes start,
        // gives only its steps: no lane takes its values.)
        const double now[numLaneRamped] = { bandCos[k], bandSin[k], bandLevel[k], f.b0, f.b1, f.b2, f.a1, f.a2 };
        for (int q = 0; q < numLaneRamped; ++q)
        {
            interval.start[q][k] = now[q];
            // A band at rest: now + step * n is now itself.
            interval.step[q][k] = t.moving ? t.step[q] : std::copysign (0.0, now[q]);
        }
    }
}

void BandChain::scheduleLaneIntervals (int frames, AppliedBands applied)
{
    prepareLaneRamps (laneIntervals[0]);
    // The lanes start from the applied bands' quantities as they are now
    // (and give back where they end); taking the update points ahead moves
    // them, so they are put back. The other bands are left where the last
    // update point puts them exactly, as the per-frame path leaves them at
    // an update point.
    double now[numLaneRamped][numBands];
    for (int k = 0; k < numBands; ++k)
    {
        const BandFilter& f = bandFilters[k];
        const double held[numLaneRamped] = { bandCos[k], bandSin[k], bandLevel[k], f.b0, f.b1, f.b2, f.a1, f.a2 };
        for (int q = 0; q < numLaneRamped; ++q)
            now[q][k] = held[q];
    }
    int taken = 0;
    for (int f = (updateFrames - framesIntoInterval()) % updateFrames; f < frames; f += updateFrames)
    {
        takeUpdatePoint (f);
        prepareLaneRamps (laneIntervals[++taken]);
    }
    for (int k = 0; k < numBands; ++k)
    {
        if (((applied >> k) & 1) == 0)
            continue;
        BandFilter& f = bandFilters[k];
        bandCos[k] = now[laneCos][k], bandSin[k] = now[laneSin][k], bandLevel[k] = now[laneLevel][k];
        f.b0 = now[laneB0][k], f.b1 = now[laneB1][k], f.b2 = now[laneB2][k];
        f.a1 = now[laneA1][k], f.a2 = now[laneA2][k];
    }
}

void BandChain::finishLaneGlide (int frames, bool endOfBlock)
{
    if (frames <= 0)
        return;
    advanceUpdateClock (frames); // the lanes have left each band's quantities where they are
    // As the per-frame path: it clears the memories after a block that ends
    // in transition (the steady paths have their own rules).
    if (endOfBlock && isInTransition())
    {
        clearNonFiniteMemory();
        for (auto& filter : outgoingFilters)
            filter.clearNonFiniteMemory();
    }
}
