#pragma once

// One band's second-order filter: the Audio EQ Cookbook designs, run in
// direct form I with 64-bit coefficients and memory.
class BandFilter
{
public:
    enum Design
    {
        lowPass = 0,
        highPass,
        bandPassUnityPeak,
        bandPassPeakGainQ,
        notch,
        allPass,
        peaking,
        lowShelf,
        highShelf,
        numDesigns
    };

    // Replaces the five coefficients and keeps the memory. An index without a
    // design, or arguments that would give non-finite coefficients or poles
    // on or outside the unit circle, keep the previous coefficients; returns
    // whether the coefficients were replaced.
    bool design (int designIndex, double frequency, double rate, double q, double gainDb);

    // What design computes first: the angular frequency, and the amplitude
    // factor of a gain (the last only for the peaking and shelving designs).
    static double angularFrequency (double frequency, double rate);
    static bool usesGain (int designIndex) { return designIndex > allPass && designIndex < numDesigns; }
    static double amplitudeExponent (double gainDb) { return gainDb / 40.0; }
    // design from those, already worked out: `sine` and `cosine` of the
    // angular frequency, `amplitude` 10^amplitudeExponent (read only when
    // the design uses a gain). The same bits as design.
    bool designFrom (int designIndex, double sine, double cosine, double q, double amplitude);

    double processSample (double x)
    {
        const double y = (((b0 * x + b1 * x1) + b2 * x2) - a1 * y1) - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // Any memory value that is not a finite number is set to zero, so that one
    // bad input sample cannot keep the filter producing NaN forever.
    void clearNonFiniteMemory();

    double b0 = 0, b1 = 0, b2 = 0;
    double a1 = 0, a2 = 0;
    double y1 = 0, y2 = 0;
    double x1 = 0, x2 = 0;
};
