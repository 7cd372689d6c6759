#include "editor/StereoAnalyserLayer.h"

#include "controls/EmbeddedTypeface.h"

const juce::Colour StereoAnalyserLayer::antiPhaseColour (0xffff3dd8);

namespace
{
constexpr size_t readChunk = 8192;

// Below the middle of the scale the map is darkened, above it lightened:
// a channel value c becomes (c * keep + add) / 256, by the scale value in
// 256 steps.
struct Shade
{
    int keep[256], add[256];
    Shade()
    {
        for (int i = 0; i < 256; ++i)
        {
            const float t = (float) i / 255.0f;
            const float darken = t < 0.5f ? 0.7f * (1.0f - 2.0f * t) : 0.0f;
            const float lighten = t > 0.5f ? 0.6f * (2.0f * t - 1.0f) : 0.0f;
            keep[i] = juce::roundToInt (256.0f * (1.0f - darken) * (1.0f - lighten));
            add[i] = juce::roundToInt (256.0f * 255.0f * lighten);
        }
    }
    juce::uint8 apply (juce::uint8 c, int step) const noexcept { return (juce::uint8) ((c * keep[step] + add[step]) >> 8); }
};

const Shade& shade()
{
    static const Shade table;
    return table;
}

// A fast 10 log10 for the picture (within 0.05 dB): the exponent from the
// float's bits, the mantissa's logarithm from a cubic.
float fastDecibels (float power) noexcept
{
    if (! (power > 1.0e-20f))
        return -200.0f;
    int exponent = 0;
    const float m = std::frexp (power, &exponent); // power = m 2^e, m in [0.5, 1)
    const float x = 2.0f * m - 1.0f;              // log2 (1 + x), x in [0, 1)
    const float log2Mantissa = x * (1.4425449f + x * (-0.7181452f + x * 0.2740257f)) - 1.0f;
    return 3.0103f * ((float) exponent + log2Mantissa);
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

void StereoAnalyserLayer::showStill (const DirectionAnalyser& finished)
{
    processor.setAnalyserTap (Source::off);
    still = &finished;
    running = true;
    makePicture();
}

void StereoAnalyserLayer::applyTap()
{
    still = nullptr;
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
    {
        cellValues.clear();
        composed = {};
    }
}

bool StereoAnalyserLayer::update()
{
    if (! running || still != nullptr)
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

    if (frames == 0 && ! cellValues.empty())
        return false;
    makePicture();
    return true;
}

void StereoAnalyserLayer::makePicture()
{
    const auto* pictured = getAnalyser();
    const int numF = pictured->numFrequencies();
    constexpr int rows = DirectionAnalyser::numRows;
    cellValues.resize ((size_t) (numF * rows));
    lineValues.resize ((size_t) rows);
    // A source sits in one row of one degree, two pixels on the map: for the
    // eye each row also shows at 6 dB less in the rows next to it and 12 dB
    // less two rows away (the strongest wins), so that a single source is a
    // visible spot. The analysis itself (and the readout) stays exact.
    const float stepDown = 6.0f / (topDb - floorDb);
    for (int f = 0; f < numF; ++f)
    {
        for (int row = 0; row < rows; ++row)
            lineValues[(size_t) row] = scaled (fastDecibels (pictured->averagePower (f, row)));
        float* column = cellValues.data() + f * rows;
        for (int row = 0; row < DirectionAnalyser::numDirections; ++row)
        {
            float v = lineValues[(size_t) row];
            for (int d = 1; d <= 2; ++d)
            {
                if (row - d >= 0)
                    v = juce::jmax (v, lineValues[(size_t) (row - d)] - (float) d * stepDown);
                if (row + d < DirectionAnalyser::numDirections)
                    v = juce::jmax (v, lineValues[(size_t) (row + d)] - (float) d * stepDown);
            }
            column[row] = v;
        }
        column[DirectionAnalyser::antiPhaseRow] = lineValues[(size_t) DirectionAnalyser::antiPhaseRow];
    }
}

void StereoAnalyserLayer::compose (const juce::Image& response, juce::Rectangle<int> stripSize)
{
    if (! running || cellValues.empty() || ! response.isValid())
        return;

    const int w = response.getWidth(), h = response.getHeight();
    const int numF = getAnalyser()->numFrequencies();
    constexpr int rows = DirectionAnalyser::numRows;
    if (! composed.isValid() || composed.getBounds() != response.getBounds() || (int) columnCell.size() != w)
    {
        composed = juce::Image (juce::Image::RGB, w, h, false);
        // Cell f's centre lies at (f + 1/2) / numF of the plot's width (the
        // cells share the map's logarithmic axis).
        columnCell.resize ((size_t) w);
        columnShare.resize ((size_t) w);
        for (int x = 0; x < w; ++x)
        {
            const float u = juce::jlimit (0.0f, (float) numF - 1.0f, ((float) x + 0.5f) / (float) w * (float) numF - 0.5f);
            columnCell[(size_t) x] = juce::jmin ((int) u, numF - 2);
            columnShare[(size_t) x] = u - (float) columnCell[(size_t) x];
        }
    }

    const auto& table = shade();
    auto& line = lineValues;
    line.resize ((size_t) numF);
    const juce::Image::BitmapData in (response, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (composed, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
    {
        // Row r is centred on r degrees from the left, the plot's top edge
        // at 0 and its bottom edge at 90.
        const float v = juce::jlimit (0.0f, (float) DirectionAnalyser::numDirections - 1.0f,
                                      ((float) y + 0.5f) / (float) h * (float) (DirectionAnalyser::numDirections - 1));
        const int r = juce::jmin ((int) v, DirectionAnalyser::numDirections - 2);
        const float share = v - (float) r;
        for (int f = 0; f < numF; ++f)
        {
            const float* cell = cellValues.data() + f * rows + r;
            line[(size_t) f] = cell[0] + share * (cell[1] - cell[0]);
        }

        const auto* sourcePixel = in.getLinePointer (y);
        auto* target = out.getLinePointer (y);
        for (int x = 0; x < w; ++x, sourcePixel += in.pixelStride, target += out.pixelStride)
        {
            const int f = columnCell[(size_t) x];
            const float t = line[(size_t) f] + columnShare[(size_t) x] * (line[(size_t) f + 1] - line[(size_t) f]);
            const int step = (int) (t * 255.0f + 0.5f);
            for (int c = 0; c < 3; ++c)
                target[c] = table.apply (sourcePixel[c], step);
        }
    }

    // The strip: the anti-phase row's value per column, magenta over black.
    if (! antiPhaseStripImage.isValid() || antiPhaseStripImage.getBounds() != stripSize.withZeroOrigin())
        antiPhaseStripImage = juce::Image (juce::Image::RGB, juce::jmax (1, stripSize.getWidth()), juce::jmax (1, stripSize.getHeight()), false);
    juce::Image::BitmapData strip (antiPhaseStripImage, juce::Image::BitmapData::writeOnly);
    for (int x = 0; x < strip.width; ++x)
    {
        const float u = juce::jlimit (0.0f, (float) numF - 1.0f, ((float) x + 0.5f) / (float) strip.width * (float) numF - 0.5f);
        const int f = juce::jmin ((int) u, numF - 2);
        const float a = cellValues[(size_t) (f * rows + DirectionAnalyser::antiPhaseRow)];
        const float b = cellValues[(size_t) ((f + 1) * rows + DirectionAnalyser::antiPhaseRow)];
        const auto colour = juce::Colours::black.interpolatedWith (antiPhaseColour, a + (u - (float) f) * (b - a));
        for (int y = 0; y < strip.height; ++y)
            strip.setPixelColour (x, y, colour);
    }
}

void StereoAnalyserLayer::paint (juce::Graphics& g, juce::Rectangle<int> plot, juce::Rectangle<int> antiPhaseStrip) const
{
    if (! hasPicture())
        return;
    g.drawImageAt (composed, plot.getX(), plot.getY());
    if (antiPhaseStripImage.isValid())
        g.drawImageAt (antiPhaseStripImage, antiPhaseStrip.getX(), antiPhaseStrip.getY());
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
        const int step = juce::roundToInt (t * 255.0f);
        g.setColour (juce::Colour (shade().apply (neutral.getRed(), step), shade().apply (neutral.getGreen(), step),
                                   shade().apply (neutral.getBlue(), step)));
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
