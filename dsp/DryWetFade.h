#pragma once

// The host's own bypass as a crossfade between the plug-in's output (wet)
// and its input (dry), with the chain's transition time and curve: over
// round(transitionSeconds * host rate) host samples, the wet weight at
// sample n of the fade is 0.5 - 0.5 cos (pi n / length) from dry to wet (and
// the mirror image back). Advances with samples only. A switch that arrives
// while a fade runs starts, reversed, at the sample where that fade ends.
class DryWetFade
{
public:
    void prepare (double hostRate);

    // Heard at once: wet (true) or dry.
    void jumpTo (bool wet);
    // Wet or dry wanted from now on.
    void setTarget (bool wet) { targetWet = wet; }

    // Whether output is wet or dry and stays so for now.
    bool isSteadyWet() const { return ! fading && wetNow && targetWet; }

    // wet[i] = dry[i] + (wet[i] - dry[i]) * weight, sample by sample, for both
    // channels; dry as it is while the fade rests at dry.
    void mix (const float* dryLeft, const float* dryRight, float* wetLeft, float* wetRight, int numSamples);

private:
    int length = 960;
    int position = 0;      // samples into the fade in flight
    bool fading = false;
    bool wetNow = true;    // where the fade in flight goes, or where it rests
    bool targetWet = true;
};
