#pragma once

// The band chain's wavefront, written once for any vector width. Included by
// BandChain.cpp only, which instantiates it once per instruction set: every
// function here is always inlined into one of those instantiations, so none
// of them is ever compiled on its own for the wrong processor.
//
// The applied bands run side by side, one band per 64-bit lane, in R
// registers of N lanes (R * N >= the number of applied bands): at each step
// band k works on a frame a fixed number of frames (the lag) behind band k-1,
// so that every lane only needs what an earlier step produced. Each lane
// performs exactly the arithmetic of BandChain::processReference, in the same
// order.

#include "dsp/BandChain.h"
#include "dsp/CompilerChoices.h"
#include "dsp/PolyphaseHalfBand.h"

#include <cstddef>
#include <type_traits>
#include <utility>

// Lane vectors wider than the baseline instruction set are only ever used
// inside always-inlined helpers (every function and lambda here is marked so,
// constructors included), so their calling convention never matters.
// GCC reports these at the end of the translation unit, after any pop, so
// the notes stay off for the rest of BandChain.cpp (whose own functions take
// only pointers and references).
#if defined(__clang__)
 #pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

// The lanes' loops are written as many small pieces that must all be inlined
// for the wavefront to stay in registers. Under AddressSanitizer or
// ThreadSanitizer, which instrument every inlined copy (the compiler took
// most of an hour over this file), inlining is left to the compiler: the
// arithmetic, and so every result, is the same.
#if defined(TRELVANE_SANITIZED_BUILD)
 #define TRELVANE_INLINE inline
 #define TRELVANE_LAMBDA_INLINE
#else
 #define TRELVANE_INLINE inline __attribute__ ((always_inline))
 #define TRELVANE_LAMBDA_INLINE __attribute__ ((always_inline))
#endif

namespace
{
template <int N>
struct LaneVectors
{
    typedef double Lanes __attribute__ ((vector_size (N * sizeof (double))));
    typedef long long Mask __attribute__ ((vector_size (N * sizeof (long long))));
};

// Which bands run this block, one bit per band.
typedef unsigned AppliedBands;

// The most lanes any path has; the lane plan is laid out for this many.
constexpr int maxLanes = 8;

// Calls f with std::integral_constant<int, 0> ... <int, count - 1>, so that
// register and lane indices are constants where they are used.
template <typename F, int... I>
TRELVANE_INLINE void forEachIndex (F&& f, std::integer_sequence<int, I...>)
{
    (f (std::integral_constant<int, I>()), ...);
}

template <int count, typename F>
TRELVANE_INLINE void forEach (F&& f)
{
    forEachIndex (f, std::make_integer_sequence<int, count>());
}

// How many frames each band runs behind the band before it, for a wavefront
// of N lanes whose last lane is `last`. A band reads, at step t, what the
// band before it produced at step t - lag. With eight lanes in one register
// one band's step (rotation, filter, rotation back and lane shift) takes
// about three steps' time on the processor, so with a lag of three the
// bands' filter recurrences, not the hand-over between bands, set the pace;
// the host-block loop needs an even number of fill steps (lag * last), so
// with an even number of bands the lag is four. With narrower vectors each
// step does the work of two or three registers, so a lag of two already
// covers the hand-over, and the shorter fill and drain measured faster on
// short blocks and no slower on long ones.
template <int N, int last>
constexpr int lagFor = N < 8 ? 2 : (last % 2 == 0 ? 3 : 4);

// The registers needed for lanes 0 .. last.
template <int N, int last>
constexpr int registersFor = last / N + 1;

// The applied bands of one block: global lane r * N + i is lane i of register
// r. The applied bands are packed into lanes 0 .. count-1 in reverse band
// order: the first applied band runs in the top lane `last`, the last one in
// lane 0, so that a frame leaves the wavefront in lane 0 of register 0, where
// it can be used without any lane moves. Idle lanes hold zero.
template <int N, int R>
struct Wavefront
{
    typedef typename LaneVectors<N>::Lanes Lanes;
    Lanes c[R], s[R], g[R];
    Lanes b0[R], b1[R], b2[R], a1[R], a2[R];
    Lanes x1[R], x2[R], y1[R], y2[R];
};

template <int N>
TRELVANE_INLINE typename LaneVectors<N>::Lanes select (typename LaneVectors<N>::Mask mask,
                                                       typename LaneVectors<N>::Lanes whenSet,
                                                       typename LaneVectors<N>::Lanes whenClear)
{
    typedef typename LaneVectors<N>::Lanes Lanes;
    typedef typename LaneVectors<N>::Mask Mask;
    return (Lanes) (((Mask) whenSet & mask) | ((Mask) whenClear & ~mask));
}

// Lanes 1 .. last moved down by one, across registers; lane `last` takes lane
// `freshLane` of the fresh input; the idle lanes above keep what they hold.
// For register r the second operand is register r + 1, or the fresh input for
// the top register.
template <int N, int R, int last, int freshLane>
struct LaneShift
{
    static_assert (last / N == R - 1, "the last lane is in the top register");

    static constexpr int from (int r, int i)
    {
        if (r < R - 1)
            return i < N - 1 ? i + 1 : N;
        constexpr int top = last % N;
        return i < top ? i + 1 : i == top ? N + freshLane : i;
    }

    template <int r, int... I>
    static TRELVANE_INLINE typename LaneVectors<N>::Lanes shift (typename LaneVectors<N>::Lanes own,
                                                                 typename LaneVectors<N>::Lanes next,
                                                                 std::integer_sequence<int, I...>)
    {
        return __builtin_shufflevector (own, next, from (r, I)...);
    }
};

template <int N, int R, int last, int freshLane>
TRELVANE_INLINE void shiftDown (typename LaneVectors<N>::Lanes (&out)[R],
                                const typename LaneVectors<N>::Lanes (&previous)[R],
                                typename LaneVectors<N>::Lanes fresh)
{
    typedef LaneShift<N, R, last, freshLane> Shift;
    forEach<R> ([&] (auto r) TRELVANE_LAMBDA_INLINE
    {
        constexpr int reg = decltype (r)::value;
        if constexpr (reg < R - 1)
            out[reg] = Shift::template shift<reg> (previous[reg], previous[reg + 1], std::make_integer_sequence<int, N>());
        else
            out[reg] = Shift::template shift<reg> (previous[reg], fresh, std::make_integer_sequence<int, N>());
    });
}

// One step of every lane: the band's rotation, filter and rotation back, in
// exactly the order of the per-frame loop. Either every applied band is
// soloed or none is, so the orthogonal component is dropped in all lanes or
// in none.
template <bool orthogonalKept, int N, int R>
TRELVANE_INLINE void step (Wavefront<N, R>& w, typename LaneVectors<N>::Lanes (&left)[R], typename LaneVectors<N>::Lanes (&right)[R])
{
    typedef typename LaneVectors<N>::Lanes Lanes;
    forEach<R> ([&] (auto r) TRELVANE_LAMBDA_INLINE
    {
        constexpr int k = decltype (r)::value;
        const Lanes L = left[k], R_ = right[k];
        const Lanes u = w.c[k] * L + w.s[k] * R_;
        const Lanes y = (((w.b0[k] * u + w.b1[k] * w.x1[k]) + w.b2[k] * w.x2[k]) - w.a1[k] * w.y1[k]) - w.a2[k] * w.y2[k];
        w.x2[k] = w.x1[k];
        w.x1[k] = u;
        w.y2[k] = w.y1[k];
        w.y1[k] = y;

        const Lanes v = orthogonalKept ? w.c[k] * R_ - w.s[k] * L : Lanes {};
        left[k] = (w.c[k] * y) * w.g[k] - w.s[k] * v;
        right[k] = w.c[k] * v + (w.s[k] * y) * w.g[k];
    });
}

// The wavefront's bookkeeping between steps: what each lane produced `lag`
// steps ago, which the lane below it reads now.
template <int N, int R, int lag>
struct History
{
    typename LaneVectors<N>::Lanes left[lag][R] = {}, right[lag][R] = {};
};

// The p-th applied band (in lane last - p) meets the block's first frame at
// step lag * p and its last frame at step lag * p + frames - 1. Every step
// runs all lanes unmasked, so that the fill and drain steps cost what any
// other step costs; instead each lane's filter memory is put back to where
// the block found it just before its first frame, and taken out just after
// its last one. What a lane computes outside its own frames is never read by
// a band that is running.
template <int N, int R>
struct LaneMemories
{
    typedef typename LaneVectors<N>::Lanes Lanes;
    typedef typename LaneVectors<N>::Mask Mask;

    TRELVANE_INLINE explicit LaneMemories (const Wavefront<N, R>& w)
    {
        forEach<R> ([&] (auto r) TRELVANE_LAMBDA_INLINE
        {
            constexpr int k = decltype (r)::value;
            atStart[0][k] = atEnd[0][k] = w.x1[k];
            atStart[1][k] = atEnd[1][k] = w.x2[k];
            atStart[2][k] = atEnd[2][k] = w.y1[k];
            atStart[3][k] = atEnd[3][k] = w.y2[k];
        });
    }

    // All lanes false except global lane `lane`, in register `reg`.
    template <int reg, int... I>
    static TRELVANE_INLINE Mask only (int lane, std::integer_sequence<int, I...>)
    {
        const Mask index { (long long) (reg * N + I)... };
        return (Mask) (index == (long long) lane);
    }

    // Only the register that holds `lane` changes.
    template <int k>
    static TRELVANE_INLINE bool holds (int lane)
    {
        return R == 1 || (unsigned) (lane - k * N) < (unsigned) N;
    }

    TRELVANE_INLINE void restore (Wavefront<N, R>& w, int lane) const
    {
        forEach<R> ([&] (auto r) TRELVANE_LAMBDA_INLINE
        {
            constexpr int k = decltype (r)::value;
            if (! holds<k> (lane))
                return;
            const Mask m = only<k> (lane, std::make_integer_sequence<int, N>());
            w.x1[k] = select<N> (m, atStart[0][k], w.x1[k]);
            w.x2[k] = select<N> (m, atStart[1][k], w.x2[k]);
            w.y1[k] = select<N> (m, atStart[2][k], w.y1[k]);
            w.y2[k] = select<N> (m, atStart[3][k], w.y2[k]);
        });
    }

    TRELVANE_INLINE void save (const Wavefront<N, R>& w, int lane)
    {
        forEach<R> ([&] (auto r) TRELVANE_LAMBDA_INLINE
        {
            constexpr int k = decltype (r)::value;
            if (! holds<k> (lane))
                return;
            const Mask m = only<k> (lane, std::make_integer_sequence<int, N>());
            atEnd[0][k] = select<N> (m, w.x1[k], atEnd[0][k]);
            atEnd[1][k] = select<N> (m, w.x2[k], atEnd[1][k]);
            atEnd[2][k] = select<N> (m, w.y1[k], atEnd[2][k]);
            atEnd[3][k] = select<N> (m, w.y2[k], atEnd[3][k]);
        });
    }

    TRELVANE_INLINE void finish (Wavefront<N, R>& w) const
    {
        forEach<R> ([&] (auto r) TRELVANE_LAMBDA_INLINE
        {
            constexpr int k = decltype (r)::value;
            w.x1[k] = atEnd[0][k];
            w.x2[k] = atEnd[1][k];
            w.y1[k] = atEnd[2][k];
            w.y2[k] = atEnd[3][k];
        });
    }

    // Before step t: the lane whose first frame this is takes its memory back.
    template <int last, int lag>
    TRELVANE_INLINE void beforeStep (Wavefront<N, R>& w, int t) const
    {
        if (t % lag == 0 && t > 0 && t <= lag * last)
            restore (w, last - t / lag);
    }

    // After step t: the lane whose last frame this was gives its memory up.
    template <int last, int lag>
    TRELVANE_INLINE void afterStep (const Wavefront<N, R>& w, int t, int frames)
    {
        const int d = t - (frames - 1);
        if (d % lag == 0 && d >= 0 && d <= lag * last)
            save (w, last - d / lag);
    }

    Lanes atStart[4][R], atEnd[4][R];
};

// Step t of the wavefront: lane `last` takes the fresh frame (lanes leftLane
// and rightLane of `freshLeft` and `freshRight`), lane k the output of lane
// k+1 from step t - lag, which `heldLeft`/`heldRight` hold and which this
// step's output replaces. Lane 0 of register 0 of the output is the frame
// that leaves the last applied band (frame t - lag * last).
template <int last, bool orthogonalKept, int leftLane, int rightLane, int N, int R>
TRELVANE_INLINE void wavefrontStep (Wavefront<N, R>& w,
                                    typename LaneVectors<N>::Lanes (&heldLeft)[R],
                                    typename LaneVectors<N>::Lanes (&heldRight)[R],
                                    typename LaneVectors<N>::Lanes fresh)
{
    typename LaneVectors<N>::Lanes L[R], Rt[R];
    shiftDown<N, R, last, leftLane> (L, heldLeft, fresh);
    shiftDown<N, R, last, rightLane> (Rt, heldRight, fresh);
    step<orthogonalKept> (w, L, Rt);
    forEach<R> ([&] (auto r) TRELVANE_LAMBDA_INLINE
    {
        constexpr int k = decltype (r)::value;
        heldLeft[k] = L[k];
        heldRight[k] = Rt[k];
    });
}

// Runs items 0 to total - 1 (frames, or host samples of two frames each) in
// groups of groupLength, so that within a group every step reads and replaces
// its own history entry: the history, oldest first, is in the same order
// again after each whole group, and no register moves are needed to age it.
template <int groupLength, typename Group>
TRELVANE_INLINE void runInGroups (Group& group, int total)
{
    for (int first = 0; first < total; first += groupLength)
        group (first);
}

// Oversampled frames, read from and written back to memory.
template <int N, int last, bool orthogonalKept, typename Ramps>
TRELVANE_INLINE void runFrames (Wavefront<N, registersFor<N, last>>& w, Ramps& ramps, float* left, float* right, int frames)
{
    constexpr int R = registersFor<N, last>;
    constexpr int lag = lagFor<N, last>;
    typedef typename LaneVectors<N>::Lanes Lanes;
    History<N, R, lag> h;
    LaneMemories<N, R> memories (w);
    const int fill = lag * last;
    const int total = frames + fill;

    auto group = [&] (int first) TRELVANE_LAMBDA_INLINE
    {
#pragma GCC unroll 8
        for (int i = 0; i < lag; ++i)
        {
            const int t = first + i;
            if (t >= total)
                break;
            const bool haveInput = t < frames;
            memories.template beforeStep<last, lag> (w, t);
            ramps.template beforeStep<last, lag> (w, t, frames);
            const Lanes fresh { haveInput ? (double) left[t] : 0.0, haveInput ? (double) right[t] : 0.0 };
            wavefrontStep<last, orthogonalKept, 0, 1> (w, h.left[i], h.right[i], fresh);
            memories.template afterStep<last, lag> (w, t, frames);
            ramps.template afterStep<last, lag> (w, t, frames);
            const int f = t - fill;
            if (f >= 0)
            {
                left[f] = (float) h.left[i][0][0];
                right[f] = (float) h.right[i][0][0];
            }
        }
    };

    runInGroups<lag> (group, total);
    memories.finish (w);
}

// Four single-precision lanes: path A of left and right, path B of left and
// right, for a pair of samplers that run side by side.
typedef float Quad __attribute__ ((vector_size (4 * sizeof (float))));
typedef double Four __attribute__ ((vector_size (4 * sizeof (double))));

// Every lane that holds NaN or an infinity set to zero (v - v is zero
// exactly when v is finite).
template <typename Vector>
TRELVANE_INLINE Vector finiteOrZero (Vector v)
{
    return v - v == 0 ? v : Vector {};
}

struct SamplerPair
{
    TRELVANE_INLINE SamplerPair (PolyphaseHalfBand& l, PolyphaseHalfBand& r)
        : left (l), right (r),
          c { l.cA, r.cA, l.cB, r.cB },
          x { l.xA, r.xA, l.xB, r.xB },
          y { l.yA, r.yA, l.yB, r.yB }
    {
    }

    // Gives the memories back, any value that is not finite as zero (unless
    // more of the same block follows).
    TRELVANE_INLINE ~SamplerPair()
    {
        if (clearNonFinite)
        {
            x = finiteOrZero (x);
            y = finiteOrZero (y);
        }
        left.xA = x[0], right.xA = x[1], left.xB = x[2], right.xB = x[3];
        left.yA = y[0], right.yA = y[1], left.yB = y[2], right.yB = y[3];
    }

    // One all-pass step on every path.
    TRELVANE_INLINE Quad step (Quad s)
    {
        y = (s - y) * c + x;
        x = s;
        return y;
    }

    PolyphaseHalfBand& left;
    PolyphaseHalfBand& right;
    Quad c, x, y;
    bool clearNonFinite = true;
};

// An upsampler frame quad { even left, even right, odd left, odd right } as
// the wavefront's fresh input: the even frame in lanes evenLeft/evenRight of
// `even`, the odd one in lanes oddLeft/oddRight of `odd`. With four lanes or
// more one vector holds both frames; with two, each frame has its own.
template <int N>
struct FreshFrames
{
    typedef typename LaneVectors<N>::Lanes Lanes;
    static constexpr int evenLeft = 0, evenRight = 1;
    static constexpr int oddLeft = N >= 4 ? 2 : 0, oddRight = N >= 4 ? 3 : 1;

    TRELVANE_INLINE static FreshFrames from (Quad q)
    {
        const Four d = __builtin_convertvector (q, Four);
        if constexpr (N == 8)
        {
            const Lanes both = __builtin_shufflevector (d, d, 0, 1, 2, 3, 0, 1, 2, 3);
            return { both, both };
        }
        else if constexpr (N == 4)
        {
            return { d, d };
        }
        else
        {
            static_assert (N == 2, "two, four or eight lanes");
            return { __builtin_shufflevector (d, d, 0, 1), __builtin_shufflevector (d, d, 2, 3) };
        }
    }

    Lanes even, odd;
};

// Lane 0 of each of the four step outputs, as the downsampler's frame quad
// { odd left, odd right, even left, even right }.
template <typename Lanes>
TRELVANE_INLINE Quad narrowOutputs (Lanes evenL, Lanes evenR, Lanes oddL, Lanes oddR)
{
    const Four both { oddL[0], oddR[0], evenL[0], evenR[0] };
    return __builtin_convertvector (both, Quad);
}

struct Samplers
{
    PolyphaseHalfBand& upLeft;
    PolyphaseHalfBand& upRight;
    PolyphaseHalfBand& downLeft;
    PolyphaseHalfBand& downRight;
    // Whether these samples end the host's block: memories that are not
    // finite are cleared only there, as the per-frame code clears them.
    bool endOfBlock = true;
};

// One host block through upsampler, wavefront and downsampler in a single
// pass: host sample j yields frames 2j and 2j+1, which enter the wavefront at
// steps 2j and 2j+1; the pair of frames leaving it at those steps is
// downsampled into host sample j - fill/2. The samplers' own recurrences thus
// overlap with the bands' instead of running in loops of their own.
// The upsampler runs one host sample ahead of the wavefront and the
// downsampler one behind it, so that their operations find their inputs ready
// instead of waiting in the processor's queues for the bands, which measured
// about a quarter faster.
template <int N, int last, bool orthogonalKept, typename Ramps>
TRELVANE_INLINE void runHostSamples (Wavefront<N, registersFor<N, last>>& w, Ramps& ramps, float* left, float* right, int n, const Samplers& samplers)
{
    constexpr int R = registersFor<N, last>;
    constexpr int lag = lagFor<N, last>;
    static_assert (lag * last % 2 == 0, "an even fill keeps every frame pair on one host sample");
    // Whole host samples whose steps take every history entry equally often.
    constexpr int groupLength = lag % 2 == 0 ? lag / 2 : lag;
    typedef FreshFrames<N> Fresh;

    SamplerPair up (samplers.upLeft, samplers.upRight);
    SamplerPair down (samplers.downLeft, samplers.downRight);
    up.clearNonFinite = down.clearNonFinite = samplers.endOfBlock;
    History<N, R, lag> h;
    LaneMemories<N, R> memories (w);

    const int frames = 2 * n;
    const int fillPairs = lag * last / 2;
    const int total = n + fillPairs;

    auto upsample = [&] (int j) TRELVANE_LAMBDA_INLINE
    {
        const float l = left[j], r = right[j];
        return Fresh::from (up.step (Quad { l, r, l, r }));
    };
    Fresh freshAhead = upsample (0);

    Quad pending {};
    int pendingAt = -1;
    auto emit = [&] (int m) TRELVANE_LAMBDA_INLINE
    {
        const Quad d = down.step (pending);
        // Path B plus path A, halved: lanes 2 + 0 and 3 + 1.
        const Quad sum = (__builtin_shufflevector (d, d, 2, 3, 2, 3) + d) * 0.5f;
        left[m] = sum[0];
        right[m] = sum[1];
    };

    // As in runFrames, in groups of whole host samples.
    auto group = [&] (int first) TRELVANE_LAMBDA_INLINE
    {
#pragma GCC unroll 8
        for (int q = 0; q < groupLength; ++q)
        {
            const int j = first + q;
            if (j >= total)
                break;

            const Fresh fresh = freshAhead;
            freshAhead = j + 1 < n ? upsample (j + 1) : Fresh {};
            const int evenSlot = 2 * q % lag, oddSlot = (2 * q + 1) % lag;
            memories.template beforeStep<last, lag> (w, 2 * j);
            ramps.template beforeStep<last, lag> (w, 2 * j, frames);
            wavefrontStep<last, orthogonalKept, Fresh::evenLeft, Fresh::evenRight> (w, h.left[evenSlot], h.right[evenSlot], fresh.even);
            memories.template afterStep<last, lag> (w, 2 * j, frames);
            ramps.template afterStep<last, lag> (w, 2 * j, frames);
            memories.template beforeStep<last, lag> (w, 2 * j + 1);
            ramps.template beforeStep<last, lag> (w, 2 * j + 1, frames);
            wavefrontStep<last, orthogonalKept, Fresh::oddLeft, Fresh::oddRight> (w, h.left[oddSlot], h.right[oddSlot], fresh.odd);
            memories.template afterStep<last, lag> (w, 2 * j + 1, frames);
            ramps.template afterStep<last, lag> (w, 2 * j + 1, frames);

            const int m = j - fillPairs;
            if (pendingAt >= 0)
                emit (pendingAt);
            pending = narrowOutputs (h.left[evenSlot][0], h.right[evenSlot][0], h.left[oddSlot][0], h.right[oddSlot][0]);
            pendingAt = m;
        }
    };

    runInGroups<groupLength> (group, total);
    emit (pendingAt);
    memories.finish (w);
}

// For each set of applied bands, the band each lane takes (applied bands in
// reverse order from lane count-1 down to lane 0; idle lanes name lane 7 of a
// padded row, which is zero) and the lane each band occupies.
struct LanePlan
{
    long long bandOfLane[1 << BandChain::numBands][maxLanes];
    long long laneOfBand[1 << BandChain::numBands][maxLanes];
};

constexpr LanePlan makeLanePlan()
{
    LanePlan plan {};
    for (int set = 0; set < (1 << BandChain::numBands); ++set)
    {
        int count = 0;
        for (int k = 0; k < maxLanes; ++k)
            plan.bandOfLane[set][k] = maxLanes - 1;
        for (int k = 0; k < BandChain::numBands; ++k)
        {
            plan.laneOfBand[set][k] = 0;
            if ((set >> k) & 1)
                ++count;
        }
        int lane = count - 1;
        for (int k = 0; k < BandChain::numBands; ++k)
        {
            if ((set >> k) & 1)
            {
                plan.bandOfLane[set][lane] = k;
                plan.laneOfBand[set][k] = lane--;
            }
        }
    }
    return plan;
}

alignas (64) constexpr LanePlan lanePlan = makeLanePlan();

static_assert (offsetof (BandFilter, b1) == offsetof (BandFilter, b0) + sizeof (double)
                   && offsetof (BandFilter, b2) == offsetof (BandFilter, b0) + 2 * sizeof (double)
                   && offsetof (BandFilter, a1) == offsetof (BandFilter, b0) + 3 * sizeof (double)
                   && offsetof (BandFilter, y2) == offsetof (BandFilter, y1) + sizeof (double)
                   && offsetof (BandFilter, x1) == offsetof (BandFilter, y1) + 2 * sizeof (double)
                   && offsetof (BandFilter, x2) == offsetof (BandFilter, y1) + 3 * sizeof (double),
               "the filter's coefficients b0 to a1 and its memories y1 to x2 are read four at a time");

// Loading and storing the applied bands' values for N lanes in R registers.
// Eight lanes in one register are built by permutations in registers: every
// quantity is read for all five bands and then packed into lanes 0 .. count-1
// by one permutation, so that no lane is written through memory (reading a
// whole vector that was just written lane by lane stalls the processor).
// Narrower vectors are built lane by lane from five-value rows, whose
// single-value reads need no such forwarding.
template <int N, int R>
struct LaneLoader;

template <>
struct LaneLoader<8, 1>
{
    typedef LaneVectors<8>::Lanes Lanes;
    typedef LaneVectors<8>::Mask Mask;

    static TRELVANE_INLINE Mask planRow (const long long (&row)[maxLanes])
    {
        Mask m;
        __builtin_memcpy (&m, row, sizeof (m));
        return m;
    }

    static TRELVANE_INLINE Four loadFour (const double* first)
    {
        Four v;
        __builtin_memcpy (&v, first, sizeof (v));
        return v;
    }

    // Five consecutive values (a band array) in lanes 0 to 4.
    static TRELVANE_INLINE Lanes loadFive (const double* first)
    {
        return __builtin_shufflevector (loadFour (first), Four { first[4], 0.0, 0.0, 0.0 }, 0, 1, 2, 3, 4, 5, 6, 7);
    }

    // Four consecutive fields of each band's filter, read as one row per band
    // and turned into one vector per field, band k in lane k.
    struct FieldColumns
    {
        TRELVANE_INLINE FieldColumns (const BandFilter* filters, size_t offset)
        {
            auto row = [&] (int k) TRELVANE_LAMBDA_INLINE
            {
                return loadFour (reinterpret_cast<const double*> (reinterpret_cast<const char*> (filters + k) + offset));
            };
            bands01 = __builtin_shufflevector (row (0), row (1), 0, 1, 2, 3, 4, 5, 6, 7);
            bands23 = __builtin_shufflevector (row (2), row (3), 0, 1, 2, 3, 4, 5, 6, 7);
            band4 = __builtin_shufflevector (row (4), Four {}, 0, 1, 2, 3, 4, 5, 6, 7);
        }

        template <int field>
        TRELVANE_INLINE Lanes get() const
        {
            const Lanes bands0to3 = __builtin_shufflevector (bands01, bands23, field, 4 + field, 8 + field, 12 + field, 0, 0, 0, 0);
            return __builtin_shufflevector (bands0to3, band4, 0, 1, 2, 3, 8 + field, 12, 12, 12);
        }

        Lanes bands01, bands23, band4;
    };

    // Lane i of the result is lane order[i] of `all`.
    static TRELVANE_INLINE Lanes permute (Lanes all, Mask order)
    {
#if defined(__clang__)
        Lanes packed;
        for (int i = 0; i < 8; ++i)
            packed[i] = all[order[i] & 7];
        return packed;
#else
        return __builtin_shuffle (all, order);
#endif
    }

    // One value per band (five consecutive values) packed into the lanes.
    static TRELVANE_INLINE void row (Lanes (&out)[1], const double* values, AppliedBands applied)
    {
        out[0] = permute (loadFive (values), planRow (lanePlan.bandOfLane[applied]));
    }

    static TRELVANE_INLINE void load (Wavefront<8, 1>& w, const BandChain& chain, AppliedBands applied)
    {
        static_assert (BandChain::numBands == 5, "five bands fill lanes 0 to 4");
        const Mask order = planRow (lanePlan.bandOfLane[applied]);
        const BandFilter* f = chain.bandFilters;
        auto pack = [order] (Lanes all) TRELVANE_LAMBDA_INLINE { return permute (all, order); };

        w.c[0] = pack (loadFive (chain.bandCos));
        w.s[0] = pack (loadFive (chain.bandSin));
        w.g[0] = pack (loadFive (chain.bandLevel));

        const FieldColumns coefficients (f, offsetof (BandFilter, b0));
        w.b0[0] = pack (coefficients.get<0>());
        w.b1[0] = pack (coefficients.get<1>());
        w.b2[0] = pack (coefficients.get<2>());
        w.a1[0] = pack (coefficients.get<3>());
        w.a2[0] = pack (Lanes { f[0].a2, f[1].a2, f[2].a2, f[3].a2, f[4].a2, 0.0, 0.0, 0.0 });

        // The memories are read as the four-value rows that store writes,
        // which lets the processor hand them over from the previous block's
        // stores.
        const FieldColumns memories (f, offsetof (BandFilter, y1));
        w.y1[0] = pack (memories.get<0>());
        w.y2[0] = pack (memories.get<1>());
        w.x1[0] = pack (memories.get<2>());
        w.x2[0] = pack (memories.get<3>());
    }

    static TRELVANE_INLINE void store (BandChain& chain, AppliedBands applied, const Wavefront<8, 1>& w)
    {
        const Mask lanes = planRow (lanePlan.laneOfBand[applied]);
        const Lanes x1 = permute (w.x1[0], lanes);
        const Lanes x2 = permute (w.x2[0], lanes);
        const Lanes y1 = permute (w.y1[0], lanes);
        const Lanes y2 = permute (w.y2[0], lanes);
#pragma GCC unroll 5
        for (int k = 0; k < BandChain::numBands; ++k)
        {
            if ((applied >> k) & 1)
            {
                BandFilter& f = chain.bandFilters[k];
                f.x1 = x1[k];
                f.x2 = x2[k];
                f.y1 = y1[k];
                f.y2 = y2[k];
            }
        }
    }
};

template <int N, int R>
struct LaneLoader
{
    typedef typename LaneVectors<N>::Lanes Lanes;
    static_assert (N * R <= maxLanes, "the lane plan covers eight lanes");

    // out[r][i] = the value of the band in global lane r * N + i.
    template <typename Value>
    static TRELVANE_INLINE void gather (Lanes (&out)[R], const long long (&bandOf)[maxLanes], Value value)
    {
        const double padded[maxLanes] = { value (0), value (1), value (2), value (3), value (4), 0.0, 0.0, 0.0 };
        forEach<R> ([&] (auto r) TRELVANE_LAMBDA_INLINE
        {
            constexpr int k = decltype (r)::value;
            forEach<N> ([&] (auto i) TRELVANE_LAMBDA_INLINE
            {
                constexpr int lane = decltype (i)::value;
                out[k][lane] = padded[bandOf[k * N + lane]];
            });
        });
    }

    static TRELVANE_INLINE void row (Lanes (&out)[R], const double* values, AppliedBands applied)
    {
        gather (out, lanePlan.bandOfLane[applied], [values] (int k) TRELVANE_LAMBDA_INLINE { return values[k]; });
    }

    static TRELVANE_INLINE void load (Wavefront<N, R>& w, const BandChain& chain, AppliedBands applied)
    {
        static_assert (BandChain::numBands == 5, "five bands in a padded row of eight");
        const auto& bandOf = lanePlan.bandOfLane[applied];
        const BandFilter* f = chain.bandFilters;
        gather (w.c, bandOf, [&] (int k) TRELVANE_LAMBDA_INLINE { return chain.bandCos[k]; });
        gather (w.s, bandOf, [&] (int k) TRELVANE_LAMBDA_INLINE { return chain.bandSin[k]; });
        gather (w.g, bandOf, [&] (int k) TRELVANE_LAMBDA_INLINE { return chain.bandLevel[k]; });
        gather (w.b0, bandOf, [&] (int k) TRELVANE_LAMBDA_INLINE { return f[k].b0; });
        gather (w.b1, bandOf, [&] (int k) TRELVANE_LAMBDA_INLINE { return f[k].b1; });
        gather (w.b2, bandOf, [&] (int k) TRELVANE_LAMBDA_INLINE { return f[k].b2; });
        gather (w.a1, bandOf, [&] (int k) TRELVANE_LAMBDA_INLINE { return f[k].a1; });
        gather (w.a2, bandOf, [&] (int k) TRELVANE_LAMBDA_INLINE { return f[k].a2; });
        gather (w.x1, bandOf, [&] (int k) TRELVANE_LAMBDA_INLINE { return f[k].x1; });
        gather (w.x2, bandOf, [&] (int k) TRELVANE_LAMBDA_INLINE { return f[k].x2; });
        gather (w.y1, bandOf, [&] (int k) TRELVANE_LAMBDA_INLINE { return f[k].y1; });
        gather (w.y2, bandOf, [&] (int k) TRELVANE_LAMBDA_INLINE { return f[k].y2; });
    }

    static TRELVANE_INLINE void store (BandChain& chain, AppliedBands applied, const Wavefront<N, R>& w)
    {
        double x1[N * R], x2[N * R], y1[N * R], y2[N * R];
        __builtin_memcpy (x1, w.x1, sizeof (x1));
        __builtin_memcpy (x2, w.x2, sizeof (x2));
        __builtin_memcpy (y1, w.y1, sizeof (y1));
        __builtin_memcpy (y2, w.y2, sizeof (y2));
        const auto& laneOf = lanePlan.laneOfBand[applied];
#pragma GCC unroll 5
        for (int k = 0; k < BandChain::numBands; ++k)
        {
            if ((applied >> k) & 1)
            {
                BandFilter& f = chain.bandFilters[k];
                const long long lane = laneOf[k];
                f.x1 = x1[lane];
                f.x2 = x2[lane];
                f.y1 = y1[lane];
                f.y2 = y2[lane];
            }
        }
    }
};

// Steady bands: their values stay as loaded.
struct NoRamps
{
    template <int last, int lag, typename W>
    TRELVANE_INLINE void beforeStep (W&, int, int)
    {
    }

    template <int last, int lag, typename W>
    TRELVANE_INLINE void afterStep (const W&, int, int)
    {
    }
};

// Gliding bands in their lanes. Each lane runs its band's frames `lag`
// steps per band behind the lane above, so each lane reaches an update point
// at its own step: there it takes the interval's values (the values at the
// point and the step per frame). The top lane (the first applied band, no
// delay) reaches each update point first and loads the interval the chain
// scheduled for it; the other lanes take the same values when they get there, all
// before the next update point (the fill, lag * last frames, is shorter than
// an interval). Every lane adds its step to each of its quantities once per
// frame, as the per-frame path does. Lanes run unmasked outside their own
// frames, so, as with the filter memories, each lane's quantities are put
// back to where the block found them just before its first frame and taken
// out just after its last one.
template <int N, int R>
struct LaneRamps
{
    typedef typename LaneVectors<N>::Lanes Lanes;
    typedef typename LaneVectors<N>::Mask Mask;
    typedef Wavefront<N, R> W;
    static constexpr int quantities = BandChain::numLaneRamped;
    static constexpr int interval = BandChain::updateFrames;

    // The wavefront's registers of each ramped quantity, in BandChain's order.
    static TRELVANE_INLINE Lanes (&field (W& w, int q))[R]
    {
        switch (q)
        {
            case BandChain::laneCos: return w.c;
            case BandChain::laneSin: return w.s;
            case BandChain::laneLevel: return w.g;
            case BandChain::laneB0: return w.b0;
            case BandChain::laneB1: return w.b1;
            case BandChain::laneB2: return w.b2;
            case BandChain::laneA1: return w.a1;
            default: return w.a2;
        }
    }

    static TRELVANE_INLINE const Lanes (&field (const W& w, int q))[R]
    {
        return field (const_cast<W&> (w), q);
    }

    TRELVANE_INLINE LaneRamps (BandChain& c, AppliedBands a, const W& w, int lag, int last)
        : chain (c), applied (a), phase (c.framesIntoInterval())
    {
        loadRows (freshStart, freshStep, 0);
        __builtin_memcpy (step, freshStep, sizeof (step));
        forEach<quantities> ([&] (auto qi) TRELVANE_LAMBDA_INLINE
        {
            constexpr int q = decltype (qi)::value;
            forEach<R> ([&] (auto r) TRELVANE_LAMBDA_INLINE
            {
                constexpr int k = decltype (r)::value;
                atStart[q][k] = atEnd[q][k] = field (w, q)[k];
            });
        });
        for (int p = 0; p < interval; ++p)
            wrapLane[p] = -1;
        for (int lane = 0; lane <= last; ++lane)
            wrapLane[lag * (last - lane)] = lane;
    }

    // An interval's values as the chain scheduled them, packed into the lanes.
    TRELVANE_INLINE void loadRows (Lanes (&starts)[quantities][R], Lanes (&steps)[quantities][R], int index) const
    {
        const BandChain::LaneInterval& values = chain.laneIntervals[index];
        for (int q = 0; q < quantities; ++q)
        {
            LaneLoader<N, R>::row (starts[q], values.start[q], applied);
            LaneLoader<N, R>::row (steps[q], values.step[q], applied);
        }
    }

    template <int k>
    static TRELVANE_INLINE Mask only (int lane)
    {
        return LaneMemories<N, R>::template only<k> (lane, std::make_integer_sequence<int, N>());
    }

    // Calls blend (q, k, m) for every quantity q in the register k that
    // holds `lane`, m selecting that lane alone (q and k as constants).
    template <typename Blend>
    TRELVANE_INLINE void forLane (int lane, Blend&& blend)
    {
        forEach<R> ([&] (auto r) TRELVANE_LAMBDA_INLINE
        {
            constexpr int k = decltype (r)::value;
            if (! LaneMemories<N, R>::template holds<k> (lane))
                return;
            const Mask m = only<k> (lane);
            forEach<quantities> ([&] (auto q) TRELVANE_LAMBDA_INLINE { blend (q, r, m); });
        });
    }

    template <int last, int lag>
    TRELVANE_INLINE void beforeStep (W& w, int t, int frames)
    {
        static_assert (lag * last < interval, "every lane takes an update point's values before the next one");
        // The lane whose first frame this is starts from the block's values.
        if (t % lag == 0 && t > 0 && t <= lag * last)
            forLane (last - t / lag, [&] (auto q, auto k, Mask m) TRELVANE_LAMBDA_INLINE
            {
                field (w, q)[k] = select<N> (m, atStart[q][k], field (w, q)[k]);
            });

        // The latest update point's values (from the point the top lane
        // reached last, until it reaches the next one), taken into the lane
        // that reaches it now.
        const int lane = wrapLane[(phase + t) % interval];
        if (__builtin_expect (lane >= 0, 0))
        {
            if (lane == last && t < frames)
                loadRows (freshStart, freshStep, ++intervalsTaken);
            forLane (lane, [&] (auto q, auto k, Mask m) TRELVANE_LAMBDA_INLINE
            {
                field (w, q)[k] = select<N> (m, freshStart[q][k], field (w, q)[k]);
                step[q][k] = select<N> (m, freshStep[q][k], step[q][k]);
            });
        }
        forEach<quantities> ([&] (auto qi) TRELVANE_LAMBDA_INLINE
        {
            constexpr int q = decltype (qi)::value;
            forEach<R> ([&] (auto r) TRELVANE_LAMBDA_INLINE
            {
                constexpr int k = decltype (r)::value;
                field (w, q)[k] += step[q][k];
            });
        });
    }

    // After step t: the lane whose last frame this was gives its values up.
    template <int last, int lag>
    TRELVANE_INLINE void afterStep (const W& w, int t, int frames)
    {
        const int d = t - (frames - 1);
        if (d % lag == 0 && d >= 0 && d <= lag * last)
            forLane (last - d / lag, [&] (auto q, auto k, Mask m) TRELVANE_LAMBDA_INLINE
            {
                atEnd[q][k] = select<N> (m, field (w, q)[k], atEnd[q][k]);
            });
    }

    // The quantities each applied band reached, back into the chain.
    TRELVANE_INLINE void store() const
    {
        double* const targets[quantities] = { chain.bandCos, chain.bandSin, chain.bandLevel, nullptr, nullptr, nullptr, nullptr, nullptr };
        const auto& laneOf = lanePlan.laneOfBand[applied];
        for (int q = 0; q < quantities; ++q)
        {
            double values[N * R];
            __builtin_memcpy (values, atEnd[q], sizeof (values));
#pragma GCC unroll 5
            for (int k = 0; k < BandChain::numBands; ++k)
            {
                if (((applied >> k) & 1) == 0)
                    continue;
                const double v = values[laneOf[k]];
                BandFilter& f = chain.bandFilters[k];
                switch (q)
                {
                    case BandChain::laneB0: f.b0 = v; break;
                    case BandChain::laneB1: f.b1 = v; break;
                    case BandChain::laneB2: f.b2 = v; break;
                    case BandChain::laneA1: f.a1 = v; break;
                    case BandChain::laneA2: f.a2 = v; break;
                    default: targets[q][k] = v; break;
                }
            }
        }
    }

    BandChain& chain;
    const AppliedBands applied;
    const int phase;
    int wrapLane[interval];
    int intervalsTaken = 0;
    Lanes step[quantities][R];
    // The latest update point's values, packed once for every lane to take.
    Lanes freshStart[quantities][R], freshStep[quantities][R];
    Lanes atStart[quantities][R], atEnd[quantities][R];
};

// With any band soloed exactly the soloed bands are applied, so the first
// applied band tells for all of them.
TRELVANE_INLINE bool orthogonalKeptFor (const BandChain& chain, AppliedBands applied)
{
    return ! chain.bandSolo[__builtin_ctz (applied)];
}

// One block of the applied bands with N lanes: the loop version for the
// lane of the last applied band and for whether the orthogonal component is
// kept, its values loaded and its memories stored around it. `Loop` is
// runFrames or runHostSamples, wrapped so that it can be passed as a type.
template <int N, template <int, int, bool> class Loop, int last, bool orthogonalKept, bool gliding, typename... Args>
TRELVANE_INLINE void runBlock (BandChain& chain, AppliedBands applied, Args&... args)
{
    constexpr int R = registersFor<N, last>;
    Wavefront<N, R> w;
    LaneLoader<N, R>::load (w, chain, applied);
    if constexpr (gliding)
    {
        LaneRamps<N, R> ramps (chain, applied, w, lagFor<N, last>, last);
        Loop<N, last, orthogonalKept>::run (w, ramps, args...);
        ramps.store();
    }
    else
    {
        NoRamps ramps;
        Loop<N, last, orthogonalKept>::run (w, ramps, args...);
    }
    LaneLoader<N, R>::store (chain, applied, w);
}

template <int N, template <int, int, bool> class Loop, bool orthogonalKept, bool gliding, typename... Args>
TRELVANE_INLINE void dispatchCount (BandChain& chain, AppliedBands applied, Args&... args)
{
    switch (__builtin_popcount (applied))
    {
        case 1: runBlock<N, Loop, 0, orthogonalKept, gliding> (chain, applied, args...); break;
        case 2: runBlock<N, Loop, 1, orthogonalKept, gliding> (chain, applied, args...); break;
        case 3: runBlock<N, Loop, 2, orthogonalKept, gliding> (chain, applied, args...); break;
        case 4: runBlock<N, Loop, 3, orthogonalKept, gliding> (chain, applied, args...); break;
        default: runBlock<N, Loop, 4, orthogonalKept, gliding> (chain, applied, args...); break;
    }
}

// Runs the applied bands (at least one) on N lanes; `gliding` while bands
// glide (BandChain::glidesInLanes).
template <int N, template <int, int, bool> class Loop, bool gliding, typename... Args>
TRELVANE_INLINE void runApplied (BandChain& chain, AppliedBands applied, Args&&... args)
{
    if (orthogonalKeptFor (chain, applied))
        dispatchCount<N, Loop, true, gliding> (chain, applied, args...);
    else
        dispatchCount<N, Loop, false, gliding> (chain, applied, args...);
}

template <int N, int last, bool orthogonalKept>
struct FramesLoop
{
    template <typename Ramps>
    static TRELVANE_INLINE void run (Wavefront<N, registersFor<N, last>>& w, Ramps& ramps, float* left, float* right, int frames)
    {
        runFrames<N, last, orthogonalKept> (w, ramps, left, right, frames);
    }
};

template <int N, int last, bool orthogonalKept>
struct HostSamplesLoop
{
    template <typename Ramps>
    static TRELVANE_INLINE void run (Wavefront<N, registersFor<N, last>>& w, Ramps& ramps, float* left, float* right, int n, const Samplers& samplers)
    {
        runHostSamples<N, last, orthogonalKept> (w, ramps, left, right, n, samplers);
        if (! samplers.endOfBlock)
            return;
        // As BandFilter::clearNonFiniteMemory, in registers.
        constexpr int R = registersFor<N, last>;
        forEach<R> ([&] (auto r) TRELVANE_LAMBDA_INLINE
        {
            constexpr int k = decltype (r)::value;
            w.x1[k] = finiteOrZero (w.x1[k]);
            w.x2[k] = finiteOrZero (w.x2[k]);
            w.y1[k] = finiteOrZero (w.y1[k]);
            w.y2[k] = finiteOrZero (w.y2[k]);
        });
    }
};

// The two entry points of one path, instantiated by BandChain.cpp.
template <int N, bool gliding>
TRELVANE_INLINE void runFramesOn (BandChain& chain, AppliedBands applied, float* left, float* right, int frames)
{
    runApplied<N, FramesLoop, gliding> (chain, applied, left, right, frames);
}

template <int N, bool gliding>
TRELVANE_INLINE void runHostBlockOn (BandChain& chain, AppliedBands applied, float* left, float* right, int n, const Samplers& samplers)
{
    runApplied<N, HostSamplesLoop, gliding> (chain, applied, left, right, n, samplers);
}
} // namespace
