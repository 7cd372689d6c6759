#pragma once

#include <cmath>

// What a click leaves above the signal: an eighth-order Butterworth high-pass
// at 6 kHz, four second-order sections with the Butterworth pole angles, by
// the bilinear transform at the given sample rate.
class HighPass6k
{
public:
    explicit HighPass6k (double rate)
    {
        const double w0 = 2.0 * M_PI * 6000.0 / rate;
        for (int k = 0; k < 4; ++k)
        {
            const double q = 1.0 / (2.0 * std::cos ((2 * k + 1) * M_PI / 16.0));
            const double alpha = std::sin (w0) / (2.0 * q), cs = std::cos (w0), a0 = 1.0 + alpha;
            Section& s = sections[k];
            s.b0 = (1.0 + cs) / 2.0 / a0, s.b1 = -(1.0 + cs) / a0, s.b2 = s.b0;
            s.a1 = -2.0 * cs / a0, s.a2 = (1.0 - alpha) / a0;
        }
    }

    double process (double x)
    {
        for (auto& s : sections)
        {
            const double y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
            s.x2 = s.x1, s.x1 = x, s.y2 = s.y1, s.y1 = y;
            x = y;
        }
        return x;
    }

private:
    struct Section
    {
        double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    } sections[4];
};
