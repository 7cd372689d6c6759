#include "dsp/BandGlide.h"
#include "dsp/PortableMath.h"

#include <cmath>

double BandGlide::shape (int step, int steps)
{
    if (step >= steps)
        return 1.0;
    return 0.5 - 0.5 * PortableMath::cos (3.141592653589793 * (double) step / (double) steps);
}

void BandGlide::jumpTo (const BandParameters& target)
{
    from = to = now = target;
    stepsTaken = stepsTotal = 0;
}

void BandGlide::retarget (const BandParameters& target, int steps)
{
    from = now;
    to = target;
    now.type = target.type;
    stepsTaken = 0;
    stepsTotal = steps < 1 ? 1 : steps;
}

const BandParameters& BandGlide::advance (const double* shapes, int shapeSteps)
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
