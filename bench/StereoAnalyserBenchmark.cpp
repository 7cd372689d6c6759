// What the stereo analyser costs on the message thread per analysis frame:
// one hop of samples taken from the ring, one frame transformed and
// accumulated, the picture remade, and the map's plot repainted (the region
// the analyser repaints: the plot and the anti-phase strip) in software.
// Reported in microseconds per frame; no per-sample figure.

#include "dsp/DirectionAnalyser.h"
#include "editor/StereoMapPanel.h"
#include "plugin/TrelvaneAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
void StereoAnalyserFrame (benchmark::State& state)
{
    TrelvaneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    StereoMapPanel panel (processor);
    panel.setBounds (0, 0, 650, StereoMapPanel::panelHeight);
    panel.setVisible (true);
    panel.setAnalyserSource (TrelvaneAudioProcessor::AnalyserTap::input);
    panel.refreshIfStale();

    const int hop = DirectionAnalyser (48000.0, DirectionAnalyser::Accumulation::live).getHopSize();
    std::vector<float> left ((size_t) hop), right ((size_t) hop);
    juce::Image canvas (juce::Image::RGB, panel.getWidth(), panel.getHeight(), true);
    const auto repainted = panel.getPlotArea().withTop (0);
    long position = 0;

    for (auto _ : state)
    {
        // A moving signal: a tone gliding across the field and some noise.
        for (int i = 0; i < hop; ++i, ++position)
        {
            const double t = position / 48000.0;
            const double phi = 0.785 + 0.7 * std::sin (t * 0.7);
            const double x = 0.3 * std::sin (2.0 * M_PI * 1000.0 * t) + 0.01 * std::sin (position * 1.618 * position);
            left[(size_t) i] = (float) (std::cos (phi) * x);
            right[(size_t) i] = (float) (std::sin (phi) * x);
        }
        processor.getAnalyserRing().write (left.data(), right.data(), (size_t) hop);
        panel.refreshAnalyser();

        juce::Graphics g (canvas);
        g.reduceClipRegion (repainted);
        panel.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (StereoAnalyserFrame)->Unit (benchmark::kMicrosecond);
