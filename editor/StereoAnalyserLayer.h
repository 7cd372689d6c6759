#pragma once

#include "dsp/DirectionAnalyser.h"
#include "plugin/TrelvaneAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The stereo analyser on the map: takes what the processor's audio thread
// copied into its ring, analyses it (DirectionAnalyser, live: a 300 ms average
// with a peak hold) and draws the energy over the map's response colours.
// Where there is little energy the map is darkened, where there is much it is
// lightened, so the colours of the response stay readable under it;
// anti-phase energy shows as a magenta strip along the top edge of the plot.
//
// Message thread only. It asks the processor for samples only while it is
// switched on and shown (setRunning); otherwise the audio thread copies
// nothing and nothing is analysed.
class StereoAnalyserLayer
{
public:
    using Source = TrelvaneAudioProcessor::AnalyserTap;

    // The picture's scale, in dB relative to a full-scale sine per cell.
    static constexpr float floorDb = -90.0f;
    static constexpr float topDb = -10.0f;
    static const juce::Colour antiPhaseColour;

    explicit StereoAnalyserLayer (TrelvaneAudioProcessor& processorToRead);
    ~StereoAnalyserLayer();

    // What to analyse (off, input or output), and whether the map shows; the
    // audio thread copies only while both allow it. Switching on starts from
    // an empty picture.
    void setSource (Source newSource);
    Source getSource() const noexcept { return source; }
    void setShown (bool isShown);
    bool isRunning() const noexcept { return running; }

    // Reads and analyses everything the ring holds; returns whether the
    // picture changed (then the caller repaints).
    bool update();

    // Shows a finished analysis (a whole file's, from the command line)
    // instead of the processor's signal, until the layer is switched again.
    // The analysis must outlive the layer's use of it.
    void showStill (const DirectionAnalyser& finished);

    // Lays the energy over the map's response picture (one pixel per plot
    // pixel: frequencies across on the map's axis, directions down), cell
    // values interpolated between cell centres, and makes the anti-phase
    // strip of the given width and height. After each update that changed
    // the picture and each new response picture.
    void compose (const juce::Image& response, juce::Rectangle<int> antiPhaseStripSize);
    // Draws what compose made: the map with the energy at the plot's
    // position, the strip at its own. Nothing while not running.
    void paint (juce::Graphics& g, juce::Rectangle<int> plot, juce::Rectangle<int> antiPhaseStrip) const;
    bool hasPicture() const noexcept { return running && composed.isValid(); }
    // The scale and the anti-phase key, in area.
    void paintLegend (juce::Graphics& g, juce::Rectangle<int> area) const;

    // The analysis itself (nullptr before the first samples), for the
    // readout and tests.
    const DirectionAnalyser* getAnalyser() const noexcept { return still != nullptr ? still : analyser.get(); }

    // Where a level falls on the picture's scale, 0 to 1.
    static float scaled (float levelDb) noexcept;

private:
    void applyTap();
    void makePicture();

    TrelvaneAudioProcessor& processor;
    Source source = Source::off;
    bool shown = false, running = false;

    std::unique_ptr<DirectionAnalyser> analyser;
    const DirectionAnalyser* still = nullptr;
    std::vector<float> readLeft, readRight;
    // The picture's scale value (0 to 1) per cell, direction rows then the
    // anti-phase row for each frequency; empty until the first picture.
    std::vector<float> cellValues;
    juce::Image composed, antiPhaseStripImage;
    // For each plot column: the cell to its left and the share of the next.
    std::vector<int> columnCell;
    std::vector<float> columnShare;
    std::vector<float> lineValues; // one line of values at cell resolution
};
