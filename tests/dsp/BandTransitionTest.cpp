// Changes in flight in the band chain: glides and crossfades advance with
// the frames, never with the blocks, and end exactly where a jump would.
#include "dsp/BandChain.h"
#include "dsp/PolyphaseHalfBand.h"
#include "support/HighPass6k.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double hostRate = 48000.0, rate = 2 * hostRate;

double frequencyValue (double hz) { return std::log (hz / 16.0) / std::log (1375.0); }

BandChain::Targets baseTargets()
{
    BandChain::Targets t;
    const double types[] = { 1.0 / 8, 1.0 / 7, 1.0 / 5, 1.0 / 7, 1.0 / 9 };
    for (int k = 0; k < BandChain::numBands; ++k)
    {
        t[(size_t) k].parameters.freq = 0.15 + 0.17 * k;
        t[(size_t) k].parameters.gain = 0.3 + 0.1 * k;
        t[(size_t) k].parameters.width = 0.4 + 0.05 * k;
        t[(size_t) k].parameters.angle = 0.2 * k;
        t[(size_t) k].parameters.level = 0.45 + 0.02 * k;
        t[(size_t) k].parameters.type = types[k];
    }
    return t;
}

// A host's view: the chain, its four samplers, and targets handed over at
// given host samples.
struct Engine
{
    BandChain chain;
    PolyphaseHalfBand upLeft, upRight, downLeft, downRight;

    bool perFrame = false; // every frame through the per-frame code, the reference

    void run (float* left, float* right, int n)
    {
        if (perFrame)
            chain.processHostBlockReference (left, right, n, upLeft, upRight, downLeft, downRight);
        else
            chain.processHostBlock (left, right, n, upLeft, upRight, downLeft, downRight);
    }
};

struct Change
{
    int at;
    BandChain::Targets targets;
};

// Every kind of change, some arriving while others are in flight.
std::vector<Change> script()
{
    std::vector<Change> changes;
    auto t = baseTargets();
    t[0].parameters.freq = 0.9;                 // glide
    t[1].parameters.gain = 0.95;
    t[2].parameters.angle = 0.8;
    t[3].parameters.level = 0.3;
    t[4].parameters.width = 0.95;
    changes.push_back ({ 1003, t });
    t[2].bypass = true;                         // crossfades, while the glides run
    t[4].parameters.type = 1.0 / 2;
    changes.push_back ({ 1500, t });
    t[1].solo = true;                           // waits for the crossfade in flight
    t[0].parameters.freq = 0.1;                 // a glide restarted on its way
    changes.push_back ({ 2100, t });
    t[1].solo = false;
    t[2].bypass = false;                        // band 3 back on
    changes.push_back ({ 5000, t });
    return changes;
}

constexpr int totalSamples = 9000;

struct Output
{
    std::vector<float> left, right;
    double memories[BandChain::numBands][4];
};

// blockSize 0: a host that varies the size from block to block.
Output render (BandChain::VectorPath path, int blockSize, bool perFrame = false)
{
    Engine e;
    e.perFrame = perFrame;
    e.chain.useVectorPath (path);
    e.chain.jumpToTargets (baseTargets(), rate);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    Output out;
    for (int i = 0; i < totalSamples; ++i)
    {
        out.left.push_back (noise (random));
        out.right.push_back (noise (random));
    }
    const auto changes = script();
    std::mt19937 sizes (11);
    size_t next = 0;
    for (int start = 0; start < totalSamples;)
    {
        if (next < changes.size() && changes[next].at == start)
            e.chain.setTargets (changes[next++].targets, rate);
        int n = blockSize > 0 ? blockSize : 1 + (int) (sizes() % 300);
        n = std::min (n, totalSamples - start);
        if (next < changes.size())
            n = std::min (n, changes[next].at - start); // the host delivers a change at a block's start
        e.run (out.left.data() + start, out.right.data() + start, n);
        start += n;
    }
    for (int k = 0; k < BandChain::numBands; ++k)
    {
        const auto& f = e.chain.bandFilters[k];
        const double m[4] = { f.x1, f.x2, f.y1, f.y2 };
        std::memcpy (out.memories[k], m, sizeof (m));
    }
    return out;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

TEST (Transitions, SameOutputForAnyBlockSizeAndVectorPath)
{
    // Gliding bands stay in the wavefront's lanes, each stepping its own
    // values; the plain per-frame run is what they are held to.
    const auto reference = render (BandChain::VectorPath::twoLanes, 0, true);
    for (auto path : { BandChain::VectorPath::eightLanes, BandChain::VectorPath::fourLanes, BandChain::VectorPath::twoLanes })
    {
        if (! BandChain::supports (path))
            continue;
        for (int blockSize : { 1, 7, 64, 512, 1500, 0 })
        {
            const auto out = render (path, blockSize);
            EXPECT_TRUE (sameBits (out.left, reference.left) && sameBits (out.right, reference.right))
                << BandChain::nameOf (path) << ", block " << (blockSize == 0 ? "varying" : std::to_string (blockSize));
            EXPECT_EQ (std::memcmp (out.memories, reference.memories, sizeof (out.memories)), 0) << BandChain::nameOf (path);
        }
    }
}

// The same changes through the oversampled-frame entry point (no samplers):
// the lanes against the per-frame code, for every path and block size.
TEST (Transitions, FramesMatchThePerFrameCodeOnEveryPath)
{
    auto renderFrames = [] (BandChain::VectorPath path, int blockSize, bool perFrame)
    {
        BandChain chain;
        chain.useVectorPath (path);
        chain.jumpToTargets (baseTargets(), rate);
        std::mt19937 random (5);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        std::vector<float> left (2 * totalSamples), right (2 * totalSamples);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = noise (random), right[i] = noise (random);
        const auto changes = script();
        std::mt19937 sizes (13);
        size_t next = 0;
        for (int start = 0; start < 2 * totalSamples;)
        {
            if (next < changes.size() && 2 * changes[next].at == start)
                chain.setTargets (changes[next++].targets, rate);
            int n = blockSize > 0 ? blockSize : 1 + (int) (sizes() % 300);
            n = std::min (n, 2 * totalSamples - start);
            if (next < changes.size())
                n = std::min (n, 2 * changes[next].at - start);
            if (perFrame)
                chain.processFramesReference (left.data() + start, right.data() + start, n);
            else
                chain.process (left.data() + start, right.data() + start, n);
            start += n;
        }
        return std::make_pair (left, right);
    };

    const auto reference = renderFrames (BandChain::VectorPath::twoLanes, 0, true);
    for (auto path : { BandChain::VectorPath::eightLanes, BandChain::VectorPath::fourLanes, BandChain::VectorPath::twoLanes })
    {
        if (! BandChain::supports (path))
            continue;
        for (int blockSize : { 1, 7, 64, 512, 1500, 0 })
        {
            const auto out = renderFrames (path, blockSize, false);
            EXPECT_TRUE (sameBits (out.first, reference.first) && sameBits (out.second, reference.second))
                << BandChain::nameOf (path) << ", block " << (blockSize == 0 ? "varying" : std::to_string (blockSize));
        }
    }
}

// Once its time is over a change has put in effect exactly what a jump to the
// same values gives; and targets that do not change start nothing.
TEST (Transitions, EndExactlyWhereAJumpGoes)
{
    for (const auto& change : script())
    {
        Engine gliding, jumped;
        gliding.chain.jumpToTargets (baseTargets(), rate);
        gliding.chain.setTargets (change.targets, rate);
        EXPECT_TRUE (gliding.chain.isInTransition());
        jumped.chain.jumpToTargets (change.targets, rate);

        std::vector<float> left (4096, 0.1f), right (4096, -0.1f);
        for (int played = 0; played < 3 * BandChain::transitionSeconds * hostRate && gliding.chain.isInTransition(); played += 64)
            gliding.run (left.data(), right.data(), 64);
        ASSERT_FALSE (gliding.chain.isInTransition());
        for (int k = 0; k < BandChain::numBands; ++k)
        {
            const auto& a = gliding.chain.bandFilters[k];
            const auto& b = jumped.chain.bandFilters[k];
            const double got[] = { a.b0, a.b1, a.b2, a.a1, a.a2, gliding.chain.bandCos[k], gliding.chain.bandSin[k], gliding.chain.bandLevel[k] };
            const double want[] = { b.b0, b.b1, b.b2, b.a1, b.a2, jumped.chain.bandCos[k], jumped.chain.bandSin[k], jumped.chain.bandLevel[k] };
            EXPECT_EQ (std::memcmp (got, want, sizeof (got)), 0) << "band " << k + 1 << " after the change at " << change.at;
            EXPECT_EQ (gliding.chain.bandBypass[k], jumped.chain.bandBypass[k]);
            EXPECT_EQ (gliding.chain.bandSolo[k], jumped.chain.bandSolo[k]);
        }
    }

    Engine again, untouched;
    again.chain.jumpToTargets (baseTargets(), rate);
    untouched.chain.jumpToTargets (baseTargets(), rate);
    again.chain.setTargets (baseTargets(), rate);
    EXPECT_FALSE (again.chain.isInTransition());
    std::vector<float> a (512, 0.3f), b (512, 0.3f), c (512, -0.2f), d (512, -0.2f);
    again.run (a.data(), c.data(), 512);
    untouched.run (b.data(), d.data(), 512);
    EXPECT_TRUE (sameBits (a, b) && sameBits (c, d));
}

// A new type whose design the band's values do not give (a frequency, gain
// or width that is not a usable number) leaves the band as it is; when the
// values that give it arrive later (while glides are in flight, alone or
// with other bands' changes), the band takes the new design, ending where a
// jump to the same targets goes.
struct WaitingCase
{
    const char* what;
    void (*spoil) (BandParameters&);
    void (*mend) (BandChain::Targets&);
    bool heldExactly; // (a width on its way below its range still redesigns the band as it was)
};

TEST (Transitions, TypeWaitingForValuesThatGiveItTakesItWhenTheyArrive)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    static double spoiled;
    spoiled = nan;
    const WaitingCase cases[] = {
        { "frequency not a number, then a frequency",
          [] (BandParameters& p) { p.freq = spoiled; },
          [] (BandChain::Targets& t) { t[1].parameters.freq = 0.6; }, true },
        { "gain not a number, then a gain alone",
          [] (BandParameters& p) { p.gain = spoiled; },
          [] (BandChain::Targets& t) { t[1].parameters.gain = 0.7; }, true },
        { "width below its range, then a width alone",
          [] (BandParameters& p) { p.width = -1.0; },
          [] (BandChain::Targets& t) { t[1].parameters.width = 0.5; }, false },
        { "gain not a number, then a gain, then another band's frequency",
          [] (BandParameters& p) { p.gain = spoiled; },
          [] (BandChain::Targets& t) { t[1].parameters.gain = 0.7; t[3].parameters.freq = 0.25; }, true },
    };

    for (const auto& c : cases)
    {
        Engine engine;
        engine.chain.jumpToTargets (baseTargets(), rate);
        const BandFilter before = engine.chain.bandFilters[1];

        auto waiting = baseTargets();
        waiting[1].parameters.type = 1.0 / 8 + 0.001; // a low shelf: uses gain and width
        c.spoil (waiting[1].parameters);
        engine.chain.setTargets (waiting, rate);
        std::vector<float> left (4096, 0.1f), right (4096, -0.1f);
        auto playOut = [&]
        {
            for (int played = 0; played < 4 * BandChain::transitionSeconds * hostRate && engine.chain.isInTransition(); played += 64)
                engine.run (left.data(), right.data(), 64);
            ASSERT_FALSE (engine.chain.isInTransition()) << c.what;
        };
        playOut();
        const BandFilter& held = engine.chain.bandFilters[1];
        if (c.heldExactly)
            EXPECT_TRUE (held.b0 == before.b0 && held.b1 == before.b1 && held.b2 == before.b2 && held.a1 == before.a1
                         && held.a2 == before.a2) << c.what;

        // Another band glides when the values come.
        auto arriving = waiting;
        arriving[2].parameters.level = 0.2;
        engine.chain.setTargets (arriving, rate);
        engine.run (left.data(), right.data(), 64);
        c.mend (arriving);
        engine.chain.setTargets (arriving, rate);
        playOut();

        Engine jumped;
        jumped.chain.jumpToTargets (arriving, rate);
        for (int k = 0; k < BandChain::numBands; ++k)
        {
            const auto& a = engine.chain.bandFilters[k];
            const auto& b = jumped.chain.bandFilters[k];
            const double got[] = { a.b0, a.b1, a.b2, a.a1, a.a2 }, want[] = { b.b0, b.b1, b.b2, b.a1, b.a2 };
            EXPECT_EQ (std::memcmp (got, want, sizeof (got)), 0) << c.what << ": band " << k + 1;
        }
    }
}

// The worst case: a band jumping between 20 Hz at its narrowest (Q 6.5) and
// 20 kHz, back and forth, gain at +20 dB, with every design, at host rates
// from 44.1 to 192 kHz. The output stays finite and bounded.
TEST (Transitions, WorstCaseJumpsStayStable)
{
    for (double host : { 44100.0, 48000.0, 192000.0 })
    {
        for (int design = 0; design < BandFilter::numDesigns; ++design)
        {
            Engine e;
            BandChain::Targets low;
            for (auto& t : low)
                t.bypass = true;
            low[0].bypass = false;
            low[0].parameters.freq = frequencyValue (20.0);
            low[0].parameters.width = 1.0;
            low[0].parameters.gain = 1.0;
            low[0].parameters.type = 1.0 / (design + 1.0) + 0.0005;
            ASSERT_EQ (BandSettings::designIndex (low[0].parameters.type), design);
            BandChain::Targets high = low;
            high[0].parameters.freq = frequencyValue (20000.0);
            e.chain.jumpToTargets (low, 2 * host);

            std::mt19937 random (3);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            std::vector<float> left (64), right (64);
            double peak = 0.0;
            bool finite = true;
            for (int block = 0; block < 2000; ++block)
            {
                if (block % 40 == 0) // every 40 blocks of 64, some before the last jump is over
                    e.chain.setTargets ((block / 40) % 2 == 0 ? high : low, 2 * host);
                for (int i = 0; i < 64; ++i)
                    left[(size_t) i] = noise (random), right[(size_t) i] = noise (random);
                e.run (left.data(), right.data(), 64);
                for (int i = 0; i < 64; ++i)
                {
                    finite = finite && std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]);
                    peak = std::max ({ peak, (double) std::abs (left[(size_t) i]), (double) std::abs (right[(size_t) i]) });
                }
            }
            EXPECT_TRUE (finite) << "design " << design << " at " << host;
            // +20 dB on a full-scale input, with headroom for the resonance.
            EXPECT_LT (peak, 100.0) << "design " << design << " at " << host;
        }
    }
}
} // namespace

// A type change or a solo arriving while a glide is on its way: the band's
// filters go on from where they are, so the crossfade adds nothing above
// 6 kHz to a 1 kHz tone (at -6 dBFS through band 1's +12 dB peak).
TEST (Transitions, SwitchDuringAGlideDoesNotClick)
{
    for (const bool solo : { false, true })
    for (const int switchAt : { 24000 + 240, 24000 + 300, 24000 + 480 })
    {
        Engine e;
        e.perFrame = true;
        BandChain::Targets t = baseTargets();
        for (int k = 1; k < BandChain::numBands; ++k)
            t[(size_t) k].bypass = true;
        t[0].parameters.freq = frequencyValue (1000.0);
        t[0].parameters.gain = 0.8;
        t[0].parameters.width = 0.5;
        t[0].parameters.angle = 0.5;
        t[0].parameters.type = 1.0 / 7.0;
        e.chain.jumpToTargets (t, rate);
        HighPass6k hpLeft (hostRate), hpRight (hostRate);
        double residue = 0.0;
        for (int start = 0; start < 40000; start += 16)
        {
            if (start == 24000)
            {
                t[0].parameters.freq = frequencyValue (4000.0);
                e.chain.setTargets (t, rate);
            }
            if (start == switchAt)
            {
                if (solo)
                    t[0].solo = true;
                else
                    t[0].parameters.type = 1.0 / 5.0; // peak to notch
                e.chain.setTargets (t, rate);
            }
            float left[16], right[16];
            for (int i = 0; i < 16; ++i)
                left[i] = right[i] = (float) (0.5 * std::cos (2.0 * M_PI * 1000.0 * (start + i) / hostRate));
            e.run (left, right, 16);
            for (int i = 0; i < 16; ++i)
            {
                const double hl = hpLeft.process (left[i]), hr = hpRight.process (right[i]);
                if (start >= 12000)
                    residue = std::max ({ residue, std::abs (hl), std::abs (hr) });
            }
        }
        const double db = 20.0 * std::log10 (std::max (residue, 1e-12));
        std::printf ("[ click ] %s %d samples into a glide: %.1f dBFS above 6 kHz\n", solo ? "solo" : "type change", switchAt - 24000, db);
        EXPECT_LT (db, -80.0) << (solo ? "solo " : "type change ") << switchAt;
    }
}

// One NaN and one infinity while every band glides: the vector paths clear
// the memories they poison where the per-frame code does (at the end of the
// host's block), whether a long block is run in parts or the chain comes to
// rest part of the way through it, so outputs (NaN where the bad samples
// reach) agree bit for bit, in that block and in the clean ones after it.
TEST (Transitions, NonFiniteSamplesWhileGlidingClearedAsThePerFrameCode)
{
    struct Case
    {
        int blockSize, badBlock;
    };
    // Blocks of 512: the lanes run each in parts. Blocks of 768 with the bad
    // sample in the second: the glide comes to rest at host sample 1024,
    // inside that block.
    for (const Case c : { Case { 512, 0 }, Case { 768, 1 } })
    {
        for (auto path : { BandChain::VectorPath::eightLanes, BandChain::VectorPath::fourLanes, BandChain::VectorPath::twoLanes })
        {
            if (! BandChain::supports (path))
                continue;
            Engine fast, reference;
            reference.perFrame = true;
            fast.chain.useVectorPath (path);
            fast.chain.jumpToTargets (baseTargets(), rate);
            reference.chain.jumpToTargets (baseTargets(), rate);
            auto moved = baseTargets();
            for (auto& b : moved)
                b.parameters.gain = 0.9, b.parameters.freq += 0.05;
            fast.chain.setTargets (moved, rate);
            reference.chain.setTargets (moved, rate);
            std::mt19937 random (3);
            std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
            for (int block = 0; block < 3; ++block)
            {
                const int n = c.blockSize;
                std::vector<float> left (n), right (n);
                for (int i = 0; i < n; ++i)
                    left[(size_t) i] = noise (random), right[(size_t) i] = noise (random);
                if (block == c.badBlock)
                {
                    left[10] = std::numeric_limits<float>::quiet_NaN();
                    right[20] = std::numeric_limits<float>::infinity();
                }
                auto refLeft = left, refRight = right;
                fast.run (left.data(), right.data(), n);
                reference.run (refLeft.data(), refRight.data(), n);
                auto agreeFrom = [] (const std::vector<float>& a, const std::vector<float>& b)
                {
                    size_t first = 0;
                    while (first < a.size() && ((std::isnan (a[first]) && std::isnan (b[first])) || std::memcmp (&a[first], &b[first], sizeof (float)) == 0))
                        ++first;
                    return first;
                };
                EXPECT_EQ (agreeFrom (left, refLeft), left.size()) << BandChain::nameOf (path) << ", blocks of " << n << ", block " << block << ", left";
                EXPECT_EQ (agreeFrom (right, refRight), right.size()) << BandChain::nameOf (path) << ", blocks of " << n << ", block " << block << ", right";
            }
        }
    }
}
