// What one refresh of the editor's frequency-by-direction map costs on the
// message thread: the five bands designed from their stored values, then the
// level at 256 frequencies by 128 directions. Reported in microseconds per
// refresh; it has no per-sample figure and takes no part in the summary line.

#include "dsp/StereoResponse.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int mapFrequencies = 256;
constexpr int mapDirections = 128;

StereoResponse::Settings mapSettings()
{
    // Per band: type value (1/k for type k), frequency, width, angle, level,
    // gain; one band soloed and one bypassed would hide the others, so all
    // five run.
    const double values[StereoResponse::numBands][6] = {
        { 1.0 / 8.0, 0.20, 0.40, 0.10, 0.55, 0.70 }, // low shelf
        { 1.0 / 7.0, 0.40, 0.60, 0.35, 0.45, 0.30 }, // peaking
        { 1.0 / 5.0, 0.55, 0.50, 0.60, 0.50, 0.50 }, // notch
        { 1.0 / 7.0, 0.70, 0.30, 0.80, 0.52, 0.80 }, // peaking
        { 1.0 / 9.0, 0.85, 0.50, 0.95, 0.48, 0.25 }, // high shelf
    };
    StereoResponse::Settings s;
    for (int k = 0; k < StereoResponse::numBands; ++k)
    {
        s.bands[k].type = values[k][0];
        s.bands[k].freq = values[k][1];
        s.bands[k].width = values[k][2];
        s.bands[k].angle = values[k][3];
        s.bands[k].level = values[k][4];
        s.bands[k].gain = values[k][5];
    }
    s.hostRate = 48000.0;
    return s;
}

void StereoMapRefresh (benchmark::State& state)
{
    std::vector<double> frequencies (mapFrequencies), phis (mapDirections);
    for (int i = 0; i < mapFrequencies; ++i)
        frequencies[(size_t) i] = 20.0 * std::pow (1000.0, i / (mapFrequencies - 1.0));
    for (int p = 0; p < mapDirections; ++p)
        phis[(size_t) p] = p * (M_PI / 2.0) / (mapDirections - 1);
    std::vector<float> levels ((size_t) (mapFrequencies * mapDirections));

    const auto settings = mapSettings();
    StereoResponse map;
    for (auto _ : state)
    {
        map.set (settings);
        map.fillMap (frequencies.data(), mapFrequencies, phis.data(), mapDirections, levels.data());
        benchmark::DoNotOptimize (levels.data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = mapFrequencies * mapDirections;
}
} // namespace

BENCHMARK (StereoMapRefresh)->Unit (benchmark::kMicrosecond);
