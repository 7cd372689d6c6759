#pragma once

#include "dsp/SmallFft.h"

#include <complex>
#include <vector>

// Where the sound is: the energy of a stereo signal by frequency and by
// direction in the stereo field, on the editor map's axes.
//
// Short-time spectra of both channels (a Blackman-Harris window of
// frameSizeFor (rate) samples, 4096 at 44.1 and 48 kHz and longer in
// proportion at higher rates, a new frame every quarter of that: 75 %
// overlap). Each frequency bin's energy (left plus right) goes to the
// direction its two magnitudes give, phi = atan (|R| / |L|): a source panned
// as the map pans (left = cos phi x, right = sin phi x) lands at phi itself.
// A bin whose two phases are more than a quarter turn apart has no direction
// on that axis (no pan gives it); its energy goes to a row of its own, the
// anti-phase row.
//
// Cells: frequency in twelve cells per octave, evenly on a logarithmic axis
// from the map's lowest to its highest frequency (16 Hz to 22 kHz); a bin's
// energy is shared among the cells its width covers, so low frequencies,
// where bins are wider than cells, show as wide as the analysis sees them.
// Direction in 91 rows of one degree, centred on -45 (left) to +45 (right) as
// the map labels them, then the anti-phase row.
//
// Levels are powers relative to that of a full-scale sine (peak 1) however
// it is panned: a full-scale sine whose energy all lands in one cell reads
// 0 dB there.
//
// Accumulation, chosen at construction: live, an average over about 300 ms
// (one pole on the power per frame) with a peak hold (the highest average,
// held for a second, then falling 10 dB a second); or over the whole signal,
// the plain mean of all frames.
//
// Plain C++. Not for the audio thread: the constructor allocates; adding
// samples and analysing do not.
class DirectionAnalyser
{
public:
    enum class Accumulation
    {
        live,
        wholeSignal
    };

    static constexpr int numDirections = 91;
    static constexpr int antiPhaseRow = numDirections;
    static constexpr int numRows = numDirections + 1;
    static constexpr int cellsPerOctave = 12;
    static constexpr double averageSeconds = 0.3;
    static constexpr double peakHoldSeconds = 1.0;
    static constexpr double peakFallDbPerSecond = 10.0;

    DirectionAnalyser (double sampleRate, Accumulation accumulation);

    static int frameSizeFor (double sampleRate);
    int getFrameSize() const noexcept { return frameSize; }
    int getHopSize() const noexcept { return frameSize / 4; }
    double getSampleRate() const noexcept { return rate; }

    // The frequency axis: cell f spans [cellEdgeHz (f), cellEdgeHz (f + 1)).
    int numFrequencies() const noexcept { return numFrequencyCells; }
    static double lowestHz();
    static double highestHz();
    double cellEdgeHz (int f) const;
    double cellCentreHz (int f) const; // the geometric middle
    // The frequency cell that holds hz (-1 outside the axis).
    int cellOfFrequency (double hz) const;
    // Direction of row (0 to numDirections - 1) in the map's degrees.
    static double directionDegrees (int row) noexcept { return row - 45.0; }

    // Streams samples in: a frame is analysed and accumulated each hop. The
    // first frames start from silence (the window is pre-filled with zeros).
    // Returns the number of frames analysed.
    int addSamples (const float* left, const float* right, int n) noexcept;
    // Runs the remaining partial frames out with silence, so that every sample
    // given has passed through the middle of a window (the end of a file).
    void finish() noexcept;

    // Analyses one frame of exactly getFrameSize() samples per channel and
    // accumulates it.
    void analyseFrame (const float* left, const float* right) noexcept;

    // Back to nothing heard.
    void clear() noexcept;

    // The accumulated power of a cell (relative to a full-scale sine): the
    // live average, or the whole signal's mean.
    float averagePower (int f, int row) const noexcept { return average[(size_t) (f * numRows + row)]; }
    // Live only: the peak hold.
    float peakPower (int f, int row) const noexcept { return peak[(size_t) (f * numRows + row)]; }
    // The last frame's power alone.
    float framePower (int f, int row) const noexcept { return frame[(size_t) (f * numRows + row)]; }
    int framesAnalysed() const noexcept { return frames; }

    // A power in dB, with silence (and anything below -200 dB) at -200 dB.
    static float decibels (float power) noexcept;

private:
    void accumulateFrame() noexcept;

    double rate;
    Accumulation mode;
    int frameSize;
    int numFrequencyCells;
    SmallFft fft;
    std::vector<double> window;
    double fullScaleSinePower = 1.0;

    // Which cells each bin's energy goes to, and in what share.
    struct Share
    {
        int cell;
        float weight;
    };
    std::vector<Share> shares;
    std::vector<int> firstShare; // per bin, plus one past the last

    std::vector<std::complex<double>> spectrum;
    std::vector<float> historyLeft, historyRight;
    int samplesSinceFrame = 0;

    std::vector<float> frame, average, peak;
    std::vector<double> sum;
    std::vector<int> holdFrames;
    int frames = 0;
    float averageStep = 1.0f, peakFall = 1.0f;
    int peakHoldFrames = 0;
};
