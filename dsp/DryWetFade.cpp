/*
 * Sets the fade's length from the host rate and mixes dry into the wet buffers in place, sample by
 * sample. A new target is taken up only when no fade runs, at the next sample that mix processes.
 */
#include "dsp/DryWetFade.h"

#include "dsp/BandChain.h"
#include "dsp/PortableMath.h"

#include <cmath>

void DryWetFade::prepare (double hostRate)
{
    const double samples = std::round (BandChain::transitionSeconds * hostRate);
    // A rate whose fade rounds to less than one sample, to ten million or more, or to no number
    // gives a one-sample fade.
    length = samples >= 1.0 && samples < 1.0e7 ? (int) samples : 1;
}

void DryWetFade::jumpTo (bool wet)
{
    wetNow = targetWet = wet;
    fading = false;
    position = 0;
}

void DryWetFade::mix (const float* dryLeft, const float* dryRight, float* wetLeft, float* wetRight, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        if (! fading && targetWet != wetNow)
        {
            fading = true;
            wetNow = targetWet;
            position = 0;
        }

        double weight = wetNow ? 1.0 : 0.0;
        if (fading)
        {
            ++position;
            // With length 960, position 480 gives 0.5, and position 960 gives exactly 1.
            const double towardTarget = position >= length ? 1.0 : 0.5 - 0.5 * PortableMath::cos (3.141592653589793 * position / length);
            weight = wetNow ? towardTarget : 1.0 - towardTarget;
            if (position >= length)
                fading = false;
        }

        if (weight == 0.0)
        {
            wetLeft[i] = dryLeft[i];
            wetRight[i] = dryRight[i];
        }
        else if (weight != 1.0)
        {
            wetLeft[i] = (float) (dryLeft[i] + ((double) wetLeft[i] - dryLeft[i]) * weight);
            wetRight[i] = (float) (dryRight[i] + ((double) wetRight[i] - dryRight[i]) * weight);
        }
    }
}
