/*
 * Prepares, for one power-of-two size, a bit-reversal permutation and the twiddle factors; perform
 * then reorders the data by bit-reversed index and combines butterflies of doubling length in
 * place.
 */
#include "dsp/SmallFft.h"

#include <cmath>
#include <stdexcept>
#include <utility>

SmallFft::SmallFft (int size) : n (size)
{
    // Zero, negative sizes and non-powers of two all throw; for example 6 & 5 = 4, which is not
    // zero.
    if (size < 2 || (size & (size - 1)) != 0)
        throw std::invalid_argument ("SmallFft: the size must be a power of two");

    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    bitReversed.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReversed[(size_t) i] = r;
    }

    twiddles.resize ((size_t) (n / 2));
    for (int k = 0; k < n / 2; ++k)
    {
        const double angle = -2.0 * M_PI * k / n;
        twiddles[(size_t) k] = { std::cos (angle), std::sin (angle) };
    }
}

void SmallFft::perform (std::complex<double>* data) const noexcept
{
    for (int i = 0; i < n; ++i)
        if (i < bitReversed[(size_t) i])
            std::swap (data[i], data[bitReversed[(size_t) i]]);

    for (int length = 2; length <= n; length *= 2)
    {
        const int half = length / 2;
        // A butterfly of length L uses every (n/L)-th twiddle; with n = 8 and L = 4, it uses
        // indices 0 and 2.
        const int stride = n / length;
        for (int start = 0; start < n; start += length)
            for (int k = 0; k < half; ++k)
            {
                const auto t = twiddles[(size_t) (k * stride)] * data[start + k + half];
                data[start + k + half] = data[start + k] - t;
                data[start + k] += t;
            }
    }
}
