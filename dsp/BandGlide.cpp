/*
 * The glide's raised-cosine curve, an immediate jump, and a retarget that glides on from the
 * latest step's values.
 */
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
    // Counts below one become one, so the next advance reaches the target.
    stepsTotal = steps < 1 ? 1 : steps;
}
