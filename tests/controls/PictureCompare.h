#pragma once

// Helpers for the tests that draw pictures at several scales: single frames
// of a strip, pictures averaged down to half their size, and measures of how
// far two drawings lie apart and how crisp their edges are.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>

namespace picturetest
{
inline juce::Image blankImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

// A standalone copy of one of the 69 frames of a strip.
inline juce::Image frameOf (const juce::Image& strip, int frame)
{
    const int h = strip.getHeight() / 69;
    auto copy = blankImage (strip.getWidth(), h);
    const juce::Image::BitmapData src (strip, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (copy, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        std::memcpy (dst.getLinePointer (y), src.getLinePointer (frame * h + y), (size_t) strip.getWidth() * 4);
    return copy;
}

// Each 2 x 2 block averaged into one pixel (premultiplied, rounded): what a
// picture at twice the size shows at the design size.
inline juce::Image halved (const juce::Image& image)
{
    auto small = blankImage (image.getWidth() / 2, image.getHeight() / 2);
    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (small, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < small.getHeight(); ++y)
        for (int x = 0; x < small.getWidth(); ++x)
        {
            int sum[4] = {};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                {
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (src.getPixelPointer (2 * x + i, 2 * y + j));
                    sum[0] += p->getAlpha(); sum[1] += p->getRed(); sum[2] += p->getGreen(); sum[3] += p->getBlue();
                }
            reinterpret_cast<juce::PixelARGB*> (dst.getPixelPointer (x, y))
                ->setARGB ((juce::uint8) ((sum[0] + 2) / 4), (juce::uint8) ((sum[1] + 2) / 4),
                           (juce::uint8) ((sum[2] + 2) / 4), (juce::uint8) ((sum[3] + 2) / 4));
        }
    return small;
}

// How far two drawings of the same area lie apart, over the four channels of
// their premultiplied pixels (0 to 255 each): the mean absolute difference
// per channel, and the peak signal-to-noise ratio in dB (infinite when they
// are identical).
struct Difference
{
    double meanAbsolute = 0.0;
    double psnr = 0.0;
};

inline Difference difference (const juce::Image& a, juce::Rectangle<int> areaOfA,
                              const juce::Image& b, juce::Point<int> originInB = {})
{
    double sumAbs = 0.0, sumSquares = 0.0;
    for (int y = 0; y < areaOfA.getHeight(); ++y)
        for (int x = 0; x < areaOfA.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (areaOfA.getX() + x, areaOfA.getY() + y).getPixelARGB();
            const auto q = b.getPixelAt (originInB.x + x, originInB.y + y).getPixelARGB();
            const int d[] = { p.getAlpha() - q.getAlpha(), p.getRed() - q.getRed(),
                              p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() };
            for (int c : d)
            {
                sumAbs += std::abs (c);
                sumSquares += (double) c * c;
            }
        }
    const double n = 4.0 * areaOfA.getWidth() * areaOfA.getHeight();
    const double mse = sumSquares / n;
    return { sumAbs / n, mse > 0.0 ? 10.0 * std::log10 (255.0 * 255.0 / mse) : std::numeric_limits<double>::infinity() };
}

inline Difference difference (const juce::Image& a, const juce::Image& b)
{
    return difference (a, a.getBounds(), b);
}

// Mean absolute step in brightness between neighbouring pixels, across and
// down, over an area: blurring lowers it, sharp edges raise it.
inline double edgeContrast (const juce::Image& image, juce::Rectangle<int> area)
{
    auto brightness = [&image] (int x, int y)
    {
        const auto p = image.getPixelAt (x, y).getPixelARGB();
        return 0.299 * p.getRed() + 0.587 * p.getGreen() + 0.114 * p.getBlue();
    };
    double sum = 0.0;
    int n = 0;
    for (int y = area.getY(); y + 1 < area.getBottom(); ++y)
        for (int x = area.getX(); x + 1 < area.getRight(); ++x)
        {
            const double here = brightness (x, y);
            sum += std::abs (brightness (x + 1, y) - here) + std::abs (brightness (x, y + 1) - here);
            n += 2;
        }
    return n > 0 ? sum / n : 0.0;
}

inline double edgeContrast (const juce::Image& image)
{
    return edgeContrast (image, image.getBounds());
}

// The measured figures go into the test log: they are the evidence that the
// drawing is sharp, not only a pass.
struct Figures
{
    Difference toSharp, toStretched;        // to the 2x picture, to the 1x picture stretched
    double edgeContrast = 0.0, stretchedEdgeContrast = 0.0;
};

inline Figures measure (const juce::Image& drawn, juce::Rectangle<int> area,
                        const juce::Image& sharp, const juce::Image& stretched)
{
    return { difference (drawn, area, sharp, area.getPosition()), difference (drawn, area, stretched, area.getPosition()),
             edgeContrast (drawn, area), edgeContrast (stretched, area) };
}

inline void logFigures (const juce::String& what, const Figures& f)
{
    std::cout << "[ figures  ] " << what
              << ": to the 2x picture " << juce::String (f.toSharp.meanAbsolute, 3) << " per channel, "
              << juce::String (f.toSharp.psnr, 1) << " dB; to the 1x picture stretched "
              << juce::String (f.toStretched.meanAbsolute, 3) << " per channel, "
              << juce::String (f.toStretched.psnr, 1) << " dB; edge contrast "
              << juce::String (f.edgeContrast, 2) << " against " << juce::String (f.stretchedEdgeContrast, 2)
              << " stretched" << std::endl;
}

} // namespace picturetest
