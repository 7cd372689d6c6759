#pragma once

// The elementary functions the filter and sampler designs use, computed the
// same way on every system. The C libraries' sin, cos and pow differ in the
// last bit from one system to another (glibc on Linux, the mingw-w64 runtime
// on Windows), and one coefficient a bit apart makes a render that is not
// the same file. These use only IEEE-754 additions, multiplications,
// divisions and scalings by powers of two, in a fixed order (the build
// forbids fused multiply-adds and reassociation), so every system computes
// the same bits.
//
// sin and cos are within about one unit in the last place for the
// arguments the designs pass (|x| up to pi); the argument reduction loses
// accuracy further out (near multiples of pi/2, about 18 units below 1e7
// and an absolute error near 1.5e-8 from 1e8), and beyond 1e9 they hand over
// to the C library. sin (-0.0) gives +0.0. pow within a few units
// for a positive finite base and a finite exponent, exact for integer
// exponents up to 64 in size and for the exponent 0 (anything else goes to
// the C library).
namespace PortableMath
{
double sin (double x);
double cos (double x);
// Both of one argument, the same bits as sin and cos, with one reduction.
void sinCos (double x, double& sine, double& cosine);
double pow (double base, double exponent);
float pow (float base, float exponent);
// pow for a fixed base whose natural logarithm is known: the same bits as
// pow (base, exponent) when logOfBase is exactly log (base), without
// computing that logarithm again (the designs raise two constants).
double powOfBase (double base, double logOfBase, double exponent);
// Many arguments at once, each giving exactly the bits of the one-argument
// form: their series run side by side, which takes a fraction of the time of
// one after another. sinCosAndPowers does both kinds in one pass: the sines
// and cosines of `angles` arguments and base[i] ^ exponent[i] (logOfBase[i]
// its logarithm) for `powers` of them; up to maxBatch angles and twice as
// many powers run side by side, about the time of the slowest of them alone.
constexpr int maxBatch = 8;
void sinCos (const double* x, double* sine, double* cosine, int count);
void sinCosAndPowers (const double* angle, double* sine, double* cosine, int angles,
                      const double* base, const double* logOfBase, const double* exponent, double* power, int powers);

// log (10) and log (1375), exactly as log gives them.
constexpr double logOf10 = 0x1.26bb1bbb55516p+1;
constexpr double logOf1375 = 0x1.ce7a355b1c58cp+2;

// The natural exponential and logarithm pow is made of (log of a positive
// finite x).
double exp (double x);
double log (double x);
} // namespace PortableMath
