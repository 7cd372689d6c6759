// The engine's cost per host sample, side by side with two references:
//
//  Ours      the real processor's processBlock, 48 kHz stereo, five bands
//            applied with settings that differ per band; one row set per
//            vector path the processor supports (Ours[avx512], Ours[avx2],
//            Ours[sse2]).
//  Baseline  the same chain written the plain framework way: the framework's
//            two-times polyphase IIR oversampler around a per-frame loop in
//            which each band rotates the pair, runs the framework's
//            double-precision IIR filter (same coefficients) on the
//            along-axis component, scales and rotates back.
//  Limit     the five bands' filter recurrences alone: the same per-sample
//            filter step, five independent filters side by side over the
//            block's 2n along-axis inputs, computed beforehand.
//  Peer      two other equalisers, hosted through lilv where installed: a
//            parametric one with five bell bands and a four-section one
//            (Lv2Peer.cpp), at the same rate and block size.
//  Gliding   ours with all five bands gliding all the time (every value
//            of every band changed before every block; and only the gains).
//  Analyser  ours with the stereo analyser's tap copying each block into
//            its ring, against the same with the tap off.
//  Silence   ours on a loud burst followed by silence, against noise of the
//            same length: filters whose memories decay into denormal numbers
//            would make the silence slower.
//
// Every result of these three is reported in nanoseconds per host sample (CPU
// time), and the run ends with one summary line comparing them at block size
// 512. The same binary also times a refresh of the editor's map
// (StereoMapBenchmark.cpp) and one frame of the stereo analyser with its
// repaint (StereoAnalyserBenchmark.cpp).

#include "dsp/BandChain.h"
#include "dsp/BandFilter.h"
#include "dsp/PolyphaseHalfBand.h"
#include "plugin/TrelvaneAudioProcessor.h"
#include "state/ParameterTable.h"
#include "Lv2Peer.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
constexpr double hostRate = 48000.0;
constexpr int numBands = BandChain::numBands;
constexpr int blockSizes[] = { 16, 64, 512, 4096 };

// Per band: type value (1/k for type k), frequency, Q, angle, level, gain.
struct BandValues
{
    double type, freq, width, angle, level, gain;
};

constexpr BandValues benchSettings[numBands] = {
    { 1.0 / 8.0, 0.20, 0.40, 0.10, 0.55, 0.70 }, // low shelf
    { 1.0 / 7.0, 0.40, 0.60, 0.35, 0.45, 0.30 }, // peaking
    { 1.0 / 5.0, 0.55, 0.50, 0.60, 0.50, 0.50 }, // notch
    { 1.0 / 7.0, 0.70, 0.30, 0.80, 0.52, 0.80 }, // peaking
    { 1.0 / 9.0, 0.85, 0.50, 0.95, 0.48, 0.25 }, // high shelf
};

// A long stereo programme (two sines per channel and a little noise) from
// which each block is copied in turn, the same for every contender.
class Programme
{
public:
    static constexpr int length = 1 << 16;

    Programme() : left (length), right (length)
    {
        juce::uint32 noise = 12345;
        for (int j = 0; j < length; ++j)
        {
            noise = noise * 1664525u + 1013904223u;
            const double n = ((double) (noise >> 8) / 16777216.0 - 0.5) * 0.05;
            const double t = j / hostRate;
            left[(size_t) j] = (float) (0.4 * std::sin (2 * M_PI * 220.0 * t) + 0.2 * std::sin (2 * M_PI * 3100.0 * t) + n);
            right[(size_t) j] = (float) (0.3 * std::sin (2 * M_PI * 330.0 * t + 0.5) + 0.25 * std::sin (2 * M_PI * 7700.0 * t) - n);
        }
    }

    void copyNextBlock (juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();
        if (position + n > length)
            position = 0;
        buffer.copyFrom (0, 0, left.data() + position, n);
        buffer.copyFrom (1, 0, right.data() + position, n);
        position += n;
    }

    std::vector<float> left, right;
    int position = 0;
};

Programme& programme()
{
    static Programme p;
    return p;
}

std::unique_ptr<TrelvaneAudioProcessor> makeProcessor (int blockSize)
{
    auto processor = std::make_unique<TrelvaneAudioProcessor>();
    using namespace ParameterTable;
    for (int k = 0; k < numBands; ++k)
    {
        const auto& v = benchSettings[k];
        processor->setParameter (indexOf (k, type), (float) v.type);
        processor->setParameter (indexOf (k, freq), (float) v.freq);
        processor->setParameter (indexOf (k, width), (float) v.width);
        processor->setParameter (indexOf (k, angle), (float) v.angle);
        processor->setParameter (indexOf (k, level), (float) v.level);
        processor->setParameter (indexOf (k, gain), (float) v.gain);
    }
    processor->setPlayConfigDetails (2, 2, hostRate, blockSize);
    processor->prepareToPlay (hostRate, blockSize);
    return processor;
}

void setSampleCounter (benchmark::State& state, int blockSize)
{
    state.counters["samples"] = blockSize;
}

//==============================================================================
void Ours (benchmark::State& state, BandChain::VectorPath path)
{
    const int n = (int) state.range (0);
    auto processor = makeProcessor (n);
    if (! processor->useVectorPath (path))
    {
        state.SkipWithError ("this processor lacks the path");
        return;
    }
    juce::AudioBuffer<float> buffer (2, n);
    juce::MidiBuffer midi;
    auto& source = programme();

    for (auto _ : state)
    {
        source.copyNextBlock (buffer);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[n - 1]);
    }
    setSampleCounter (state, n);
}

// Ours with the stereo analyser's tap on (the block's input copied into the
// ring for the editor) and off, at the fastest path. The ring is emptied
// after each block the way its reader would, so that every block is copied
// whole (a full ring would drop the copy and flatter the figure).
void OursAnalyserFeed (benchmark::State& state, bool feeding)
{
    const int n = (int) state.range (0);
    auto processor = makeProcessor (n);
    processor->setAnalyserTap (feeding ? TrelvaneAudioProcessor::AnalyserTap::input : TrelvaneAudioProcessor::AnalyserTap::off);
    juce::AudioBuffer<float> buffer (2, n);
    juce::MidiBuffer midi;
    auto& source = programme();

    for (auto _ : state)
    {
        source.copyNextBlock (buffer);
        processor->processBlock (buffer, midi);
        processor->getAnalyserRing().discardAll();
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[n - 1]);
    }
    setSampleCounter (state, n);
}

// Ours with all five bands gliding all the time: before every block each
// band's gain, frequency, width, angle and level move to a new value (two
// sets in turn), so that with blocks shorter than the 20 ms glide a glide is
// always in flight on every band. With `gainOnly` only the gains move (a
// knob or an automation lane on one value of each band). With `unchanged`
// the same values are written but never change (a host that sends its
// automation every block): nothing glides, and the host's writes cost what
// they cost in the gliding rows, so the two show what gliding itself adds.
void OursGliding (benchmark::State& state, BandChain::VectorPath path, bool gainOnly, bool unchanged = false)
{
    const int n = (int) state.range (0);
    auto processor = makeProcessor (n);
    if (! processor->useVectorPath (path))
    {
        state.SkipWithError ("this processor lacks the path");
        return;
    }
    juce::AudioBuffer<float> buffer (2, n);
    juce::MidiBuffer midi;
    auto& source = programme();

    bool flip = false;
    for (auto _ : state)
    {
        flip = ! flip;
        const double shift = unchanged ? 0.0 : flip ? 0.05 : -0.05;
        using namespace ParameterTable;
        for (int k = 0; k < numBands; ++k)
        {
            const auto& v = benchSettings[k];
            processor->setParameter (indexOf (k, gain), (float) (v.gain - shift));
            if (gainOnly)
                continue;
            processor->setParameter (indexOf (k, freq), (float) (v.freq + shift));
            processor->setParameter (indexOf (k, width), (float) (v.width + shift));
            processor->setParameter (indexOf (k, angle), (float) (v.angle + 0.5 * shift));
            processor->setParameter (indexOf (k, level), (float) (v.level - 0.5 * shift));
        }
        source.copyNextBlock (buffer);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[n - 1]);
    }
    setSampleCounter (state, n);
}

//==============================================================================
// The plain chain, with the processor's band settings copied over.
class PlainChain
{
public:
    explicit PlainChain (int blockSize)
        : oversampling (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false)
    {
        auto settings = makeProcessor (blockSize);
        const BandChain& chain = settings->getBandChain();
        for (int k = 0; k < numBands; ++k)
        {
            const auto& f = chain.bandFilters[k];
            filters[k].coefficients = new juce::dsp::IIR::Coefficients<double> (f.b0, f.b1, f.b2, 1.0, f.a1, f.a2);
            filters[k].reset();
            bandCos[k] = chain.bandCos[k];
            bandSin[k] = chain.bandSin[k];
            bandLevel[k] = chain.bandLevel[k];
        }
        oversampling.initProcessing ((size_t) blockSize);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::ScopedNoDenormals noDenormals;
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = oversampling.processSamplesUp (block);
        float* left = up.getChannelPointer (0);
        float* right = up.getChannelPointer (1);

        for (size_t i = 0; i < up.getNumSamples(); ++i)
        {
            double L = left[i];
            double R = right[i];
            for (int k = 0; k < numBands; ++k)
            {
                const double c = bandCos[k], s = bandSin[k], g = bandLevel[k];
                const double u = c * L + s * R;
                const double y = filters[k].processSample (u);
                const double v = c * R - s * L;
                L = (c * y) * g - s * v;
                R = c * v + (s * y) * g;
            }
            left[i] = (float) L;
            right[i] = (float) R;
        }

        oversampling.processSamplesDown (block);
    }

private:
    juce::dsp::Oversampling<float> oversampling;
    juce::dsp::IIR::Filter<double> filters[numBands];
    double bandCos[numBands], bandSin[numBands], bandLevel[numBands];
};

void Baseline (benchmark::State& state)
{
    const int n = (int) state.range (0);
    PlainChain chain (n);
    juce::AudioBuffer<float> buffer (2, n);
    auto& source = programme();

    for (auto _ : state)
    {
        source.copyNextBlock (buffer);
        chain.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[n - 1]);
    }
    setSampleCounter (state, n);
}

//==============================================================================
// The recurrences alone. The engine runs its bands in the lanes of one
// vector of eight doubles, compiled for the widest instruction set present;
// the filters here get the same lanes and the same choice of instruction set,
// so that the figure bounds what any arrangement of the bands could reach.
typedef double Lanes __attribute__ ((vector_size (8 * sizeof (double))));

struct RecurrenceLanes
{
    Lanes b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
 #pragma GCC diagnostic ignored "-Wpsabi"
 #define BENCH_TARGETS __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define BENCH_TARGETS
#endif

BENCH_TARGETS __attribute__ ((noinline)) void runRecurrences (RecurrenceLanes& r, const Lanes* in, int frames)
{
    Lanes x1 = r.x1, x2 = r.x2, y1 = r.y1, y2 = r.y2;
    for (int i = 0; i < frames; ++i)
    {
        // BandFilter::processSample, term for term, in every lane.
        const Lanes x = in[i];
        const Lanes y = (((r.b0 * x + r.b1 * x1) + r.b2 * x2) - r.a1 * y1) - r.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
    r.x1 = x1, r.x2 = x2, r.y1 = y1, r.y2 = y2;
}

// The recurrences alone. The inputs are the along-axis components that the
// five bands see for one block of the programme; the five filters are
// independent of one another, so their steps can overlap in the processor.
void Limit (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const int frames = 2 * n;

    auto settings = makeProcessor (n);
    BandChain chain = settings->getBandChain();

    std::vector<double> inputs[numBands];
    {
        std::vector<float> hostLeft (programme().left.begin(), programme().left.begin() + n);
        std::vector<float> hostRight (programme().right.begin(), programme().right.begin() + n);
        std::vector<float> left ((size_t) frames), right ((size_t) frames);
        PolyphaseHalfBand upLeft, upRight;
        upLeft.blockSize = upRight.blockSize = n;
        upLeft.upsample (hostLeft.data(), left.data());
        upRight.upsample (hostRight.data(), right.data());

        BandChain reference = chain;
        for (int k = 0; k < numBands; ++k)
            inputs[k].resize ((size_t) frames);
        for (int i = 0; i < frames; ++i)
        {
            double L = left[(size_t) i], R = right[(size_t) i];
            for (int k = 0; k < numBands; ++k)
            {
                const double c = reference.bandCos[k], s = reference.bandSin[k], g = reference.bandLevel[k];
                const double u = c * L + s * R;
                inputs[k][(size_t) i] = u;
                const double y = reference.bandFilters[k].processSample (u);
                const double v = c * R - s * L;
                L = (c * y) * g - s * v;
                R = c * v + (s * y) * g;
            }
        }
    }

    RecurrenceLanes lanes {};
    for (int k = 0; k < numBands; ++k)
    {
        const auto& f = chain.bandFilters[k];
        lanes.b0[k] = f.b0, lanes.b1[k] = f.b1, lanes.b2[k] = f.b2, lanes.a1[k] = f.a1, lanes.a2[k] = f.a2;
        lanes.x1[k] = f.x1, lanes.x2[k] = f.x2, lanes.y1[k] = f.y1, lanes.y2[k] = f.y2;
    }
    // One lane vector per frame, on a vector-aligned address.
    std::vector<double> inputStorage ((size_t) frames * 8 + 8);
    auto* laneInputs = reinterpret_cast<Lanes*> ((reinterpret_cast<std::uintptr_t> (inputStorage.data()) + 63) & ~(std::uintptr_t) 63);
    for (int i = 0; i < frames; ++i)
        for (int k = 0; k < 8; ++k)
            laneInputs[i][k] = k < numBands ? inputs[k][(size_t) i] : 0.0;

    for (auto _ : state)
    {
        runRecurrences (lanes, laneInputs, frames);
        benchmark::DoNotOptimize (lanes);
    }
    setSampleCounter (state, n);
}

//==============================================================================
// Ours on the path the processor picks, over runs of 32 blocks of 512: a loud
// noise burst then 31 blocks of silence, or 32 blocks of noise.
constexpr int runBlocks = 32;

void OursAfterBurst (benchmark::State& state, bool silenceAfterBurst)
{
    const int n = 512;
    auto processor = makeProcessor (n);
    juce::AudioBuffer<float> buffer (2, n);
    juce::MidiBuffer midi;
    std::vector<float> noise ((size_t) n * runBlocks * 2);
    juce::uint32 seed = 777;
    for (auto& x : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        x = ((float) (seed >> 8) / 16777216.0f - 0.5f) * 1.8f;
    }

    for (auto _ : state)
    {
        for (int b = 0; b < runBlocks; ++b)
        {
            const bool loud = b == 0 || ! silenceAfterBurst;
            for (int ch = 0; ch < 2; ++ch)
            {
                if (loud)
                    buffer.copyFrom (ch, 0, noise.data() + ((size_t) ch * runBlocks + (size_t) b) * (size_t) n, n);
                else
                    buffer.clear (ch, 0, n);
            }
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[n - 1]);
        }
    }
    state.counters["samples"] = n * runBlocks;
}

//==============================================================================
// Settings for the two peers: comparable work to our five bands.
const std::map<std::string, float>& parametricPeerControls()
{
    static const std::map<std::string, float> controls = []
    {
        std::map<std::string, float> c { { "mode", 0.0f } }; // IIR
        const float freq[] = { 120.0f, 450.0f, 1500.0f, 4200.0f, 11000.0f };
        const float gain[] = { 2.0f, 0.5f, 1.6f, 0.7f, 1.3f }; // linear factors
        const float q[] = { 0.7f, 1.2f, 2.0f, 1.0f, 0.8f };
        for (int k = 0; k < numBands; ++k)
        {
            const std::string i = std::to_string (k);
            c["ft_" + i] = 1.0f; // bell
            c["fm_" + i] = 6.0f; // APO (direct form)
            c["f_" + i] = freq[k];
            c["g_" + i] = gain[k];
            c["q_" + i] = q[k];
        }
        return c;
    }();
    return controls;
}

const std::map<std::string, float>& sectionPeerControls()
{
    static const std::map<std::string, float> controls {
        { "enable", 1.0f }, { "HighPass", 0.0f }, { "LowPass", 0.0f }, { "LSsec", 0.0f }, { "HSsec", 0.0f },
        { "sec1", 1.0f }, { "freq1", 160.0f }, { "q1", 0.7f }, { "gain1", 6.0f },
        { "sec2", 1.0f }, { "freq2", 600.0f }, { "q2", 1.2f }, { "gain2", -6.0f },
        { "sec3", 1.0f }, { "freq3", 2500.0f }, { "q3", 2.0f }, { "gain3", 4.0f },
        { "sec4", 1.0f }, { "freq4", 8000.0f }, { "q4", 1.0f }, { "gain4", -3.0f },
    };
    return controls;
}

const char* const parametricPeerUri = "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo";
const char* const sectionPeerUri = "http://gareus.org/oss/lv2/fil4#stereo";

void Peer (benchmark::State& state, const char* uri, const std::map<std::string, float>* controls)
{
    const int n = (int) state.range (0);
    Lv2Peer peer (uri, hostRate, n, *controls);
    if (! peer.isLoaded())
    {
        state.SkipWithError (peer.whyNot().c_str());
        return;
    }
    juce::AudioBuffer<float> buffer (2, n);
    auto& source = programme();

    for (auto _ : state)
    {
        source.copyNextBlock (buffer);
        peer.process (buffer.getReadPointer (0), buffer.getReadPointer (1), n);
        benchmark::DoNotOptimize (peer.lastOutput (0)[n - 1]);
    }
    setSampleCounter (state, n);
}

//==============================================================================
// Adds "ns/sample" to every run and to the median of repeated runs, and keeps
// the figures for the summary line (the median where there is one).
class PerSampleReporter : public benchmark::ConsoleReporter
{
public:
    // Only single runs and medians are shown (the mean, deviation and
    // variation rows of repeated runs are left out).
    void ReportRuns (const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (auto run : runs)
        {
            const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && ! isMedian)
                continue;
            const auto samples = run.counters.find ("samples");
            if (samples != run.counters.end() && ! run.error_occurred)
            {
                const double nsPerIteration = run.GetAdjustedCPUTime() * multiplierToNanoseconds (run.time_unit);
                const double nsPerSample = nsPerIteration / samples->second.value;
                run.counters["ns/sample"] = benchmark::Counter (nsPerSample);
                (isMedian ? medianPerSample : perSample)[run.run_name.str()] = nsPerSample;
            }
            shown.push_back (run);
        }
        if (! shown.empty())
            ConsoleReporter::ReportRuns (shown);
    }

    double get (const std::string& name) const
    {
        for (const auto* figures : { &medianPerSample, &perSample })
        {
            const auto it = figures->find (name);
            if (it != figures->end())
                return it->second;
        }
        return std::nan ("");
    }

private:
    static double multiplierToNanoseconds (benchmark::TimeUnit unit)
    {
        switch (unit)
        {
            case benchmark::kSecond: return 1e9;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kMicrosecond: return 1e3;
            case benchmark::kNanosecond: break;
        }
        return 1.0;
    }

    std::map<std::string, double> perSample, medianPerSample;
};
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    using Path = BandChain::VectorPath;
    const Path paths[] = { Path::eightLanes, Path::fourLanes, Path::twoLanes };
    auto withBlockSizes = [] (benchmark::internal::Benchmark* b)
    {
        for (int n : blockSizes)
            b->Arg (n);
        b->Unit (benchmark::kMicrosecond);
    };
    for (Path path : paths)
    {
        const std::string name = std::string ("Ours[") + BandChain::nameOf (path) + "]";
        if (BandChain::supports (path))
            withBlockSizes (benchmark::RegisterBenchmark (name.c_str(), [path] (benchmark::State& s) { Ours (s, path); }));
        else
            std::printf ("%s skipped: this processor lacks it\n", name.c_str());
    }
    // Blocks shorter than the glide only: a glide in flight all the time.
    for (const bool gainOnly : { false, true })
        for (Path path : paths)
            if (BandChain::supports (path))
                benchmark::RegisterBenchmark ((std::string (gainOnly ? "Ours[gain gliding, " : "Ours[gliding, ") + BandChain::nameOf (path) + "]").c_str(),
                                              [path, gainOnly] (benchmark::State& s) { OursGliding (s, path, gainOnly); })
                    ->Arg (16)
                    ->Arg (64)
                    ->Arg (512)
                    ->Unit (benchmark::kMicrosecond);
    for (Path path : paths)
        if (BandChain::supports (path))
            benchmark::RegisterBenchmark ((std::string ("Ours[unchanged writes, ") + BandChain::nameOf (path) + "]").c_str(),
                                          [path] (benchmark::State& s) { OursGliding (s, path, false, true); })
                ->Arg (16)
                ->Arg (64)
                ->Arg (512)
                ->Unit (benchmark::kMicrosecond);
    for (const bool feeding : { false, true })
        benchmark::RegisterBenchmark (feeding ? "Ours[analyser feeding]" : "Ours[analyser off]",
                                      [feeding] (benchmark::State& s) { OursAnalyserFeed (s, feeding); })
            ->Arg (64)
            ->Arg (512)
            ->Unit (benchmark::kMicrosecond);
    withBlockSizes (benchmark::RegisterBenchmark ("Baseline", Baseline));
    withBlockSizes (benchmark::RegisterBenchmark ("Limit", Limit));
    for (const auto* peer : { "lsp", "fil4" })
    {
        const bool parametric = std::string (peer) == "lsp";
        const char* uri = parametric ? parametricPeerUri : sectionPeerUri;
        const auto* controls = parametric ? &parametricPeerControls() : &sectionPeerControls();
        benchmark::RegisterBenchmark ((std::string ("Peer[") + peer + "]").c_str(),
                                      [uri, controls] (benchmark::State& s) { Peer (s, uri, controls); })
            ->Arg (512)
            ->Unit (benchmark::kMicrosecond);
    }
    for (const bool silence : { true, false })
        benchmark::RegisterBenchmark (silence ? "Ours[burst then silence]" : "Ours[noise]",
                                      [silence] (benchmark::State& s) { OursAfterBurst (s, silence); })
            ->Unit (benchmark::kMicrosecond);

    // By default every benchmark runs five times, the repetitions of all of
    // them shuffled together, and the summary takes each one's median: on a
    // shared machine a slow patch then neither lands on one contender only
    // nor decides a figure. Flags given on the command line come after these
    // and override them.
    std::vector<char*> arguments { argv[0] };
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    for (char* defaultArgument : { repetitions, interleaving, aggregatesOnly })
        arguments.push_back (defaultArgument);
    arguments.insert (arguments.end(), argv + 1, argv + argc);
    int count = (int) arguments.size();

    benchmark::Initialize (&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments (count, arguments.data()))
        return 1;

    // On a thread of its own, as a host's audio thread: parameter writes
    // made there are what a host's automation costs in its audio callback.
    // (Written from the message thread, as an editor's knob writes them,
    // each would also be checked with the framework, under its lock, and
    // send its change message at once: the message thread's work in a host,
    // not the audio callback's.)
    PerSampleReporter reporter;
    std::thread audioThread ([&reporter] { benchmark::RunSpecifiedBenchmarks (&reporter); });
    audioThread.join();
    benchmark::Shutdown();

    // The first line is for the path this processor picks.
    auto pathLine = [&] (Path path, const char* prefix)
    {
        const std::string name = std::string ("Ours[") + BandChain::nameOf (path) + "]";
        const double at512 = reporter.get (name + "/512");
        std::printf ("%sns/sample at 512: %.2f; vs baseline: %.2f; vs limit: %.2f; block 16 vs 512: %.2f\n",
                     prefix,
                     at512,
                     at512 / reporter.get ("Baseline/512"),
                     at512 / reporter.get ("Limit/512"),
                     reporter.get (name + "/16") / at512);
    };
    pathLine (BandChain::fastestPath(), "");
    for (Path path : paths)
        if (BandChain::supports (path))
            pathLine (path, (std::string ("path ") + BandChain::nameOf (path) + ": ").c_str());

    // What all five bands gliding costs: against the steady rows, and
    // against the same host writes that change nothing.
    for (Path path : paths)
    {
        if (! BandChain::supports (path))
            continue;
        const std::string tag = std::string (BandChain::nameOf (path)) + "]/";
        std::string vsSteady, vsWrites;
        for (const char* block : { "16", "64", "512" })
        {
            const double gliding = reporter.get ("Ours[gliding, " + tag + block);
            char part[48];
            std::snprintf (part, sizeof part, "%s%.2f at %s", vsSteady.empty() ? "" : ", ", gliding / reporter.get ("Ours[" + tag + block), block);
            vsSteady += part;
            std::snprintf (part, sizeof part, "%s%.2f at %s", vsWrites.empty() ? "" : ", ", gliding / reporter.get ("Ours[unchanged writes, " + tag + block), block);
            vsWrites += part;
        }
        std::printf ("gliding %s: vs steady %s; vs unchanged writes %s\n", BandChain::nameOf (path), vsSteady.c_str(), vsWrites.c_str());
    }

    const double lsp = reporter.get ("Peer[lsp]/512");
    std::string versusPeer;
    for (Path path : paths)
    {
        if (! BandChain::supports (path))
            continue;
        char part[64];
        std::snprintf (part, sizeof part, "%s%.2f (%s)", versusPeer.empty() ? "" : ", ",
                       reporter.get (std::string ("Ours[") + BandChain::nameOf (path) + "]/512") / lsp, BandChain::nameOf (path));
        versusPeer += part;
    }
    std::printf ("peers at 512: lsp %.2f; fil4 %.2f; ours vs lsp: %s\n", lsp, reporter.get ("Peer[fil4]/512"), versusPeer.c_str());
    std::printf ("analyser feeding vs off: %.3f at 512, %.3f at 64\n",
                 reporter.get ("Ours[analyser feeding]/512") / reporter.get ("Ours[analyser off]/512"),
                 reporter.get ("Ours[analyser feeding]/64") / reporter.get ("Ours[analyser off]/64"));
    std::printf ("silence after burst vs noise: %.2f\n",
                 reporter.get ("Ours[burst then silence]") / reporter.get ("Ours[noise]"));
    return 0;
}
