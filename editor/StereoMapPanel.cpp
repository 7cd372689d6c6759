#include "editor/StereoMapPanel.h"

#include "controls/EmbeddedTypeface.h"
#include "controls/ParameterKnob.h"
#include "dsp/BandSettings.h"
#include "plugin/TrelvaneAudioProcessor.h"
#include "state/ParameterTable.h"

#include <cmath>

namespace
{
// Across, the frequency knob's whole range (stored values 0 to 1), so that a
// handle can reach every frequency a band can have. On this axis x is linear
// in the stored frequency value.
const double lowestHz = BandSettings::designFrequency (0.0);
const double highestHz = BandSettings::designFrequency (1.0);
constexpr double quarterTurn = 1.5707963267948966;
constexpr float handleRadius = 9.0f;
constexpr int refreshesPerSecond = 30;

// Peak and the two shelves are the designs whose gain changes the sound.
bool designUsesGain (double typeValue)
{
    const int design = BandSettings::designIndex (typeValue);
    return design == 6 || design == 7 || design == 8;
}

const juce::Colour panelColour (0xff17181a);
const juce::Colour gridColour (0x40ffffff);
const juce::Colour textColour (0xffd8d8d8);
} // namespace

StereoMapPanel::StereoMapPanel (TrelvaneAudioProcessor& processorToShow) : processor (processorToShow), analyser (processorToShow)
{
    setOpaque (true);
    setRepaintsOnMouseActivity (false);
    setTooltip ("Drag a numbered handle to move its band's frequency and angle; "
                "the wheel changes its gain (peak and shelves); double-click resets it; "
                "Ctrl-hold a handle to hear its band alone; Shift-click the map to bring the nearest band there");

    // The analyser's switch: one of three, remembered by the processor.
    using Source = StereoAnalyserLayer::Source;
    const struct { Source source; const char* name; const char* text; const char* tip; } switches[] = {
        { Source::off, "analyserOff", "Off", "No analyser" },
        { Source::input, "analyserInput", "In", "Show where the input's sound is: energy by frequency and direction" },
        { Source::output, "analyserOutput", "Out", "Show where the output's sound is: energy by frequency and direction" },
    };
    for (int i = 0; i < 3; ++i)
    {
        auto& button = analyserButtons[i];
        const auto source = switches[i].source;
        button.setName (switches[i].name);
        button.setButtonText (switches[i].text);
        button.setTooltip (switches[i].tip);
        button.setRadioGroupId (1);
        button.setClickingTogglesState (true);
        button.setToggleState (source == processor.editorAnalyserSource, juce::dontSendNotification);
        button.onClick = [this, source] { setAnalyserSource (source); };
        addAndMakeVisible (button);
    }
    analyser.setSource (processor.editorAnalyserSource);
    startTimerHz (refreshesPerSecond);
}

StereoMapPanel::~StereoMapPanel()
{
    stopTimer();
    endDrag();
}

void StereoMapPanel::setAnalyserSource (StereoAnalyserLayer::Source source)
{
    processor.editorAnalyserSource = source;
    analyser.setSource (source);
    for (int i = 0; i < 3; ++i)
        analyserButtons[i].setToggleState ((int) source == i, juce::dontSendNotification);
    repaint();
}

void StereoMapPanel::showStillAnalysis (const DirectionAnalyser& finished)
{
    for (auto& button : analyserButtons)
        button.setVisible (false);
    refreshIfStale();
    analyser.showStill (finished);
    analyser.compose (mapImage, antiPhaseStrip);
    repaint();
}

void StereoMapPanel::refreshAnalyser()
{
    // Only the plot and the anti-phase strip change with the picture.
    if (analyser.update())
    {
        analyser.compose (mapImage, antiPhaseStrip);
        repaint (plotArea.getUnion (antiPhaseStrip));
    }
}

void StereoMapPanel::endDrag()
{
    endAudition();
    if (draggedBand < 0)
        return;

    // Every gesture the host was told of is ended, whatever ends the drag.
    using namespace ParameterTable;
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    if (drag.frequencyGestureOpen)
        processor.endParameterChangeGesture (indexOf (draggedBand, freq));
    if (drag.angleGestureOpen)
        processor.endParameterChangeGesture (indexOf (draggedBand, angle));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    drag = {};
    draggedBand = -1;
    repaint();
}

void StereoMapPanel::visibilityChanged()
{
    if (! isVisible())
        endDrag();
    // With the map closed the audio thread copies nothing and nothing is analysed.
    analyser.setShown (isVisible());
}

//==============================================================================
juce::Colour StereoMapPanel::colourOfLevel (float levelDb) noexcept
{
    // Diverging: cuts in blue, boosts in orange, 0 dB a neutral dark grey, the
    // colour saturating at the ends of the scale.
    const float t = juce::jlimit (-1.0f, 1.0f, levelDb / scaleLimitDb);
    const juce::Colour neutral (0xff3a3b3e);
    const juce::Colour boost (0xffffa726);
    const juce::Colour cut (0xff2f7fff);
    return t >= 0.0f ? neutral.interpolatedWith (boost, std::sqrt (t))
                     : neutral.interpolatedWith (cut, std::sqrt (-t));
}

float StereoMapPanel::xOfFrequency (double hz) const noexcept
{
    const double t = std::log (hz / lowestHz) / std::log (highestHz / lowestHz);
    return (float) plotArea.getX() + (float) (t * plotArea.getWidth());
}

double StereoMapPanel::frequencyAtX (float x) const noexcept
{
    const double t = (x - (float) plotArea.getX()) / (double) juce::jmax (1, plotArea.getWidth());
    return lowestHz * std::pow (highestHz / lowestHz, t);
}

float StereoMapPanel::yOfDirection (double phi) const noexcept
{
    return (float) plotArea.getY() + (float) (phi / quarterTurn * plotArea.getHeight());
}

double StereoMapPanel::directionAtY (float y) const noexcept
{
    const double t = (y - (float) plotArea.getY()) / (double) juce::jmax (1, plotArea.getHeight());
    return juce::jlimit (0.0, 1.0, t) * quarterTurn;
}

//==============================================================================
void StereoMapPanel::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (8);
    area.removeFromBottom (20);
    area.removeFromLeft (74);
    // The legend: a narrow bar with its dB labels to the right of it.
    legendArea = area.removeFromRight (52).withTrimmedLeft (8).withWidth (12);
    area.removeFromRight (6);
    plotArea = area;
    // Above the plot, in its top margin: the analyser's anti-phase strip.
    antiPhaseStrip = juce::Rectangle<int> (plotArea.getX(), 1, plotArea.getWidth(), 6);
    // Left of the plot, between the direction labels: the switch, then the
    // analyser's scale.
    const int buttonTop = plotArea.getY() + 22;
    analyserButtons[0].setBounds (6, buttonTop, 20, 15);
    analyserButtons[1].setBounds (27, buttonTop, 18, 15);
    analyserButtons[2].setBounds (46, buttonTop, 22, 15);
    analyserLegendArea = juce::Rectangle<int> (6, plotArea.getCentreY() + 16, 62, 34);

    // One map sample per pixel of the plot; the buffers and the picture are
    // made here, once per size, and only refilled afterwards.
    const int w = juce::jmax (1, plotArea.getWidth());
    const int h = juce::jmax (1, plotArea.getHeight());
    frequencies.resize ((size_t) w);
    directions.resize ((size_t) h);
    levels.resize ((size_t) (w * h));
    for (int x = 0; x < w; ++x)
        frequencies[(size_t) x] = frequencyAtX ((float) plotArea.getX() + (float) x + 0.5f);
    for (int y = 0; y < h; ++y)
        directions[(size_t) y] = directionAtY ((float) plotArea.getY() + (float) y + 0.5f);
    mapImage = juce::Image (juce::Image::RGB, w, h, false);
    mapIsStale = true;
    recompute();
}

void StereoMapPanel::timerCallback()
{
    refreshIfStale();
    if (isVisible())
        refreshAnalyser();
}

void StereoMapPanel::refreshIfStale()
{
    // A new sample rate moves the samplers' response and the frequency limit.
    const bool rateChanged = processor.getOversampledRate() * 0.5 != shownSettings.hostRate;
    if ((! mapIsStale && ! rateChanged) || ! isVisible())
        return;
    recompute();
}

void StereoMapPanel::readSettings (StereoResponse::Settings& settings) const
{
    using namespace ParameterTable;
    for (int band = 0; band < StereoResponse::numBands; ++band)
    {
        const auto stored = [this] (int index) { return processor.getStoredParameterValue (index); };
        settings.bands[band] = bandParameters (band, stored);
        settings.bypassValue[band] = stored (indexOf (band, bypass));
        settings.soloValue[band] = stored (indexOf (band, solo));
        settings.lastDesigns[band] = processor.getLastDesignedParameters (band);
    }
    // The map shows what plays: while a band is auditioned, it alone.
    if (const int auditioned = processor.getAuditionedBand(); auditioned >= 0)
        for (int band = 0; band < StereoResponse::numBands; ++band)
            settings.soloValue[band] = band == auditioned ? 1.0 : 0.0;
    settings.hasLastDesigns = true;
    settings.hostRate = processor.getOversampledRate() * 0.5;
}

void StereoMapPanel::recompute()
{
    mapIsStale = false;
    readSettings (shownSettings);
    response.set (shownSettings);

    if (mapImage.isNull())
        return;

    const int w = mapImage.getWidth(), h = mapImage.getHeight();
    response.fillMap (frequencies.data(), w, directions.data(), h, levels.data());

    {
        juce::Image::BitmapData pixels (mapImage, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.setPixelColour (x, y, colourOfLevel (levels[(size_t) (x * h + y)]));
    }
    analyser.compose (mapImage, antiPhaseStrip);

    repaint();
}

//==============================================================================
void StereoMapPanel::paint (juce::Graphics& g)
{
    ++framesPainted;
    g.fillAll (panelColour);
    // With the analyser on, the map as the analyser composed it.
    if (analyser.hasPicture())
        analyser.paint (g, plotArea, antiPhaseStrip);
    else if (! mapImage.isNull())
        g.drawImageAt (mapImage, plotArea.getX(), plotArea.getY());
    drawGrid (g);
    drawLegend (g);
    if (analyser.isRunning())
    {
        g.setColour (textColour);
        g.setFont (EmbeddedTypeface::plain (9.0f));
        g.drawText ("analyser", juce::Rectangle<int> (6, plotArea.getY() + 10, 62, 11), juce::Justification::centredLeft);
    }
    analyser.paintLegend (g, analyserLegendArea);
    drawHandles (g);
    drawReadout (g);
}

void StereoMapPanel::drawGrid (juce::Graphics& g) const
{
    g.setFont (EmbeddedTypeface::plain (10.0f));
    const float top = (float) plotArea.getY(), bottom = (float) plotArea.getBottom();
    const float left = (float) plotArea.getX(), right = (float) plotArea.getRight();

    struct Mark { double hz; const char* text; };
    const Mark marks[] = { { 20, "20" }, { 50, "50" }, { 100, "100" }, { 200, "200" }, { 500, "500" },
                           { 1000, "1k" }, { 2000, "2k" }, { 5000, "5k" }, { 10000, "10k" }, { 20000, "20k" } };
    for (const auto& m : marks)
    {
        const float x = xOfFrequency (m.hz);
        g.setColour (gridColour);
        g.drawVerticalLine (juce::roundToInt (x), top, bottom);
        g.setColour (textColour);
        g.drawText (m.text, juce::Rectangle<float> (x - 20.0f, bottom + 3.0f, 40.0f, 12.0f), juce::Justification::centred);
    }

    struct Direction { double phi; const char* text; };
    const Direction rows[] = { { 0.0, "-45 deg L" }, { quarterTurn * 0.5, "0.0 deg C" }, { quarterTurn, "+45 deg R" } };
    for (const auto& r : rows)
    {
        const float y = yOfDirection (r.phi);
        g.setColour (gridColour);
        g.drawHorizontalLine (juce::roundToInt (juce::jlimit (top, bottom - 1.0f, y)), left, right);
        g.setColour (textColour);
        g.drawText (r.text, juce::Rectangle<float> (4.0f, y - 6.0f, left - 8.0f, 12.0f), juce::Justification::centredRight);
    }
}

void StereoMapPanel::drawLegend (juce::Graphics& g) const
{
    const auto bar = legendArea.toFloat();
    for (int y = legendArea.getY(); y < legendArea.getBottom(); ++y)
    {
        const float level = scaleLimitDb * (1.0f - 2.0f * (float) (y - legendArea.getY()) / (float) juce::jmax (1, legendArea.getHeight() - 1));
        g.setColour (colourOfLevel (level));
        g.fillRect (legendArea.getX(), y, legendArea.getWidth(), 1);
    }
    g.setColour (gridColour);
    g.drawRect (bar);

    g.setColour (textColour);
    g.setFont (EmbeddedTypeface::plain (10.0f));
    for (const float level : { 24.0f, 12.0f, 0.0f, -12.0f, -24.0f })
    {
        const float y = bar.getY() + (scaleLimitDb - level) / (2.0f * scaleLimitDb) * (bar.getHeight() - 1.0f);
        const auto text = (level > 0 ? "+" : "") + juce::String ((int) level);
        g.drawText (text, juce::Rectangle<float> (bar.getRight() + 3.0f, y - 6.0f, 26.0f, 12.0f), juce::Justification::centredLeft);
    }
    g.drawText ("dB", juce::Rectangle<float> (bar.getX() - 4.0f, bar.getBottom() + 3.0f, bar.getWidth() + 8.0f, 12.0f), juce::Justification::centred);
}

juce::Point<float> StereoMapPanel::handlePosition (int band) const
{
    const auto& p = shownSettings.bands[band];
    // The limit at the rate the engine designs with (held in 32-bit).
    double hz = BandSettings::limitFrequency (BandSettings::designFrequency (p.freq), response.getOversampledRate());
    if (! std::isfinite (hz))
        hz = lowestHz;
    const float x = juce::jlimit ((float) plotArea.getX(), (float) plotArea.getRight(), xOfFrequency (juce::jmax (1.0, hz)));
    const float y = juce::jlimit ((float) plotArea.getY(), (float) plotArea.getBottom(),
                                  yOfDirection (BandSettings::angleRadians (p.angle)));
    return { x, y };
}

int StereoMapPanel::handleAt (juce::Point<float> position) const
{
    // The topmost handle (drawn last) wins where handles overlap.
    for (int band = StereoResponse::numBands; --band >= 0;)
        if (handlePosition (band).getDistanceFrom (position) <= handleRadius + 2.0f)
            return band;
    return -1;
}

void StereoMapPanel::drawHandles (juce::Graphics& g) const
{
    bool anySolo = false;
    for (int band = 0; band < StereoResponse::numBands; ++band)
        anySolo = anySolo || BandSettings::soloFlag (shownSettings.soloValue[band]);

    g.setFont (EmbeddedTypeface::bold (11.0f));
    for (int band = 0; band < StereoResponse::numBands; ++band)
    {
        const bool soloed = BandSettings::soloFlag (shownSettings.soloValue[band]);
        const bool bypassed = BandSettings::bypassFlag (shownSettings.bypassValue[band]);
        // A band that does not run (bypassed, or another band soloed) is dimmed.
        const bool runs = soloed || (! bypassed && ! anySolo);
        const float alpha = runs ? 1.0f : 0.35f;

        const auto centre = handlePosition (band);
        const auto circle = juce::Rectangle<float> (2.0f * handleRadius, 2.0f * handleRadius).withCentre (centre);
        g.setColour (juce::Colours::white.withAlpha (alpha * (band == draggedBand ? 1.0f : 0.9f)));
        g.fillEllipse (circle);
        g.setColour (juce::Colours::black.withAlpha (alpha));
        g.drawEllipse (circle, 1.0f);
        if (soloed)
        {
            g.setColour (juce::Colour (0xffffe14d));
            g.drawEllipse (circle.expanded (3.0f), 2.0f);
        }
        g.setColour (juce::Colours::black.withAlpha (alpha));
        g.drawText (juce::String (band + 1), circle, juce::Justification::centred);
    }
}

void StereoMapPanel::drawReadout (juce::Graphics& g) const
{
    if (! pointer || ! plotArea.toFloat().contains (*pointer))
        return;

    const double hz = frequencyAtX (pointer->x);
    const double phi = directionAtY (pointer->y);
    const double degrees = phi / quarterTurn * 90.0 - 45.0;
    const double level = response.levelDb (hz, phi);

    const auto hzText = hz >= 1000.0 ? juce::String (hz / 1000.0, 2) + " kHz" : juce::String (juce::roundToInt (hz)) + " Hz";
    auto text = hzText + "   " + (degrees > 0.05 ? "+" : "") + juce::String (degrees, 1) + " deg   "
              + (level > 0.05 ? "+" : "") + juce::String (level, 1) + " dB";

    // With the analyser on: the energy in the cell under the pointer, its
    // 300 ms average and its peak hold.
    float boxWidth = 196.0f;
    const auto* analysis = analyser.isRunning() ? analyser.getAnalyser() : nullptr;
    if (analysis != nullptr && analysis->cellOfFrequency (hz) >= 0)
    {
        const int f = analysis->cellOfFrequency (hz);
        const int row = juce::jlimit (0, DirectionAnalyser::numDirections - 1, juce::roundToInt (degrees + 45.0));
        const auto shown = [] (float power)
        {
            const float db = DirectionAnalyser::decibels (power);
            return db <= StereoAnalyserLayer::floorDb ? juce::String ("-") : juce::String (db, 0);
        };
        text += "   energy " + shown (analysis->averagePower (f, row)) + " (peak " + shown (analysis->peakPower (f, row)) + ") dB";
        boxWidth = 330.0f;
    }

    g.setFont (EmbeddedTypeface::plain (11.0f));
    const auto box = juce::Rectangle<float> ((float) plotArea.getRight() - boxWidth - 4.0f, (float) plotArea.getY() + 4.0f, boxWidth, 16.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (textColour);
    g.drawText (text, box, juce::Justification::centred);
}

//==============================================================================
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

void StereoMapPanel::mouseMove (const juce::MouseEvent& e)
{
    pointer = e.position;
    setMouseCursor (handleAt (e.position) >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void StereoMapPanel::mouseExit (const juce::MouseEvent&)
{
    pointer.reset();
    repaint();
}

void StereoMapPanel::mouseDown (const juce::MouseEvent& e)
{
    endDrag();
    draggedBand = handleAt (e.position);
    if (draggedBand < 0)
    {
        if (e.mods.isShiftDown() && plotArea.toFloat().contains (e.position))
            placeNearestBand (e.position);
        return;
    }
    if (e.mods.isCommandDown())
        startAudition (draggedBand);

    // Nothing is written yet: a press alone changes nothing, and each axis's
    // gesture begins when that axis first moves.
    using namespace ParameterTable;
    drag.grabbedAt = drag.lastAt = e.position;
    drag.frequencyAtGrab = juce::jlimit (0.0, 1.0, processor.getStoredParameterValue (indexOf (draggedBand, freq)));
    drag.angleAtGrab = juce::jlimit (0.0, 1.0, processor.getStoredParameterValue (indexOf (draggedBand, angle)));
    repaint();
}

void StereoMapPanel::mouseDrag (const juce::MouseEvent& e)
{
    pointer = e.position;
    if (draggedBand < 0)
        return;

    // The handle moves by the mouse's movement since the grab, not to the
    // mouse, so a handle grabbed off its centre does not jump. Both axes are
    // linear in their stored values, one plot width or height for the whole
    // range. Only an axis the mouse moved along is written.
    using namespace ParameterTable;
    const auto moved = e.position - drag.grabbedAt;
    if (e.position.x != drag.lastAt.x)
        writeDragged (indexOf (draggedBand, freq), drag.frequencyAtGrab + (double) moved.x / juce::jmax (1, plotArea.getWidth()),
                      drag.frequencyGestureOpen);
    if (e.position.y != drag.lastAt.y)
        writeDragged (indexOf (draggedBand, angle), drag.angleAtGrab + (double) moved.y / juce::jmax (1, plotArea.getHeight()),
                      drag.angleGestureOpen);
    drag.lastAt = e.position;
    // Recomputed by the timer, at most thirty times a second.
    parametersChanged();
}

void StereoMapPanel::writeDragged (int index, double value, bool& gestureOpen)
{
    if (! gestureOpen)
    {
        processor.beginParameterChangeGesture (index);
        gestureOpen = true;
    }
    processor.setParameterNotifyingHost (index, (float) juce::jlimit (0.0, 1.0, value));
}

void StereoMapPanel::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void StereoMapPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int band = handleAt (e.position);
    if (band < 0)
        return;

    // The band's frequency and angle go back to their defaults together, one
    // gesture for each that the host records as one change.
    endDrag();
    using namespace ParameterTable;
    const int indices[] = { indexOf (band, freq), indexOf (band, angle) };
    for (const int index : indices)
        processor.beginParameterChangeGesture (index);
    for (const int index : indices)
        processor.setParameterNotifyingHost (index, (float) defaultValue (index));
    for (const int index : indices)
        processor.endParameterChangeGesture (index);
    parametersChanged();
}

void StereoMapPanel::placeNearestBand (juce::Point<float> position)
{
    int nearest = 0;
    for (int band = 1; band < StereoResponse::numBands; ++band)
        if (handlePosition (band).getDistanceFrom (position) < handlePosition (nearest).getDistanceFrom (position))
            nearest = band;

    // Both axes are linear in their stored values across the plot; the band
    // moves there as one change, both values inside their gestures together.
    using namespace ParameterTable;
    const int indices[] = { indexOf (nearest, freq), indexOf (nearest, angle) };
    const double values[] = { (position.x - (float) plotArea.getX()) / (double) juce::jmax (1, plotArea.getWidth()),
                              (position.y - (float) plotArea.getY()) / (double) juce::jmax (1, plotArea.getHeight()) };
    for (const int index : indices)
        processor.beginParameterChangeGesture (index);
    for (int i = 0; i < 2; ++i)
        processor.setParameterNotifyingHost (indices[i], (float) juce::jlimit (0.0, 1.0, values[i]));
    for (const int index : indices)
        processor.endParameterChangeGesture (index);
    parametersChanged();
}

void StereoMapPanel::startAudition (int band)
{
    // A listening override in the processor, not a solo written: nothing is
    // stored, saved, automated or undone, and the host hears nothing of it.
    processor.setAuditionedBand (band);
    parametersChanged();
}

void StereoMapPanel::endAudition()
{
    if (processor.getAuditionedBand() < 0)
        return;
    processor.setAuditionedBand (-1);
    parametersChanged();
}

void StereoMapPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int band = handleAt (e.position);
    if (band < 0 || wheel.deltaY == 0.0f)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // The same step per notch as the gain knob's; a band whose design has
    // no gain has nothing to change.
    using namespace ParameterTable;
    if (! designUsesGain (processor.getStoredParameterValue (indexOf (band, type))))
        return;
    const int index = indexOf (band, gain);
    const double current = processor.getStoredParameterValue (index);
    const double next = juce::jlimit (0.0, 1.0, current + ParameterKnob::wheelChange (wheel));
    processor.beginParameterChangeGesture (index);
    processor.setParameterNotifyingHost (index, (float) next);
    processor.endParameterChangeGesture (index);
    parametersChanged();
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
