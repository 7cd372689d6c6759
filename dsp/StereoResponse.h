#pragma once

#include "dsp/BandChain.h"
#include "dsp/BandSettings.h"

#include <complex>

// What the whole plug-in does to a steady sine, by frequency and direction:
// the level in dB at which a sine at host frequency f, panned to direction phi
// (left = cos phi * x, right = sin phi * x; 0 is left, pi/2 right), leaves the
// plug-in relative to its input. This is what the editor's map draws.
//
// Upsampling, the bands at twice the host rate and downsampling together form
// a linear time-invariant system at the host rate, so a sine comes out as a
// sine at the same frequency, scaled and turned by a 2x2 complex matrix. The
// matrix is computed from the bands exactly as the engine designs and gates
// them (a BandChain of its own, set through the engine's own updateBand) and
// from the samplers' exact transfer functions, including the part of the
// signal that the oversampled bands see at the image frequency and that the
// downsampler folds back onto f.
//
// Plain C++, no framework. Not for the audio thread: set designs five bands,
// and the map is meant for the message thread.
class StereoResponse
{
public:
    static constexpr int numBands = 5;
    static_assert (numBands == BandChain::numBands, "one map band per engine band");

    struct Settings
    {
        BandParameters bands[numBands];   // the six stored shaping values per band
        double bypassValue[numBands] {};  // stored bypass values (engine rule: BandSettings::bypassFlag)
        double soloValue[numBands] {};    // stored solo values (BandSettings::soloFlag)
        double hostRate = 48000.0;
        // The values each band's filter last took a design from, where known
        // (the engine keeps that design while the current values give none).
        bool hasLastDesigns = false;
        BandParameters lastDesigns[numBands];
    };

    // Levels that come out lower than this (a response of exactly zero
    // included), or that cannot be computed, are reported as this value, so
    // that the map never holds -inf or NaN.
    static constexpr double floorDb = -200.0;

    // The plug-in's response at one host frequency: output channel `row` (0
    // left, 1 right) from input channel `column`.
    struct Matrix
    {
        std::complex<double> m[2][2];
    };

    // Starts with the bands the processor holds before any value reaches it:
    // each band's filter at the design the default values give (a peak of
    // 0 dB, which passes everything), at a host rate of 48 kHz.
    StereoResponse();

    // Designs the bands as the engine would for these stored values. As in
    // the engine, a band whose type value selects no design keeps the filter
    // it had (here: from the previous call), and any value that is not a
    // number keeps the quantity it would have set.
    void set (const Settings& settings);

    // Level in dB for one (host frequency in Hz, direction phi in radians 0..pi/2).
    double levelDb (double frequency, double phi) const;

    // Fills levels[f * numPhis + p] (dB, float) for the given frequencies (Hz)
    // and directions (radians). Does not allocate.
    void fillMap (const double* frequencies, int numFrequencies, const double* phis, int numPhis, float* levelsDb) const;

    // The whole plug-in's 2x2 response at a host frequency in Hz.
    Matrix response (double frequency) const;

    // The bands as designed and gated by the last call to set.
    const BandChain& getBandChain() const { return chain; }
    double getHostRate() const { return hostRate; }
    // The rate the bands are designed at: twice the host rate, held in 32-bit
    // as the processor holds it.
    double getOversampledRate() const { return oversampledRate; }

    // The level in dB of the response to a unit input in direction
    // (cosPhi, sinPhi), limited below to floorDb.
    static double directionLevelDb (const Matrix& response, double cosPhi, double sinPhi);

private:
    // The bands' 2x2 response at the oversampled-rate point zInverse = Z^-1
    // on the unit circle.
    Matrix bandsResponse (std::complex<double> zInverse) const;

    BandChain chain;
    // BandChain::isApplied for each band, taken once per set.
    bool applied[numBands] = { true, true, true, true, true };
    double hostRate = 48000.0;
    double oversampledRate = 96000.0;
    // The samplers' all-pass coefficients as they run (32-bit, widened).
    double samplerA = 0.0, samplerB = 0.0;
};
