#include "editor/StereoAnalyserLayer.h"

#include "controls/EmbeddedTypeface.h"

const juce::Colour StereoAnalyserLayer::antiPhaseColour (0xffff3dd8);

namespace
{
constexpr size_t readChunk = 8192;

// Below the middle of the scale the map is darkened, above it lightened.
juce::Colour overlayOf (float t)
{
    if (t < 0.5f)
        return juce::Colours::black.withAlpha (0.85f * (1.0f - 2.0f * t));
    return juce::Colours::white.withAlpha (0.6f * (2.0f * t - 1.0f));
}
} // namespace

StereoAnalyserLayer::StereoAnalyserLayer (TrelvaneAudioProcessor& processorToRead)
    : processor (processorToRead), readLeft (readChunk), readRight (readChunk)
{
}

StereoAnalyserLayer::~StereoAnalyserLayer()
{
    processor.setAnalyserTap (Source::off);
}

float StereoAnalyserLayer::scaled (float levelDb) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (levelDb - floorDb) / (topDb - floorDb));
}

void StereoAnalyserLayer::setSource (Source newSource)
{
    source = newSource;
    applyTap();
}

void StereoAnalyserLayer::setShown (bool isShown)
{
    shown = isShown;
    applyTap();
}

void StereoAnalyserLayer::applyTap()
{
    const bool shouldRun = shown && source != Source::off;
    const auto tap = shouldRun ? source : Source::off;
    if (shouldRun && (! running || processor.getAnalyserTap() != tap))
    {
        // A fresh picture: nothing from before the switch, in the ring or here.
        processor.getAnalyserRing().discardAll();
        if (analyser != nullptr)
            analyser->clear();
    }
    processor.setAnalyserTap (tap);
    running = shouldRun;
    if (! running)
        cells = antiPhaseCells = {};
}

bool StereoAnalyserLayer::update()
{
    if (! running)
        return false;

    const double rate = processor.getOversampledRate() * 0.5;
    if (analyser == nullptr || analyser->getSampleRate() != rate)
        analyser = std::make_unique<DirectionAnalyser> (rate, DirectionAnalyser::Accumulation::live);

    auto& ring = processor.getAnalyserRing();
    int frames = 0;
    // What the audio thread wrote since the last update, at most a second
    // of it (more can only be a backlog, which is skipped).
    if (ring.readable() > (size_t) rate)
        ring.discardAll();
    while (const size_t n = ring.read (readLeft.data(), readRight.data(), readChunk))
        frames += analyser->addSamples (readLeft.data(), readRight.data(), (int) n);

    if (frames == 0 && cells.isValid())
        return false;
    makePicture();
    return true;
}

void StereoAnalyserLayer::makePicture()
{
    const int numF = analyser->numFrequencies();
    if (! cells.isValid() || cells.getWidth() != numF)
    {
        cells = juce::Image (juce::Image::ARGB, numF, DirectionAnalyser::numDirections, true);
        antiPhaseCells = juce::Image (juce::Image::ARGB, numF, 1, true);
    }

    juce::Image::BitmapData pixels (cells, juce::Image::BitmapData::writeOnly);
    juce::Image::BitmapData anti (antiPhaseCells, juce::Image::BitmapData::writeOnly);
    for (int f = 0; f < numF; ++f)
    {
        for (int row = 0; row < DirectionAnalyser::numDirections; ++row)
            pixels.setPixelColour (f, row, overlayOf (scaled (DirectionAnalyser::decibels (analyser->averagePower (f, row)))));
        const float t = scaled (DirectionAnalyser::decibels (analyser->averagePower (f, DirectionAnalyser::antiPhaseRow)));
        anti.setPixelColour (f, 0, antiPhaseColour.withAlpha (t));
    }
}

void StereoAnalyserLayer::paint (juce::Graphics& g, juce::Rectangle<int> plot, juce::Rectangle<int> antiPhaseStrip) const
{
    if (! running || ! cells.isValid())
        return;

    // Cell f spans the plot's x from f/numF to (f+1)/numF (the same
    // logarithmic axis); row r is centred on the direction r degrees from
    // left, so the picture reaches half a row beyond the plot's edges.
    const float sx = (float) plot.getWidth() / (float) cells.getWidth();
    const float sy = (float) plot.getHeight() / (float) (DirectionAnalyser::numDirections - 1);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.reduceClipRegion (plot);
        g.drawImageTransformed (cells, juce::AffineTransform::scale (sx, sy).translated ((float) plot.getX(), (float) plot.getY() - 0.5f * sy));
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (antiPhaseStrip);
        g.setColour (juce::Colours::black);
        g.fillRect (antiPhaseStrip);
        g.drawImageTransformed (antiPhaseCells, juce::AffineTransform::scale (sx, (float) antiPhaseStrip.getHeight())
                                                    .translated ((float) antiPhaseStrip.getX(), (float) antiPhaseStrip.getY()));
    }
}

void StereoAnalyserLayer::paintLegend (juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (! running)
        return;

    // A bar from the scale's floor to its top over a neutral grey, as the
    // energy shows over a flat response.
    const auto bar = area.removeFromTop (9).toFloat();
    const juce::Colour neutral (0xff3a3b3e);
    for (int x = 0; x < (int) bar.getWidth(); ++x)
    {
        const float t = (float) x / juce::jmax (1.0f, bar.getWidth() - 1.0f);
        g.setColour (neutral.overlaidWith (overlayOf (t)));
        g.fillRect (bar.getX() + (float) x, bar.getY(), 1.0f, bar.getHeight());
    }
    g.setColour (juce::Colour (0x40ffffff));
    g.drawRect (bar);

    g.setFont (EmbeddedTypeface::plain (9.0f));
    g.setColour (juce::Colour (0xffd8d8d8));
    const auto labels = area.removeFromTop (11).toFloat();
    g.drawText (juce::String ((int) floorDb), labels, juce::Justification::centredLeft);
    g.drawText (juce::String ((int) topDb) + " dB", labels, juce::Justification::centredRight);

    area.removeFromTop (3);
    const auto key = area.removeFromTop (10).toFloat();
    g.setColour (antiPhaseColour);
    g.fillRect (key.withWidth (10.0f).reduced (0.0f, 2.0f));
    g.setColour (juce::Colour (0xffd8d8d8));
    g.drawText ("anti-phase", key.withTrimmedLeft (13.0f), juce::Justification::centredLeft);
}
