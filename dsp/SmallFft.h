#pragma once

#include <complex>
#include <vector>

// An in-place complex radix-2 transform of a fixed power-of-two size, for
// the stereo analyser (not for the audio thread: the constructor allocates;
// perform does not). Forward only, unscaled: X[k] = sum x[n] e^(-2 pi i n k / N).
class SmallFft
{
public:
    // size: a power of two, at least 2.
    explicit SmallFft (int size);

    int size() const noexcept { return n; }
    void perform (std::complex<double>* data) const noexcept;

private:
    int n;
    std::vector<int> bitReversed;
    std::vector<std::complex<double>> twiddles; // e^(-2 pi i k / N), k < N/2
};
