#pragma once

#include "dsp/BandFilter.h"
#include "dsp/BandGlide.h"
#include "dsp/BandSettings.h"
#include "dsp/PolyphaseHalfBand.h"

#include <array>
#include <cstddef>

// The five bands as the audio thread runs them: per band a filter, the cosine
// and sine of its axis, its output factor and its bypass and solo flags.
// Owned and touched by one thread only (the audio thread); other threads hand
// over new parameter values through the processor.
class BandChain
{
public:
    static constexpr int numBands = 5;

    // What one band is to play: its six stored shaping values and its stored
    // bypass and solo switches (as the engine reads them).
    struct BandTarget
    {
        BandParameters parameters;
        bool bypass = false;
        bool solo = false;
    };
    typedef std::array<BandTarget, numBands> Targets;

    // Changes made with setTargets take effect smoothly. The chain keeps an
    // update point every updateFrames oversampled frames and a design point
    // every designFrames (every updatesPerDesign-th update point), both
    // counted through every frame it runs (whatever the blocks).
    //  - New values are taken at the first design point after setTargets:
    //    gain, frequency, width, angle and level glide from their old to
    //    their new stored (normalised) values along a raised cosine sampled
    //    at the design points (BandGlide), glideSteps design intervals
    //    (transitionSeconds, rounded to whole intervals). At every design
    //    point the band is designed afresh from the glide's values: these
    //    designs are the control points of a uniform quadratic B-spline that
    //    every quantity a band runs with (its five coefficients, axis cosine
    //    and sine, output factor) follows, sampled at the update points. The
    //    spline runs within the hull of its three latest designs, so every
    //    point on the way is a stable filter when they are.
    //  - A change of the filter design, bypass or solo starts at the first
    //    update point and crossfades between the band's old and new output
    //    over transitionSteps update intervals, its weight on the same raised
    //    cosine at the update points (a second filter runs for the band while
    //    the old and the new design both play).
    // Between two update points every quantity moves in equal steps per
    // frame from the values of one point to the next, reaching them on the
    // interval's last frame. Switches that arrive while a crossfade runs wait
    // for its end; new values restart the glide from where it is. A band
    // switched on starts from cleared memory and fades in, so it never
    // replays what it held when it was switched off.
    static constexpr double transitionSeconds = 0.02;
    static constexpr int updateFrames = 32;
    static constexpr int updatesPerDesign = 4;
    static constexpr int designFrames = updateFrames * updatesPerDesign;
    static int glideSteps (double oversampledRate);
    static int transitionSteps (double oversampledRate);

    // Starts moving toward `targets` (see above); designs at the given rate.
    void setTargets (const Targets& targets, double oversampledRate);
    // Puts `targets` in effect at once and ends every change in flight; bands
    // that it switches on start from cleared memory. The update and design
    // points are counted from here.
    void jumpToTargets (const Targets& targets, double oversampledRate);
    // Whether a change is waiting for an update point or in flight.
    bool isInTransition() const;
    // The targets last given (what the chain plays once changes are done).
    const BandTarget& targetOf (int band) const { return targets[(std::size_t) band]; }
    // Whether these values give band a filter design at the given rate (as
    // updateBand would take it).
    static bool givesDesign (const BandParameters& parameters, double oversampledRate);
    // givesDesign for `count` sets of values (at most numBands) into gives,
    // their sines, cosines and powers worked out side by side.
    static void givesDesigns (const BandParameters* values, int count, double oversampledRate, bool* gives);

    // The vector width the wavefront runs with: 64-bit lanes in 512-bit
    // (eight lanes), 256-bit (four) or 128-bit registers (two). Each gives
    // exactly the same bits; they differ only in speed. On x86-64 they are
    // the AVX-512, AVX2 and SSE2 instruction sets; elsewhere only two lanes
    // (NEON on 64-bit ARM) exist.
    enum class VectorPath
    {
        twoLanes,
        fourLanes,
        eightLanes
    };

    static bool supports (VectorPath path);
    // The widest path this processor supports, chosen once at start-up; every
    // chain starts with it.
    static VectorPath fastestPath();
    // The instruction set's name: "avx512", "avx2", "sse2" (or "neon").
    static const char* nameOf (VectorPath path);

    // Makes this chain run `path` from its next block, if the processor
    // supports it (returns false and changes nothing otherwise). For tests
    // and the benchmark, which compare the paths.
    bool useVectorPath (VectorPath path);
    VectorPath getVectorPath() const { return vectorPath; }

    // Recomputes band `band` (0-based) from its six stored values at once,
    // ending any glide of the band (not a crossfade in flight). Any
    // quantity that comes out non-finite keeps its previous value, and a type
    // value without a design keeps the previous coefficients. Returns whether
    // the filter took a design from these values.
    bool updateBand (int band, const BandParameters& parameters, double oversampledRate);

    // Runs `count` oversampled frames in place through bands 1 to 5.
    //
    // The applied bands run side by side, one band per vector lane, as a
    // wavefront: at each step band k works on a frame a fixed number of
    // frames behind band k-1, so that every lane only needs what an earlier
    // step produced. Each lane performs exactly the arithmetic of
    // processReference, in the same order, so the two give identical bits.
    void process (float* left, float* right, int count);

    // The same frames the plain way: each frame through band 1 to band 5.
    void processReference (float* left, float* right, int count);

    // One host block of numSamples per channel, in place: both channels
    // upsampled, their 2 * numSamples frames run through the bands, and
    // downsampled back, all in one pass. Gives exactly what upsample, process
    // and downsample give one after another (the samplers' blockSize is not
    // consulted: numSamples is the block). Afterwards every filter and
    // sampler memory is finite: a value that came out NaN or infinite is set
    // to zero, so that one bad input sample cannot keep the chain producing
    // NaN.
    void processHostBlock (float* left, float* right, int numSamples,
                           PolyphaseHalfBand& upLeft, PolyphaseHalfBand& upRight,
                           PolyphaseHalfBand& downLeft, PolyphaseHalfBand& downRight);

    // The same host block frame by frame through processReference, with the
    // same guarantee of finite memories afterwards; what processHostBlock
    // does when no band is applied.
    void processHostBlockPerFrame (float* left, float* right, int numSamples,
                                   PolyphaseHalfBand& upLeft, PolyphaseHalfBand& upRight,
                                   PolyphaseHalfBand& downLeft, PolyphaseHalfBand& downRight);

    // process the plain way: every frame through the per-frame code, changes
    // in flight included. Gives exactly what process gives; for tests.
    void processFramesReference (float* left, float* right, int count);

    // processHostBlock the plain way: every frame through the per-frame code,
    // changes in flight included. Gives exactly what processHostBlock gives;
    // for tests, as the reference the wavefront is held to.
    void processHostBlockReference (float* left, float* right, int numSamples,
                                    PolyphaseHalfBand& upLeft, PolyphaseHalfBand& upRight,
                                    PolyphaseHalfBand& downLeft, PolyphaseHalfBand& downRight);

    // Gating: a band runs when it is soloed, or when it is not bypassed and no
    // band is soloed.
    bool isApplied (int band) const;

    void clearNonFiniteMemory();

    // Adds 1e-10 to the samples at odd indices 1, 3, 5 ... (in 64-bit,
    // rounded back to 32-bit), which keeps silence from decaying into
    // denormal numbers in the recursive filters.
    static void addAntiDenormalOffset (float* samples, int numSamples);

    // The wavefront keeps gliding bands in their lanes while no crossfade is
    // in flight or waiting: every lane steps its own quantities per frame
    // from the values below, which hold each band's current update interval
    // (its values at the update point and the step each frame adds, as on
    // the per-frame path; a band at rest has a step of zero with its value's
    // sign, so that its value comes out unchanged, bit for bit).
    enum LaneRamped
    {
        laneCos, laneSin, laneLevel, laneB0, laneB1, laneB2, laneA1, laneA2,
        numLaneRamped
    };
    bool glidesInLanes() const;
    // Frames since the last update point (0 .. updateFrames - 1).
    int framesIntoInterval() const { return framesSinceDesignPoint % updateFrames; }
    // The lanes run at most laneChunkFrames frames at a time (a host block
    // of up to 512 samples in one piece: every piece costs the wavefront's
    // fill and drain and the loading of its lanes). Before they run, the
    // chain takes every update point those frames meet (an update point
    // depends on the values in flight, never on the audio), as the per-frame
    // path takes them, and keeps each interval's values: entry 0 the
    // interval in flight, entry i the one the i-th update point starts. The
    // lanes' loop thus makes no call, which lets the compiler keep the
    // wavefront in registers.
    static constexpr int laneChunkFrames = 1024;
    static constexpr int maxLaneIntervals = laneChunkFrames / updateFrames + 2;
    struct LaneInterval
    {
        double start[numLaneRamped][numBands];
        double step[numLaneRamped][numBands];
    };
    LaneInterval laneIntervals[maxLaneIntervals] {};
    void scheduleLaneIntervals (int frames, unsigned applied);

    BandFilter bandFilters[numBands];
    double bandCos[numBands] = { 1, 1, 1, 1, 1 };
    double bandSin[numBands] = {};
    double bandLevel[numBands] = { 1, 1, 1, 1, 1 };
    bool bandBypass[numBands] = {};
    bool bandSolo[numBands] = {};

private:
    VectorPath vectorPath = fastestPath();

    // The quantities of one band that move frame by frame during a change:
    // first those a band plays with (in the lanes' order, so that an
    // interval's values go to the lanes as they are), then the outgoing
    // filter's and the crossfade weight, which move only while the band
    // crossfades.
    enum Ramped
    {
        rampCos = laneCos, rampSin = laneSin, rampLevel = laneLevel,
        rampB0 = laneB0, rampB1 = laneB1, rampB2 = laneB2, rampA1 = laneA1, rampA2 = laneA2,
        rampOldB0 = numLaneRamped, rampOldB1, rampOldB2, rampOldA1, rampOldA2,
        rampMix,
        numRamped
    };
    static constexpr int numPlayed = rampOldB0;

    struct Form
    {
        bool applied = false;
        bool orthogonalKept = true;
        int design = -1;
    };

    struct Transition
    {
        bool moving = false;         // its quantities ramp in this interval
                                     // (only the first numPlayed unless fading)
        double end[numRamped] {};    // values at the next update point
        double step[numRamped] {};   // (end - values at the last one) / updateFrames
        bool fading = false;
        double mixNow = 1.0;         // weight of the new output this frame
        bool twoFilters = false;     // the old output comes from outgoingFilters
        Form oldForm, newForm;
    };

    // The designed quantities (all but the crossfade weight) of one band on
    // their B-spline: the two designs before the latest, and the curve
    // through the current design interval, value = base + x (slope + x bend)
    // for x from 0 to 1. `settled` while the three designs are the same bits
    // and no glide is in flight: the band then holds the latest exactly.
    static constexpr int numDesigned = rampMix;
    struct Spline
    {
        double older[numDesigned] {}, previous[numDesigned] {};
        double base[numDesigned] {}, slope[numDesigned] {}, bend[numDesigned] {};
        bool settled = true;
    };
    // The band's quantities as they are now become every control point.
    void settleSpline (int band);
    // The main filter's quantities as they are now, from the start of the
    // band's curve (after a redesign that the old output covers).
    void restartMainSpline (int band);
    void takeDesignPoint (int band, const BandParameters& values);
    // Works out, side by side, the sines, cosines and powers that the
    // designs of these bands at these values need and their caches lack.
    void prefetchDesigns (const BandParameters (&values)[numBands], unsigned bands);
    // The band's quantities as they are now (the first `count` of them).
    void currentQuantities (int band, double (&point)[numRamped], int count = numRamped) const;

    // What the switches waiting would do to one band at the next update
    // point: its design then, its form before and after, and whether that
    // is heard as a change (which crossfades).
    struct Switch
    {
        int newDesign = -1;
        Form oldForm, newForm;
        bool differs = false;
    };
    Switch switchOf (int band, const bool (&bypass)[numBands], const bool (&solo)[numBands]) const;
    // Whether the band's target type has a design other than the one in
    // effect, which the band takes once its values give it.
    bool isWaitingForDesign (int band) const;
    bool switchesWouldCrossfade() const;

    // The update point `framesAhead` frames after the clock's position (the
    // lanes take theirs before the clock has moved on).
    void takeUpdatePoint (int framesAhead = 0);
    // Starts the band's next update interval: its first `count` quantities
    // move from where they are to the curve's value at x (the crossfade
    // weight, when counted, from previousMix to mix).
    template <int count>
    void startInterval (int band, double x, double previousMix, double mix);
    void startCrossfade();
    void finishCrossfade();
    void redesignMain (int band);
    Form formOf (int band, const bool (&bypass)[numBands], const bool (&solo)[numBands], int design) const;
    // The design the band's main filter plays now.
    int mainFilterDesign (int band) const;
    // The band's design for values p into point, whose quantities the values
    // do not give (non-finite results) are left as they are.
    void designPoint (int band, const BandParameters& p, double (&point)[numRamped]) const;

    // A band's last design results by the exact values they came from, so
    // that an update point recomputes only what the values that moved feed
    // (a gain glide leaves the axis, the output factor and the frequency's
    // power alone). The same function of the same bits: the same bits.
    struct DesignCache
    {
        template <typename Key>
        static bool holds (bool valid, const Key& cached, const Key& key)
        {
            return valid && __builtin_memcmp (&cached, &key, sizeof (Key)) == 0;
        }

        bool axisValid = false, levelValid = false, frequencyValid = false;
        double angle = 0, sine = 0, cosine = 1;
        double level = 0, factor = 1;
        double frequencyValue = 0, frequency = 0;

        struct Filter
        {
            bool valid = false;
            struct Key // no padding, so that its bytes compare as its values
            {
                long long design;
                double frequency, rate, q, gainDb;
            } key {};
            bool designed = false;
            BandFilter result;
        } filters[2]; // the main filter's design and the outgoing one's
    };
    static const BandFilter* designCached (DesignCache::Filter& cache, int design, double frequency, double rate, double q, double gainDb);
    mutable DesignCache designCaches[numBands];
    // One frame's step of every quantity of a band in flight.
    void setRampedFrame (int band);
    void processTransitionFrame (double& L, double& R);
    bool anyMoving() const;
    // Frames or host samples through the frame-by-frame path while a change
    // is in flight; return how many they took before the chain came to rest
    // (all when it did not).
    int processFramesInTransition (float* left, float* right, int count);
    int processHostSamplesInTransition (float* left, float* right, int numSamples,
                                        PolyphaseHalfBand& upLeft, PolyphaseHalfBand& upRight,
                                        PolyphaseHalfBand& downLeft, PolyphaseHalfBand& downRight);
    void advanceUpdateClock (int frames);
    void prepareLaneRamps (LaneInterval& interval) const;
    // After `frames` frames run in the lanes: the clock and the band's
    // quantities as the per-frame path leaves them.
    void finishLaneGlide (int frames, bool endOfBlock);

    BandGlide glides[numBands];
    Transition transitions[numBands];
    Spline splines[numBands];
    BandFilter outgoingFilters[numBands];
    int designInEffect[numBands] = { 6, 6, 6, 6, 6 }; // peaking, as the default type value
    Targets targets {};
    bool targetsWaiting = false;
    bool switchesWaiting = false;   // a bypass, solo or design may differ from the targets
    bool crossfading = false;
    int crossfadeStep = 0;
    int framesSinceDesignPoint = 0;
    int stepsPerTransition = 1;     // crossfade steps, update intervals
    int stepsPerGlide = 1;          // glide steps, design intervals
    // BandGlide::shape (step, tabledGlideSteps) for every step (filled for
    // stepsPerGlide when it fits).
    static constexpr int maxTabledGlideSteps = 1024;
    double glideShapes[maxTabledGlideSteps + 1] {};
    int tabledGlideSteps = 0;
    double designRate = 96000.0;

    // Bit k set when band k runs this block.
    typedef unsigned AppliedBands;
    AppliedBands appliedBands() const;
};
