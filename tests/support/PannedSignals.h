#pragma once

#include <cmath>
#include <complex>
#include <random>
#include <vector>

// Test signals placed in the stereo field the way the map places them: a
// source x panned to phi (radians, 0 = left, pi/2 = right) is
// left = cos phi * x, right = sin phi * x. Map degrees run from -45 (left)
// to +45 (right): phi = (degrees + 45) degrees.
struct StereoSignal
{
    std::vector<float> left, right;

    explicit StereoSignal (size_t length = 0) : left (length), right (length) {}
    size_t size() const { return left.size(); }

    // Adds x panned to phi; with antiPhase, the right channel is turned over.
    void addPanned (const std::vector<double>& x, double phi, bool antiPhase = false)
    {
        const double gl = std::cos (phi), gr = (antiPhase ? -1.0 : 1.0) * std::sin (phi);
        for (size_t n = 0; n < size() && n < x.size(); ++n)
        {
            left[n] += (float) (gl * x[n]);
            right[n] += (float) (gr * x[n]);
        }
    }
};

inline double phiOfMapDegrees (double degrees)
{
    return (degrees + 45.0) * M_PI / 180.0;
}

inline std::vector<double> sineWave (size_t length, double hz, double rate, double peak)
{
    std::vector<double> x (length);
    for (size_t n = 0; n < length; ++n)
        x[n] = peak * std::sin (2.0 * M_PI * hz * (double) n / rate);
    return x;
}

// Noise with a flat spectrum from lowHz to highHz and nothing outside it: a
// sum of sines one hertz apart at random phases, scaled to the given RMS.
inline std::vector<double> bandNoise (size_t length, double lowHz, double highHz, double rate, double rms, unsigned seed = 7)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> phase (0.0, 2.0 * M_PI);
    std::vector<double> x (length, 0.0);
    int count = 0;
    for (double hz = lowHz; hz <= highHz; hz += 1.0, ++count)
    {
        // A rotating phasor instead of a sine per sample.
        const std::complex<double> step = std::polar (1.0, 2.0 * M_PI * hz / rate);
        std::complex<double> z = std::polar (1.0, phase (random));
        for (size_t n = 0; n < length; ++n, z *= step)
            x[n] += z.imag();
    }
    const double scale = rms / std::sqrt (0.5 * count);
    for (auto& v : x)
        v *= scale;
    return x;
}
