// The frequency-by-direction map: opening and closing it, what it shows, and
// moving bands with its handles; and the user's enlargement of the window.
#include "EditorTestSupport.h"

#include "editor/StereoMapPanel.h"
#include "dsp/BandSettings.h"

#include <cmath>

using namespace editortest;

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
constexpr int closedHeight = TrelvaneAudioProcessorEditor::designHeight;
constexpr int openHeight = closedHeight + StereoMapPanel::panelHeight;

struct MapEditor : public ::testing::Test
{
    TrelvaneAudioProcessor processor;
    std::unique_ptr<TrelvaneAudioProcessorEditor> editor;
    HostRecorder host;

    void SetUp() override
    {
        processor.prepareToPlay (48000, 512);
        open();
        processor.addListener (&host);
    }

    void TearDown() override
    {
        processor.removeListener (&host);
        editor.reset();
    }

    void open()
    {
        editor = std::make_unique<TrelvaneAudioProcessorEditor> (processor);
        deliverPendingMessages();
    }

    juce::Button& toggle() { return control<juce::Button> (*editor, "mapToggle"); }

    StereoMapPanel& openMap()
    {
        toggle().triggerClick();
        deliverPendingMessages();
        auto* panel = editor->getMapPanel();
        if (panel == nullptr)
            throw std::runtime_error ("no map panel");
        return *panel;
    }

    juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, juce::Point<float> downAt, bool dragged)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, position, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, downAt, now, 1, dragged);
    }
};

TEST_F (MapEditor, ClosedByDefaultAndTheToggleGrowsTheWindow)
{
    EXPECT_EQ (editor->getHeight(), closedHeight);
    EXPECT_FALSE (editor->isMapOpen());

    toggle().triggerClick();
    deliverPendingMessages();
    EXPECT_TRUE (editor->isMapOpen());
    EXPECT_EQ (editor->getWidth(), 650);
    EXPECT_EQ (editor->getHeight(), openHeight);
    EXPECT_GE (StereoMapPanel::panelHeight, 200);
    EXPECT_EQ (editor->getChildComponent (0)->getTransform(), juce::AffineTransform()) << "drawn at its design size";

    // Kept for the life of the plug-in instance, not in the saved state.
    juce::MemoryBlock stateWithMap;
    processor.getStateInformation (stateWithMap);
    open();
    EXPECT_TRUE (editor->isMapOpen());
    EXPECT_EQ (editor->getHeight(), openHeight);

    toggle().triggerClick();
    deliverPendingMessages();
    EXPECT_FALSE (editor->isMapOpen());
    EXPECT_EQ (editor->getHeight(), closedHeight);
    juce::MemoryBlock stateWithout;
    processor.getStateInformation (stateWithout);
    EXPECT_EQ (stateWithMap, stateWithout);
}

// The map's colour at a handle's own point is the level the band gives there,
// and the panel recomputes after a parameter change.
TEST_F (MapEditor, ShowsTheLevelsOfTheCurrentSettings)
{
    auto& panel = openMap();
    const double phiLeft = 0.0;
    EXPECT_NEAR (panel.getResponse().levelDb (1000.0, phiLeft), 0.0, 0.05) << "default bands pass everything";

    // Band 1: a +12 dB peak at 1 kHz aimed at the left channel.
    processor.setParameter (processor.findParameterIndex ("type1"), 1.0f / 7.0f);
    processor.setParameter (processor.findParameterIndex ("gain1"), 0.8f);
    processor.setParameter (processor.findParameterIndex ("freq1"), (float) (std::log (1000.0 / 16.0) / std::log (1375.0)));
    processor.setParameter (processor.findParameterIndex ("angle1"), 0.0f);
    deliverPendingMessages (100);

    EXPECT_NEAR (panel.getResponse().levelDb (1000.0, 0.0), 12.0, 0.3);
    EXPECT_NEAR (panel.getResponse().levelDb (1000.0, 1.5707963267948966), 0.0, 0.05) << "the right channel is untouched";
    EXPECT_GT (StereoMapPanel::colourOfLevel (12.0f).getRed(), StereoMapPanel::colourOfLevel (-12.0f).getRed());
    EXPECT_GT (StereoMapPanel::colourOfLevel (-12.0f).getBlue(), StereoMapPanel::colourOfLevel (12.0f).getBlue());
}

// Dragging band 2's handle moves its frequency and angle together, as one
// gesture the host hears, and the knobs follow.
TEST_F (MapEditor, DraggingAHandleMovesFrequencyAndAngle)
{
    auto& panel = openMap();
    const int freq2 = processor.findParameterIndex ("freq2");
    const int angle2 = processor.findParameterIndex ("angle2");

    // The handle sits at band 2's design frequency (140 Hz) and its angle (-18 deg).
    const double designHz = BandSettings::designFrequency (processor.getStoredParameterValue (freq2));
    const double designPhi = BandSettings::angleRadians (processor.getStoredParameterValue (angle2));
    const juce::Point<float> handle (panel.xOfFrequency (designHz), panel.yOfDirection (designPhi));
    const juce::Point<float> target (panel.xOfFrequency (2000.0), panel.yOfDirection (0.25 * 1.5707963267948966));

    panel.mouseDown (mouseAt (panel, handle, handle, false));
    panel.mouseDrag (mouseAt (panel, target, handle, true));
    panel.mouseUp (mouseAt (panel, target, handle, true));
    deliverPendingMessages();

    const double hz = BandSettings::designFrequency (processor.getStoredParameterValue (freq2));
    EXPECT_NEAR (hz / 2000.0, 1.0, 0.01);
    EXPECT_NEAR (processor.getStoredParameterValue (angle2), 0.25, 0.01);
    EXPECT_EQ (host.gestureBegins, (std::vector<int> { freq2, angle2 }));
    EXPECT_EQ (host.gestureEnds, (std::vector<int> { freq2, angle2 }));
    ASSERT_FALSE (host.changes.empty());

    EXPECT_EQ (control<juce::Slider> (*editor, "freqSlider2").getValue(), (double) processor.getParameter (freq2));
    EXPECT_EQ (control<juce::Slider> (*editor, "angleSlider2").getValue(), (double) processor.getParameter (angle2));
    EXPECT_EQ (control<juce::Label> (*editor, "angleLabel2").getText(), "-22.5 deg");

    // A drag that starts away from every handle moves nothing.
    host.changes.clear();
    const juce::Point<float> empty (panel.xOfFrequency (25.0), panel.yOfDirection (1.5));
    panel.mouseDown (mouseAt (panel, empty, empty, false));
    panel.mouseDrag (mouseAt (panel, target, empty, true));
    panel.mouseUp (mouseAt (panel, target, empty, true));
    EXPECT_TRUE (host.changes.empty());
}

TEST_F (MapEditor, TheWheelOverAHandleChangesItsGain)
{
    auto& panel = openMap();
    const int gain3 = processor.findParameterIndex ("gain3");
    const double designHz = BandSettings::designFrequency (processor.getStoredParameterValue (processor.findParameterIndex ("freq3")));
    const double designPhi = BandSettings::angleRadians (processor.getStoredParameterValue (processor.findParameterIndex ("angle3")));
    const juce::Point<float> handle (panel.xOfFrequency (designHz), panel.yOfDirection (designPhi));

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 4.0f * 50.0f / 256.0f; // four notches up
    panel.mouseWheelMove (mouseAt (panel, handle, handle, false), wheel);
    EXPECT_NEAR (BandSettings::designGainDb (processor.getStoredParameterValue (gain3)), 4.0, 0.01);
    EXPECT_EQ (host.gestureBegins, std::vector<int> { gain3 });
    EXPECT_EQ (host.gestureEnds, std::vector<int> { gain3 });
}

// The user's enlargement: up to twice the size, with or without the map,
// kept when the window is reopened.
TEST_F (MapEditor, EnlargedUpToTwiceAndKeptForTheInstance)
{
    editor->setSize (1300, 1086);
    EXPECT_FLOAT_EQ (editor->getChildComponent (0)->getTransform().mat00, 2.0f);

    toggle().triggerClick();
    deliverPendingMessages();
    EXPECT_EQ (editor->getWidth(), 1300);
    EXPECT_EQ (editor->getHeight(), 2 * openHeight);

    open();
    EXPECT_EQ (editor->getWidth(), 1300);
    EXPECT_EQ (editor->getHeight(), 2 * openHeight);

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1300);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 650.0 / openHeight, 1e-9);
}
// Closing the map (or the window) in the middle of a drag ends the host
// gestures it began; a new press ends a drag whose release was lost. A drag
// begins a gesture for an axis when that axis first moves.
TEST_F (MapEditor, EveryGestureBegunIsEnded)
{
    auto& panel = openMap();
    const int freq1 = processor.findParameterIndex ("freq1");
    const int angle1 = processor.findParameterIndex ("angle1");
    const juce::Point<float> handle (panel.xOfFrequency (BandSettings::designFrequency (processor.getStoredParameterValue (freq1))),
                                     panel.yOfDirection (BandSettings::angleRadians (processor.getStoredParameterValue (angle1))));
    const auto moved = handle.translated (30.0f, 0.0f);
    panel.mouseDown (mouseAt (panel, handle, handle, false));
    panel.mouseDrag (mouseAt (panel, moved, handle, true));
    panel.refreshIfStale();
    panel.mouseDown (mouseAt (panel, moved, moved, false));
    panel.mouseDrag (mouseAt (panel, moved.translated (0.0f, 20.0f), moved, true));
    toggle().triggerClick();
    deliverPendingMessages();
    EXPECT_FALSE (editor->isMapOpen());
    EXPECT_EQ (host.gestureBegins, (std::vector<int> { freq1, angle1 }));
    EXPECT_EQ (host.gestureEnds, host.gestureBegins);
}

// A handle moves by the mouse's movement from where it was grabbed, however
// far from its centre: a one-pixel move changes a value by at most what one
// pixel of the plot is worth. The plot spans the knobs' whole range, so the
// stored value is linear in x (frequency) and in y (angle).
TEST_F (MapEditor, AGrabbedHandleMovesByTheMousesMovementNotToTheMouse)
{
    auto& panel = openMap();
    const int freq2 = processor.findParameterIndex ("freq2");
    const int angle2 = processor.findParameterIndex ("angle2");
    const double valuePerPixelX = 1.0 / panel.getPlotArea().getWidth();
    const double valuePerPixelY = 1.0 / panel.getPlotArea().getHeight();

    struct Case { juce::Point<float> grabOffset, move; };
    const Case cases[] = {
        { { 0.0f, 7.0f }, { 0.0f, 1.0f } },
        { { 0.0f, -7.0f }, { 0.0f, 1.0f } },
        { { 7.0f, 0.0f }, { 1.0f, 0.0f } },
        { { -5.0f, -6.0f }, { 0.0f, -1.0f } },
        { { 6.0f, -5.0f }, { -1.0f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "grabbed at " << c.grabOffset.x << ", " << c.grabOffset.y
                                         << ", moved by " << c.move.x << ", " << c.move.y);
        processor.setParameter (freq2, 0.3f);
        processor.setParameter (angle2, 0.3f);
        deliverPendingMessages();
        panel.refreshIfStale();

        const juce::Point<float> centre (panel.xOfFrequency (BandSettings::designFrequency (0.3f)),
                                         panel.yOfDirection (BandSettings::angleRadians (0.3f)));
        const auto grab = centre + c.grabOffset;
        panel.mouseDown (mouseAt (panel, grab, grab, false));
        panel.mouseDrag (mouseAt (panel, grab + c.move, grab, true));
        panel.mouseUp (mouseAt (panel, grab + c.move, grab, true));

        const double freqMoved = processor.getStoredParameterValue (freq2) - (double) 0.3f;
        const double angleMoved = processor.getStoredParameterValue (angle2) - (double) 0.3f;
        EXPECT_LE (std::abs (freqMoved), std::abs (c.move.x) * valuePerPixelX + 1e-7);
        EXPECT_LE (std::abs (angleMoved), std::abs (c.move.y) * valuePerPixelY + 1e-7);
        EXPECT_LE (std::abs (angleMoved) * 90.0, 0.5) << "degrees: one pixel of a 192-pixel plot is 0.47";
    }
}

// A move along one axis writes only that axis's parameter: a band at either
// end of the frequency range keeps its frequency bit for bit when moved
// vertically, and a horizontal drag keeps the angle.
TEST_F (MapEditor, OnlyTheAxisThatMovedIsWritten)
{
    auto& panel = openMap();
    const int freq1 = processor.findParameterIndex ("freq1");
    const int angle1 = processor.findParameterIndex ("angle1");

    struct Case { const char* what; float freq, angle; juce::Point<float> move; bool freqMoves, angleMoves; };
    const Case cases[] = {
        { "16 Hz, down", 0.0f, 0.3337f, { 0.0f, 1.0f }, false, true },
        { "16 Hz, up", 0.0f, 0.3337f, { 0.0f, -1.0f }, false, true },
        { "22 kHz, down", 1.0f, 0.3337f, { 0.0f, 1.0f }, false, true },
        { "22 kHz, up", 1.0f, 0.3337f, { 0.0f, -1.0f }, false, true },
        { "odd frequency, up", 0.123457f, 0.6f, { 0.0f, -3.0f }, false, true },
        { "horizontal drag", 0.4f, 0.3337f, { 50.0f, 0.0f }, true, false },
        { "horizontal drag at an edge angle", 0.4f, 0.0f, { -20.0f, 0.0f }, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.setParameter (freq1, c.freq);
        processor.setParameter (angle1, c.angle);
        deliverPendingMessages();
        panel.refreshIfStale();
        host.clear();

        const juce::Point<float> grab (panel.xOfFrequency (BandSettings::designFrequency (c.freq)),
                                       panel.yOfDirection (BandSettings::angleRadians (c.angle)));
        // The move in two steps, as a mouse reports it.
        panel.mouseDown (mouseAt (panel, grab, grab, false));
        panel.mouseDrag (mouseAt (panel, grab + c.move * 0.5f, grab, true));
        panel.mouseDrag (mouseAt (panel, grab + c.move, grab, true));
        panel.mouseUp (mouseAt (panel, grab + c.move, grab, true));

        const double freqNow = processor.getStoredParameterValue (freq1);
        const double angleNow = processor.getStoredParameterValue (angle1);
        if (c.freqMoves)
            EXPECT_NEAR (freqNow - c.freq, c.move.x / panel.getPlotArea().getWidth(), 1e-7);
        else
            EXPECT_EQ (freqNow, (double) c.freq);
        if (c.angleMoves)
            EXPECT_NEAR (angleNow - c.angle, c.move.y / panel.getPlotArea().getHeight(), 1e-7);
        else
            EXPECT_EQ (angleNow, (double) c.angle);

        for (const auto& e : host.events)
            EXPECT_EQ (e.index, c.freqMoves ? freq1 : angle1) << "the host hears only the axis that moved";
        EXPECT_EQ (host.gestureBegins, std::vector<int> { c.freqMoves ? freq1 : angle1 });
        EXPECT_EQ (host.gestureEnds, host.gestureBegins);
    }
}

// The plot spans the frequency knob's whole range, 16 Hz to 22 kHz: a handle
// dragged past either edge reaches the end of the range, and the plot's edges
// are those frequencies.
TEST_F (MapEditor, HandlesReachTheFrequencyKnobsWholeRange)
{
    auto& panel = openMap();
    const auto plot = panel.getPlotArea().toFloat();
    EXPECT_NEAR (panel.frequencyAtX (plot.getX()), 16.0, 1e-9);
    EXPECT_NEAR (panel.frequencyAtX (plot.getRight()), 22000.0, 1e-6);

    const int freq4 = processor.findParameterIndex ("freq4");
    for (const float dx : { -1000.0f, 1000.0f })
    {
        SCOPED_TRACE (dx);
        const juce::Point<float> handle (panel.xOfFrequency (BandSettings::designFrequency (processor.getStoredParameterValue (freq4))),
                                         panel.yOfDirection (BandSettings::angleRadians (processor.getStoredParameterValue (freq4 + 2))));
        panel.mouseDown (mouseAt (panel, handle, handle, false));
        panel.mouseDrag (mouseAt (panel, handle.translated (dx, 0.0f), handle, true));
        panel.mouseUp (mouseAt (panel, handle.translated (dx, 0.0f), handle, true));
        deliverPendingMessages();
        panel.refreshIfStale();
        EXPECT_EQ (BandSettings::designFrequency (processor.getStoredParameterValue (freq4)), dx < 0 ? 16.0 : 22000.0);
        EXPECT_EQ (control<juce::Label> (*editor, "freqLabel4").getText(), dx < 0 ? "16 Hz" : "22.0 kHz");
    }
}

// A new sample rate changes the samplers' response and the frequency limit:
// the map follows without any parameter changing.
TEST_F (MapEditor, FollowsANewSampleRate)
{
    auto& panel = openMap();
    EXPECT_EQ (panel.getResponse().getHostRate(), 48000.0);
    processor.prepareToPlay (22050, 512);
    deliverPendingMessages (150);
    EXPECT_EQ (panel.getResponse().getHostRate(), 22050.0);
}
// A type value without a design leaves the band playing its earlier design;
// the map shows that design, whenever it is opened.
TEST_F (MapEditor, ShowsTheDesignThatPlaysWhenTheTypeSelectsNone)
{
    processor.setParameter (processor.findParameterIndex ("type1"), 1.0f / 7.0f);
    processor.setParameter (processor.findParameterIndex ("gain1"), 0.8f);
    processor.setParameter (processor.findParameterIndex ("freq1"), (float) (std::log (1000.0 / 16.0) / std::log (1375.0)));
    processor.setParameter (processor.findParameterIndex ("angle1"), 0.0f);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);
    processor.setParameter (processor.findParameterIndex ("type1"), 0.0f);
    processor.processBlock (buffer, midi);
    ASSERT_NE (processor.getBandChain().bandFilters[0].b0, 1.0) << "the engine keeps the boost";

    auto& panel = openMap();
    EXPECT_NEAR (panel.getResponse().levelDb (1000.0, 0.0), 12.0, 0.3);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
