#pragma once

#include "dsp/BandSettings.h"

// One band's five continuous values (gain, frequency, width, angle and level,
// as stored, normalised) on their way from the values in effect to new ones:
// from the old to the new normalised values along a raised cosine (slow at
// both ends, so that the movement itself has no corner to click), sampled in
// a fixed number of steps, one per update point of the chain. The type value is not glided: it
// is the target's from the start (the chain crossfades a change of design).
class BandGlide
{
public:
    // The values become `target` at once; no glide is in flight afterwards.
    void jumpTo (const BandParameters& target);

    // Starts a glide from the values of the latest step to `target`, over
    // `steps` steps (at least one).
    void retarget (const BandParameters& target, int steps);

    // How far along the way step `step` of `steps` is: 0.5 - 0.5 cos (pi
    // step / steps), exactly 1 at the last step. The chain's crossfades
    // follow the same curve.
    static double shape (int step, int steps);

    bool isGliding() const { return stepsTaken < stepsTotal; }

    // Takes the next step and returns the values it reaches; the last step
    // reaches the target's values exactly. `shapes`, when given, holds
    // shape (step, shapeSteps) for every step: the same values, worked out
    // once for every band (used when shapeSteps is this glide's steps).
    // (Inline: its caller copies the values at once, which the processor can
    // take from the stores only when it sees them made one by one.)
    const BandParameters& advance (const double* shapes = nullptr, int shapeSteps = 0)
    {
        if (! isGliding())
            return now;

        ++stepsTaken;
        if (stepsTaken == stepsTotal)
        {
            now = to;
            return now;
        }

        const double x = shapes != nullptr && shapeSteps == stepsTotal ? shapes[stepsTaken] : shape (stepsTaken, stepsTotal);
        auto between = [x] (double a, double b) { return a + (b - a) * x; };
        now.gain = between (from.gain, to.gain);
        now.freq = between (from.freq, to.freq);
        now.width = between (from.width, to.width);
        now.angle = between (from.angle, to.angle);
        now.level = between (from.level, to.level);
        now.type = to.type;
        return now;
    }

    const BandParameters& current() const { return now; }
    const BandParameters& target() const { return to; }

private:
    BandParameters from, to, now;
    int stepsTaken = 0, stepsTotal = 0;
};
