#pragma once

#include "dsp/StereoResponse.h"
#include "editor/StereoAnalyserLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

class TrelvaneAudioProcessor;

// The frequency-by-direction map below the knobs: for every frequency (x, the
// frequency knob's whole range, 16 Hz to 22 kHz, logarithmic) and every
// direction of a source in the stereo field (y, left at the top through centre
// to right), the level in dB a steady sine panned there comes out with, as a
// colour. One numbered handle per band sits at the band's frequency and angle.
// Dragging it moves it by the mouse's movement (wherever on the handle it was
// grabbed) and writes only the axis that moved, frequency or angle, each as
// one host gesture per drag; the mouse wheel over it changes its gain by the
// gain knob's step (nothing for a design without gain), one gesture per
// notch; a double-click returns its frequency and angle to their defaults;
// all through the parameter interface the knobs use.
//
// Shift-click on the map away from the handles moves the band whose handle is
// nearest (on the map) to that frequency and direction, both values in one
// host gesture. Ctrl-press on a handle (Cmd on a Mac) lets that band alone be
// heard while the mouse is held (the handle still drags): an audition in the
// processor, not a solo written, so the solo parameters never change. It ends
// on release, and when the map is hidden or the panel goes.
//
// The stereo analyser (StereoAnalyserLayer) draws the energy of the input or
// the output under the handles; its switch (Off / In / Out) sits left of the
// map. It runs only while the map is shown and the switch is not Off.
//
// The map is computed on the message thread from the stored parameter values
// (never from the audio thread's filters), only after a change, and at most
// thirty times a second.
class StereoMapPanel : public juce::Component,
                       public juce::SettableTooltipClient,
                       private juce::Timer
{
public:
    static constexpr int panelHeight = 220;

    explicit StereoMapPanel (TrelvaneAudioProcessor& processorToShow);
    ~StereoMapPanel() override;

    // Something the map shows may have changed; it is recomputed soon.
    void parametersChanged() noexcept { mapIsStale = true; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void visibilityChanged() override;

    // Geometry of the plot, for tests and the editor: where a frequency (Hz)
    // and a direction (radians, 0 = left, pi/2 = right) are drawn, and back.
    juce::Rectangle<int> getPlotArea() const noexcept { return plotArea; }
    float xOfFrequency (double hz) const noexcept;
    float yOfDirection (double phi) const noexcept;
    double frequencyAtX (float x) const noexcept;
    double directionAtY (float y) const noexcept;

    // The band settings the map was last computed from, and its level at a
    // point (dB), for tests.
    const StereoResponse& getResponse() const noexcept { return response; }
    // Recomputes now if anything changed (what the timer does).
    void refreshIfStale();

    // The analyser's switch and its layer, for tests and the editor.
    void setAnalyserSource (StereoAnalyserLayer::Source source);
    const StereoAnalyserLayer& getAnalyserLayer() const noexcept { return analyser; }
    // Reads and analyses what the audio thread copied (what the timer does).
    void refreshAnalyser();
    // How many times the panel has been painted (in whole or in part), for
    // the frame-rate test.
    int getFramesPainted() const noexcept { return framesPainted; }
    // A still picture of a finished analysis (the command line's whole-file
    // picture): the map as it is now with that energy over it, without the
    // switch. The analysis must outlive the panel's use of it.
    void showStillAnalysis (const DirectionAnalyser& finished);

    // Colour of a level on the map's diverging scale.
    static juce::Colour colourOfLevel (float levelDb) noexcept;
    static constexpr float scaleLimitDb = 24.0f;

private:
    void timerCallback() override;
    void recompute();
    void endDrag();
    void writeDragged (int index, double value, bool& gestureOpen);
    void readSettings (StereoResponse::Settings& settings) const;
    void placeNearestBand (juce::Point<float> position);
    void startAudition (int band);
    void endAudition();

    juce::Point<float> handlePosition (int band) const;
    int handleAt (juce::Point<float> position) const;
    void drawGrid (juce::Graphics& g) const;
    void drawLegend (juce::Graphics& g) const;
    void drawHandles (juce::Graphics& g) const;
    void drawReadout (juce::Graphics& g) const;

    TrelvaneAudioProcessor& processor;
    StereoResponse response;
    StereoResponse::Settings shownSettings;
    bool mapIsStale = true;

    juce::Rectangle<int> plotArea, legendArea;
    // Buffers sized with the plot, so that a refresh allocates nothing.
    std::vector<double> frequencies, directions;
    std::vector<float> levels;
    juce::Image mapImage;

    int draggedBand = -1;
    // The drag in progress: where the mouse grabbed the handle, where it was
    // at the last drag event, the band's values at the grab, and which host
    // gestures have begun.
    struct HandleDrag
    {
        juce::Point<float> grabbedAt, lastAt;
        double frequencyAtGrab = 0.0, angleAtGrab = 0.0;
        bool frequencyGestureOpen = false, angleGestureOpen = false;
    };
    HandleDrag drag;
    std::optional<juce::Point<float>> pointer;

    StereoAnalyserLayer analyser;
    juce::TextButton analyserButtons[3];
    juce::Rectangle<int> antiPhaseStrip, analyserLegendArea;
    int framesPainted = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoMapPanel)
};
