#include "dsp/DirectionAnalyser.h"

#include "dsp/BandSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double degreesPerRadian = 180.0 / M_PI;
}

int DirectionAnalyser::frameSizeFor (double sampleRate)
{
    // 4096 up to 48 kHz; twice as long for each doubling of the rate beyond,
    // so that a frame lasts about as long (and bins are as narrow) at any rate.
    int size = 4096;
    while (size < (1 << 20) && sampleRate > 50000.0 * size / 4096)
        size *= 2;
    return size;
}

double DirectionAnalyser::lowestHz()
{
    return BandSettings::designFrequency (0.0);
}

double DirectionAnalyser::highestHz()
{
    return BandSettings::designFrequency (1.0);
}

DirectionAnalyser::DirectionAnalyser (double sampleRate, Accumulation accumulation)
    : rate (sampleRate > 0.0 ? sampleRate : 48000.0),
      mode (accumulation),
      frameSize (frameSizeFor (rate)),
      numFrequencyCells ((int) std::lround (std::log2 (highestHz() / lowestHz()) * cellsPerOctave)),
      fft (frameSize)
{
    // Blackman-Harris (four terms): sidelobes below -92 dB, so a loud tone
    // does not smear across the picture.
    window.resize ((size_t) frameSize);
    double sumOfSquares = 0.0;
    for (int n = 0; n < frameSize; ++n)
    {
        const double x = 2.0 * M_PI * n / frameSize;
        const double w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
        window[(size_t) n] = w;
        sumOfSquares += w * w;
    }
    // A sine of peak 1 puts N * sum (w^2) / 4 into the positive bins (Parseval).
    fullScaleSinePower = frameSize * sumOfSquares / 4.0;

    // Bin k covers (k - 1/2, k + 1/2) bin widths; its share of each cell is
    // the part of that width inside the cell.
    const double binHz = rate / frameSize;
    firstShare.assign ((size_t) (frameSize / 2 + 1), 0);
    for (int k = 1; k < frameSize / 2; ++k)
    {
        firstShare[(size_t) k] = (int) shares.size();
        const double low = (k - 0.5) * binHz, high = (k + 0.5) * binHz;
        int f = std::max (0, cellOfFrequency (std::max (low, lowestHz())));
        if (high <= lowestHz() || low >= highestHz())
            continue;
        for (; f < numFrequencyCells && cellEdgeHz (f) < high; ++f)
        {
            const double overlap = std::min (high, cellEdgeHz (f + 1)) - std::max (low, cellEdgeHz (f));
            if (overlap > 0.0)
                shares.push_back ({ f, (float) (overlap / binHz) });
        }
    }
    firstShare[(size_t) (frameSize / 2)] = (int) shares.size();
    firstShare[0] = 0;

    spectrum.resize ((size_t) frameSize);
    historyLeft.assign ((size_t) frameSize, 0.0f);
    historyRight.assign ((size_t) frameSize, 0.0f);

    const size_t cells = (size_t) (numFrequencyCells * numRows);
    frame.assign (cells, 0.0f);
    average.assign (cells, 0.0f);
    peak.assign (cells, 0.0f);
    sum.assign (mode == Accumulation::wholeSignal ? cells : 0, 0.0);
    holdFrames.assign (cells, 0);

    const double hopSeconds = getHopSize() / rate;
    averageStep = (float) (1.0 - std::exp (-hopSeconds / averageSeconds));
    peakFall = (float) std::pow (10.0, -peakFallDbPerSecond * hopSeconds / 10.0);
    peakHoldFrames = (int) std::lround (peakHoldSeconds / hopSeconds);
}

double DirectionAnalyser::cellEdgeHz (int f) const
{
    return lowestHz() * std::pow (highestHz() / lowestHz(), (double) f / numFrequencyCells);
}

double DirectionAnalyser::cellCentreHz (int f) const
{
    return lowestHz() * std::pow (highestHz() / lowestHz(), (f + 0.5) / numFrequencyCells);
}

int DirectionAnalyser::cellOfFrequency (double hz) const
{
    if (! (hz >= lowestHz() && hz < highestHz()))
        return -1;
    const int f = (int) std::floor (std::log (hz / lowestHz()) / std::log (highestHz() / lowestHz()) * numFrequencyCells);
    return std::clamp (f, 0, numFrequencyCells - 1);
}

float DirectionAnalyser::decibels (float power) noexcept
{
    return power > 1.0e-20f ? 10.0f * std::log10 (power) : -200.0f;
}

void DirectionAnalyser::clear() noexcept
{
    std::fill (historyLeft.begin(), historyLeft.end(), 0.0f);
    std::fill (historyRight.begin(), historyRight.end(), 0.0f);
    std::fill (frame.begin(), frame.end(), 0.0f);
    std::fill (average.begin(), average.end(), 0.0f);
    std::fill (peak.begin(), peak.end(), 0.0f);
    std::fill (sum.begin(), sum.end(), 0.0);
    std::fill (holdFrames.begin(), holdFrames.end(), 0);
    samplesSinceFrame = 0;
    frames = 0;
}

int DirectionAnalyser::addSamples (const float* left, const float* right, int n) noexcept
{
    // The history holds the last frameSize samples, newest at the end; it
    // moves along by a hop at a time.
    const int hop = getHopSize();
    int analysed = 0;
    while (n > 0)
    {
        const int take = std::min (n, hop - samplesSinceFrame);
        const size_t keep = (size_t) (frameSize - take);
        std::copy (historyLeft.begin() + take, historyLeft.end(), historyLeft.begin());
        std::copy (historyRight.begin() + take, historyRight.end(), historyRight.begin());
        std::copy (left, left + take, historyLeft.begin() + (long) keep);
        std::copy (right, right + take, historyRight.begin() + (long) keep);
        left += take;
        right += take;
        n -= take;
        samplesSinceFrame += take;
        if (samplesSinceFrame == hop)
        {
            samplesSinceFrame = 0;
            analyseFrame (historyLeft.data(), historyRight.data());
            ++analysed;
        }
    }
    return analysed;
}

void DirectionAnalyser::finish() noexcept
{
    const float silence[256] = {};
    for (int remaining = frameSize / 2 + (getHopSize() - samplesSinceFrame) % getHopSize(); remaining > 0;)
    {
        const int n = std::min (remaining, 256);
        addSamples (silence, silence, n);
        remaining -= n;
    }
}

void DirectionAnalyser::analyseFrame (const float* left, const float* right) noexcept
{
    // Both channels in one complex transform: z = l + i r.
    for (int n = 0; n < frameSize; ++n)
        spectrum[(size_t) n] = { window[(size_t) n] * left[n], window[(size_t) n] * right[n] };
    fft.perform (spectrum.data());

    std::fill (frame.begin(), frame.end(), 0.0f);
    const double scale = 1.0 / fullScaleSinePower;
    for (int k = 1; k < frameSize / 2; ++k)
    {
        const auto z = spectrum[(size_t) k];
        const auto mirrored = std::conj (spectrum[(size_t) (frameSize - k)]);
        const auto l = 0.5 * (z + mirrored);
        const auto r = std::complex<double> (0.0, -0.5) * (z - mirrored);
        const double powerLeft = std::norm (l), powerRight = std::norm (r);
        // Limited to 20 dB above a full-scale sine, far above the picture's
        // scale: a burst of huge but finite samples (a broken plug-in ahead
        // of this one) would otherwise overflow the single-precision cells
        // (an infinite cell minus itself is not a number, which never decays
        // from the live picture), or leave a level that takes half a minute
        // to decay out of sight.
        const double power = std::min ((powerLeft + powerRight) * scale, 100.0);
        if (! (power > 0.0))
            continue;

        // More than a quarter turn apart: the real part of L conj(R) is
        // negative. A channel more than 120 dB below the other has no phase
        // worth the name (rounding alone gives it one): that is a source
        // panned hard to one side.
        int row = antiPhaseRow;
        if ((l * std::conj (r)).real() >= -1.0e-6 * (powerLeft + powerRight))
        {
            const double phi = std::atan2 (std::sqrt (powerRight), std::sqrt (powerLeft));
            row = std::clamp ((int) std::lround (phi * degreesPerRadian), 0, numDirections - 1);
        }
        for (int s = firstShare[(size_t) k]; s < firstShare[(size_t) k + 1]; ++s)
            frame[(size_t) (shares[(size_t) s].cell * numRows + row)] += (float) (power * shares[(size_t) s].weight);
    }
    accumulateFrame();
}

void DirectionAnalyser::accumulateFrame() noexcept
{
    ++frames;
    const size_t cells = frame.size();
    if (mode == Accumulation::wholeSignal)
    {
        for (size_t c = 0; c < cells; ++c)
        {
            sum[c] += frame[c];
            average[c] = (float) (sum[c] / frames);
        }
        return;
    }

    for (size_t c = 0; c < cells; ++c)
    {
        average[c] += averageStep * (frame[c] - average[c]);
        // Below -200 dB is silence: no denormal numbers in the slow tail.
        if (average[c] < 1.0e-20f)
            average[c] = 0.0f;
        if (average[c] >= peak[c])
        {
            peak[c] = average[c];
            holdFrames[c] = peakHoldFrames;
        }
        else if (holdFrames[c] > 0)
            --holdFrames[c];
        else
            peak[c] = peak[c] * peakFall > average[c] + 1.0e-20f ? peak[c] * peakFall : average[c];
    }
}
