// The editor in a user's hands: double-click and Alt-click back to each
// parameter's own default, Shift for fine dragging, one wheel step per notch
// on knobs and map handles alike, typed values with their units, the all-pass
// in the type menu, and the hints every control gives.
#include "EditorTestSupport.h"

#include "controls/LabelWithSlider.h"
#include "dsp/BandSettings.h"
#include "editor/StereoMapPanel.h"
#include "state/ParameterTable.h"

#include <cmath>

using namespace editortest;

// Turns off deprecated-declaration warnings on GCC-like compilers for everything up to the
// matching end macro at the bottom, so the JUCE calls used here build without noise.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
// One notch is 0.1953125 in deltaY. wheelOver multiplies it by the notch count, so -3 notches
// gives about -0.586.
constexpr float notch = 50.0f / 256.0f;   // one wheel notch as X11 reports it

// Fixture with the map open. It adds helpers that set values as a host would, click, drag, wheel
// and type on controls, and count the gestures the recorded host saw.
struct HabitsEditor : public OpenMapEditor
{
    // The parameter index is looked up by id on every call. The value read is the processor's
    // stored one, not what a control shows.
    double stored (const juce::String& id) { return processor.getStoredParameterValue (processor.findParameterIndex (id)); }

    // Sets a value as automation would, and lets the editor show it.
    void setFromHost (const juce::String& id, float value)
    {
        // setParameter does not report to the host. The pending messages let the editor show the
        // new value, and the map refresh moves the handles to it.
        processor.setParameter (processor.findParameterIndex (id), value);
        deliverPendingMessages();
        map().refreshIfStale();
        // Clearing the recorder here means every later count of host events covers only what the
        // action under test caused.
        host.clear();
    }

    // Computes the handle's pixel position from the stored frequency and angle through the same
    // conversions the map uses. It is only accurate once the map has been refreshed after a
    // change.
    juce::Point<float> handleOf (int band)
    {
        return { map().xOfFrequency (BandSettings::designFrequency (stored ("freq" + juce::String (band)))),
                 map().yOfDirection (BandSettings::angleRadians (stored ("angle" + juce::String (band)))) };
    }

    // A vertical knob drag in steps of stepPixels, the given modifiers held.
    void dragKnob (juce::Slider& knob, float pixelsUp, float stepPixels, juce::ModifierKeys held = {})
    {
        // The left-button flag is added so the slider treats the events as a held drag, whatever
        // other modifiers the case passes.
        const auto mods = held.withFlags (juce::ModifierKeys::leftButtonModifier);
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDown (mouseEvent (knob, centre, centre, mods));
        // Steps upward by stepPixels. The 1e-3 slack lets float accumulation still reach the last
        // step, so 40 pixels in 1-pixel steps makes 40 drag events and in 40-pixel steps makes
        // one.
        for (float moved = stepPixels; moved <= pixelsUp + 1.0e-3f; moved += stepPixels)
            knob.mouseDrag (mouseEvent (knob, centre.translated (0.0f, -moved), centre, mods));
        // The release is always at the full distance, even when stepPixels does not divide
        // pixelsUp evenly.
        knob.mouseUp (mouseEvent (knob, centre.translated (0.0f, -pixelsUp), centre, mods));
        deliverPendingMessages();
    }

    // Sends a single wheel event at one point. Any number of notches, including fractions or
    // negatives, goes in as one event.
    void wheelOver (juce::Component& target, juce::Point<float> at, float notches)
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = notches * notch;
        target.mouseWheelMove (mouseEvent (target, at, at, {}), wheel);
        deliverPendingMessages();
    }

    // Opens the label's inline editor, replaces its text and presses Return, the way a user
    // commits a typed value. If no editor opens, the ASSERT returns from this helper early.
    void type (const juce::String& labelName, const juce::String& text)
    {
        auto& label = find<juce::Label> (labelName);
        label.showEditor();
        auto* textEditor = label.getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        textEditor->setText (text);
        textEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        deliverPendingMessages();
    }

    // Counts the recorded host events that match both the parameter index and the event kind. The
    // tests expect exactly one begin and one end per gesture.
    int gesturesOn (int index, HostRecorder::Event::Kind kind) const
    {
        int n = 0;
        for (const auto& e : host.events)
            n += e.index == index && e.kind == kind ? 1 : 0;
        return n;
    }
};

// Double-click and Alt-click put every knob back to its own parameter's
// default (band 1's frequency is not band 5's), in one gesture.
TEST_F (HabitsEditor, DoubleClickAndAltClickResetEachKnobToItsOwnDefault)
{
    // Every row word, band and click style is checked separately, because each knob must reset to
    // its own parameter's default.
    for (const auto* row : rowWords)
    {
        for (int band = 1; band <= 5; ++band)
        {
            for (const bool altClick : { false, true })
            {
                const auto id = row + juce::String (band);
                SCOPED_TRACE (id + (altClick ? " alt-click" : " double-click"));
                const int index = processor.findParameterIndex (id);
                // 0.97 is only a value away from the default. The ASSERT stops this case if it
                // happens to equal the default.
                setFromHost (id, 0.97f);
                ASSERT_NE (stored (id), ParameterTable::defaultValue (index));

                // The knob's component name is built as row word, then "Slider", then band number,
                // e.g. "freqSlider3".
                auto& knob = find<juce::Slider> (juce::String (row) + "Slider" + juce::String (band));
                const auto centre = knob.getLocalBounds().getCentre().toFloat();
                if (altClick)
                {
                    const auto mods = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
                    knob.mouseDown (mouseEvent (knob, centre, centre, mods));
                    knob.mouseUp (mouseEvent (knob, centre, centre, mods));
                }
                else
                {
                    knob.mouseDoubleClick (mouseEvent (knob, centre, centre, juce::ModifierKeys::leftButtonModifier, 2));
                }
                deliverPendingMessages();

                // Compared as floats because the stored double and the table's default may differ
                // below float precision.
                EXPECT_EQ ((float) stored (id), (float) ParameterTable::defaultValue (index));
                EXPECT_EQ (gesturesOn (index, HostRecorder::Event::begin), 1);
                EXPECT_EQ (gesturesOn (index, HostRecorder::Event::end), 1);
            }
        }
    }

    // The defaults named in the display: band 1 at 33 Hz, band 5 at 10.7 kHz,
    // the outer angles at -36 and +36 degrees.
    EXPECT_NEAR (BandSettings::designFrequency (stored ("freq1")), 33.0, 0.5);
    EXPECT_NEAR (BandSettings::designFrequency (stored ("freq5")), 10700.0, 60.0);
    // The stored angle converted to degrees, minus 45, gives the map angle centred on 0, the same
    // conversion the typed-value test uses.
    EXPECT_NEAR (BandSettings::angleRadians (stored ("angle1")) * 180.0 / juce::MathConstants<double>::pi - 45.0, -36.0, 0.01);
    EXPECT_NEAR (BandSettings::angleRadians (stored ("angle5")) * 180.0 / juce::MathConstants<double>::pi - 45.0, 36.0, 0.01);
}

TEST_F (HabitsEditor, DoubleClickOnAMapHandleResetsItsFrequencyAndAngle)
{
    for (int band : { 1, 3, 5 })
    {
        SCOPED_TRACE (band);
        const auto b = juce::String (band);
        setFromHost ("freq" + b, 0.62f);
        setFromHost ("angle" + b, 0.2f);
        setFromHost ("gain" + b, 0.8f);

        const auto at = handleOf (band);
        // Replays the order of events a real double-click produces: a plain click, then a second
        // press with click count 2, the double-click callback, and the release.
        map().mouseDown (mouseEvent (map(), at, at));
        map().mouseUp (mouseEvent (map(), at, at));
        map().mouseDown (mouseEvent (map(), at, at, juce::ModifierKeys::leftButtonModifier, 2));
        map().mouseDoubleClick (mouseEvent (map(), at, at, juce::ModifierKeys::leftButtonModifier, 2));
        map().mouseUp (mouseEvent (map(), at, at, juce::ModifierKeys::leftButtonModifier, 2));

        for (const auto* field : { "freq", "angle" })
        {
            const int index = processor.findParameterIndex (field + b);
            EXPECT_EQ ((float) stored (field + b), (float) ParameterTable::defaultValue (index)) << field;
            EXPECT_EQ (gesturesOn (index, HostRecorder::Event::begin), 1) << field;
            EXPECT_EQ (gesturesOn (index, HostRecorder::Event::end), 1) << field;
        }
        // Gain was set to 0.8 beforehand, so an unchanged value shows the double-click touched
        // only frequency and angle.
        EXPECT_EQ ((float) stored ("gain" + b), 0.8f) << "the gain is not the handle's to reset";
    }
}

// Shift slows a drag to a tenth, however the movement is cut into events and
// with Ctrl held or not; pressing Shift mid-drag does not make the knob jump.
TEST_F (HabitsEditor, ShiftDragMovesOneTenthAsFarWhateverTheSpeed)
{
    auto& knob = find<juce::Slider> ("gainSlider3");
    // Each measurement restarts from gain 0.3, so it returns only the change this one drag caused.
    const auto moved = [&] (float pixels, float step, juce::ModifierKeys held)
    {
        setFromHost ("gain3", 0.3f);
        dragKnob (knob, pixels, step, held);
        return stored ("gain3") - 0.3;
    };

    // The reference is a single 40-pixel plain move. The ASSERT makes sure it is large enough for
    // the ratios below to mean something.
    const double plain = moved (40.0f, 40.0f, {});
    ASSERT_GT (plain, 0.05);
    // ratio is the expected fraction of the plain move: 1.0 without Shift, 0.1 with it, whether
    // the 40 pixels arrive in 1, 2, 4 or 40 pixel steps.
    struct Case { const char* what; float step; juce::ModifierKeys held; double ratio; };
    const Case cases[] = {
        { "plain, slow", 1.0f, {}, 1.0 },
        { "Ctrl, fast", 40.0f, juce::ModifierKeys::ctrlModifier, 1.0 },
        { "Ctrl, slow", 2.0f, juce::ModifierKeys::ctrlModifier, 1.0 },
        { "Shift, fast", 40.0f, juce::ModifierKeys::shiftModifier, 0.1 },
        { "Shift, slow", 1.0f, juce::ModifierKeys::shiftModifier, 0.1 },
        { "Shift+Ctrl, slow", 4.0f, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier), 0.1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A 1e-4 tolerance on the ratio means splitting the movement into many events must give
        // the same result as one event.
        EXPECT_NEAR (moved (40.0f, c.step, c.held) / plain, c.ratio, 1.0e-4);
    }

    // 20 pixels plain, then Shift pressed for 20 more: 20 + 2 pixels' worth.
    setFromHost ("gain3", 0.3f);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto shifted = juce::ModifierKeys (juce::ModifierKeys::shiftModifier | left);
    knob.mouseDown (mouseEvent (knob, centre, centre, left));
    knob.mouseDrag (mouseEvent (knob, centre.translated (0.0f, -20.0f), centre, left));
    // Shift goes down after 20 plain pixels and the mouse moves another 0.5 pixel. Expected
    // progress is 20 + 0.5 × 0.1 = 20.05 pixels' worth, so the knob must not jump back to the drag
    // start.
    knob.mouseDrag (mouseEvent (knob, centre.translated (0.0f, -20.5f), centre, shifted));
    EXPECT_NEAR (stored ("gain3") - 0.3, plain * 20.05 / 40.0, 1.0e-4) << "no jump when Shift goes down";
    knob.mouseDrag (mouseEvent (knob, centre.translated (0.0f, -40.0f), centre, shifted));
    knob.mouseUp (mouseEvent (knob, centre.translated (0.0f, -40.0f), centre, shifted));
    // Another 19.5 Shift pixels add 1.95, giving 20 + 0.05 + 1.95 = 22 pixels' worth, i.e. 22/40
    // of the plain change.
    EXPECT_NEAR (stored ("gain3") - 0.3, plain * 22.0 / 40.0, 1.0e-4);
}

// One notch moves a parameter by the same amount on its knob as on its map
// handle: 1 dB of gain; every knob takes 1/40 of its range.
TEST_F (HabitsEditor, OneWheelNotchIsOneStepOnKnobsAndHandlesAlike)
{
    // From 0.5, one notch up should give 0.525, then three down 0.475, i.e. 0.5 - 2/40, on every
    // row's band-2 knob.
    for (const auto* row : rowWords)
    {
        SCOPED_TRACE (row);
        const auto id = juce::String (row) + "2";
        setFromHost (id, 0.5f);
        auto& knob = find<juce::Slider> (juce::String (row) + "Slider2");
        wheelOver (knob, knob.getLocalBounds().getCentre().toFloat(), 1.0f);
        EXPECT_NEAR (stored (id), 0.5 + 1.0 / 40.0, 1.0e-6);
        wheelOver (knob, knob.getLocalBounds().getCentre().toFloat(), -3.0f);
        EXPECT_NEAR (stored (id), 0.5 - 2.0 / 40.0, 1.0e-6);
    }

    setFromHost ("gain2", 0.5f);
    auto& knob = find<juce::Slider> ("gainSlider2");
    wheelOver (knob, knob.getLocalBounds().getCentre().toFloat(), 1.0f);
    // The check below expects gain 0.5 plus one knob notch to read as 1 dB. The handle's notch
    // from the same start must then match it.
    const double knobDb = BandSettings::designGainDb (stored ("gain2"));

    setFromHost ("gain2", 0.5f);
    wheelOver (map(), handleOf (2), 1.0f);
    const double handleDb = BandSettings::designGainDb (stored ("gain2"));
    EXPECT_NEAR (knobDb, 1.0, 1.0e-4);
    EXPECT_NEAR (handleDb, knobDb, 1.0e-4);
}

// The wheel over a handle changes the gain only of the designs that use it.
TEST_F (HabitsEditor, TheWheelOverAHandleLeavesTheGainOfDesignsWithoutGain)
{
    // Types are written as 1/k for k = 1 to 9. Only k of 7 and above uses gain, and there two
    // notches from 0.5 must read as 2 dB.
    for (int type = 1; type <= 9; ++type)
    {
        SCOPED_TRACE (type);
        setFromHost ("type4", (float) (1.0 / type));
        setFromHost ("gain4", 0.5f);
        wheelOver (map(), handleOf (4), 2.0f);
        const bool usesGain = type >= 7;
        if (usesGain)
            EXPECT_NEAR (BandSettings::designGainDb (stored ("gain4")), 2.0, 1.0e-4);
        else
        {
            EXPECT_EQ (stored ("gain4"), 0.5);
            // For designs without gain, the wheel must leave the value alone and send the host no
            // event at all.
            EXPECT_TRUE (host.events.empty());
        }
    }
}

// Typed values in the units people type; a text that names no value changes
// nothing, tells the host nothing and says so next to the label.
TEST_F (HabitsEditor, TypedValuesTakeTheirUnits)
{
    constexpr double degreesPerRadian = 180.0 / juce::MathConstants<double>::pi;
    const auto hz = [] (double v) { return BandSettings::designFrequency (v); };
    const auto db = [] (double v) { return BandSettings::designGainDb (v); };
    // Maps the stored angle to the degrees a user types, centred on 0 by subtracting 45.
    const auto degrees = [] (double v) { return BandSettings::angleRadians (v) * degreesPerRadian - 45.0; };
    const auto outputDb = [] (double v) { return 20.0 * std::log10 (BandSettings::levelFactor (v)); };

    // physical converts the stored value into the label's units, so each expectation is written in
    // Hz, dB, degrees or Q.
    struct Case { const char* label; const char* parameter; const char* text; std::function<double (double)> physical; double expected; double tolerance; };
    const Case cases[] = {
        { "freqLabel3", "freq3", "1.2k", hz, 1200.0, 0.5 },
        { "freqLabel3", "freq3", "10k", hz, 10000.0, 1.0 },
        { "freqLabel3", "freq3", "1.2 kHz", hz, 1200.0, 0.5 },
        { "freqLabel3", "freq3", "1.2KHZ", hz, 1200.0, 0.5 },
        { "freqLabel3", "freq3", "500hz", hz, 500.0, 0.2 },
        { "freqLabel3", "freq3", "500 Hz", hz, 500.0, 0.2 },
        { "freqLabel3", "freq3", "440", hz, 440.0, 0.2 },
        { "gainLabel1", "gain1", "-6", db, -6.0, 1.0e-4 },
        { "gainLabel1", "gain1", "-6dB", db, -6.0, 1.0e-4 },
        { "gainLabel1", "gain1", "-6 db", db, -6.0, 1.0e-4 },
        { "gainLabel1", "gain1", "+3", db, 3.0, 1.0e-4 },
        { "gainLabel1", "gain1", "3.5 dB", db, 3.5, 1.0e-4 },
        { "levelLabel5", "level5", "-12dB", outputDb, -12.0, 1.0e-3 },
        { "angleLabel2", "angle2", "45deg", degrees, 45.0, 1.0e-4 },
        { "angleLabel2", "angle2", "-30 deg", degrees, -30.0, 1.0e-4 },
        { "angleLabel2", "angle2", "10", degrees, 10.0, 1.0e-4 },
        { "widthLabel4", "width4", "Q 2", BandSettings::designQ, 2.0, 1.0e-4 },
        { "widthLabel4", "width4", "0.3", BandSettings::designQ, 0.3, 1.0e-4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.label) + " \"" + c.text + "\"");
        // Each case starts from 0.35, so the typed text has to actually move the value to reach
        // the expectation.
        setFromHost (c.parameter, 0.35f);
        type (c.label, c.text);
        EXPECT_NEAR (c.physical (stored (c.parameter)), c.expected, c.tolerance);
        // The error message must stay hidden after every accepted text.
        EXPECT_FALSE (find<juce::Label> ("typedValueMessage").isVisible());
    }

    struct Bad { const char* label; const char* parameter; const char* text; };
    // Rejected texts: words, a unit alone, a wrong or mixed unit, empty text, a doubled sign, and
    // "nan".
    const Bad bad[] = {
        { "freqLabel3", "freq3", "abc" }, { "freqLabel3", "freq3", "k" }, { "freqLabel3", "freq3", "1.2 kdB" },
        { "freqLabel3", "freq3", "" }, { "gainLabel1", "gain1", "loud" }, { "gainLabel1", "gain1", "--6" },
        { "gainLabel1", "gain1", "6 Hz" }, { "angleLabel2", "angle2", "left" }, { "widthLabel4", "width4", "2 x" },
        { "levelLabel5", "level5", "nan" },
    };
    for (const auto& b : bad)
    {
        SCOPED_TRACE (juce::String (b.label) + " \"" + b.text + "\"");
        setFromHost (b.parameter, 0.35f);
        auto& label = find<juce::Label> (b.label);
        const auto shown = label.getText();
        type (b.label, b.text);
        // Still 0.35 as a float: a rejected text leaves the parameter exactly where it was.
        EXPECT_EQ ((float) stored (b.parameter), 0.35f);
        EXPECT_TRUE (host.events.empty());
        EXPECT_EQ (label.getText(), shown) << "the label shows the value it kept";
        auto& message = find<juce::Label> ("typedValueMessage");
        EXPECT_TRUE (message.isVisible());
        EXPECT_TRUE (message.getText().startsWith ("Cannot read")) << message.getText();
        // The message's bottom edge must be at or above the label's top.
        EXPECT_TRUE (message.getBounds().getBottom() <= label.getY()) << "above the label it speaks of";
    }
}

// The menu offers all nine designs; the all-pass a host set shows as its item,
// and choosing it writes the type encoding the other items use (1/k).
TEST_F (HabitsEditor, TheTypeMenuOffersTheAllPass)
{
    auto& box = find<juce::ComboBox> ("typeCombo2");
    // 1/6 selects item 6, the all-pass, and BandSettings reads it as design index 5, so item id k
    // matches design k - 1.
    setFromHost ("type2", (float) (1.0 / 6.0));
    EXPECT_EQ (box.getSelectedId(), 6);
    EXPECT_EQ (box.getText(), "AllPass");
    EXPECT_FALSE (find<juce::Slider> ("gainSlider2").isEnabled()) << "the all-pass has no gain";

    setFromHost ("type2", (float) (1.0 / 7.0));
    // The menu is first moved to item 7 through the host, so choosing item 6 is a real change that
    // must open a gesture.
    box.setSelectedId (6, juce::sendNotificationAsync);
    deliverPendingMessages();
    EXPECT_EQ ((float) stored ("type2"), (float) (1.0 / 6.0));
    EXPECT_EQ (BandSettings::designIndex (stored ("type2")), 5) << "the all-pass design";
    const int index = processor.findParameterIndex ("type2");
    EXPECT_EQ (gesturesOn (index, HostRecorder::Event::begin), 1);
    EXPECT_EQ (gesturesOn (index, HostRecorder::Event::end), 1);
}

// Every control says what it does; the editor shows the hints itself.
TEST_F (HabitsEditor, EveryControlHasATooltip)
{
    int controls = 0;
    // Walks the whole component tree recursively, counting each slider, button, menu,
    // label-with-slider and map. Every one must be a TooltipClient with a hint longer than ten
    // characters.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            const bool isControl = dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::Button*> (child) != nullptr
                                || dynamic_cast<juce::ComboBox*> (child) != nullptr || dynamic_cast<LabelWithSlider*> (child) != nullptr
                                || dynamic_cast<StereoMapPanel*> (child) != nullptr;
            if (isControl)
            {
                ++controls;
                auto* client = dynamic_cast<juce::TooltipClient*> (child);
                ASSERT_NE (client, nullptr) << child->getName();
                EXPECT_GT (client->getTooltip().length(), 10) << child->getName();
            }
            // Recurses into every child, controls included, so controls nested inside others are
            // counted too.
            visit (*child);
        }
    };
    visit (*editor);
    // 25 + 25 + 5 + 10 + 1 + 1 + 6 + 3 = 76 controls in all.
    EXPECT_EQ (controls, 25 + 25 + 5 + 10 + 1 + 1 + 6 + 3)
        << "knobs, labels, menus, buttons, the map toggle, the map, the footer's six buttons and the analyser's switch";

    EXPECT_TRUE (find<juce::Button> ("BP2").getTooltip().containsIgnoreCase ("bypass"));
    EXPECT_TRUE (find<juce::Button> ("S2").getTooltip().containsIgnoreCase ("solo"));

    int tooltipWindows = 0;
    // Only direct children are counted, and exactly one must be a TooltipWindow.
    for (auto* child : editor->getChildren())
        tooltipWindows += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (tooltipWindows, 1);
}

// The corner grip can be seen before the mouse finds it, and the version plate
// stays in the dark strip left of the footer.
TEST_F (HabitsEditor, TheGripShowsWithoutHoverAndTheVersionPlateClearsTheFooter)
{
    // A window opened with the map closed, at the design size.
    editor.reset();
    // The flag is set before the editor is built, so the new window opens with the map closed.
    processor.editorMapOpen = false;
    editor = std::make_unique<TrelvaneAudioProcessorEditor> (processor);

    juce::ResizableCornerComponent* grip = nullptr;
    // If there were several corner grips, the last one found would be kept.
    for (auto* child : editor->getChildren())
        if (auto* g = dynamic_cast<juce::ResizableCornerComponent*> (child))
            grip = g;
    ASSERT_NE (grip, nullptr);
    ASSERT_FALSE (grip->isMouseOverOrDragging());
    // The 16-pixel grip ends at x 650 and y 543, in the window's corner.
    EXPECT_EQ (grip->getBounds(), juce::Rectangle<int> (634, 527, 16, 16)) << "in the window's corner";
    const auto picture = grip->createComponentSnapshot (grip->getLocalBounds());
    int drawn = 0;
    // Counts pixels with any alpha while the mouse is neither over the grip nor dragging it. More
    // than ten means the grip is drawn without hover.
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            drawn += picture.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (drawn, 10);

    const juce::Label* version = nullptr;
    // Searches the children of the editor's first child component for a label whose text starts
    // with "v". The last such label wins.
    for (auto* child : editor->getChildComponent (0)->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().startsWith ("v"))
            version = label;
    ASSERT_NE (version, nullptr);
    constexpr int footerLeft = 43;   // where the background's footer panel begins
    EXPECT_LE (version->getRight(), footerLeft);
    EXPECT_GE (version->getX(), 0);
    // The label must be wide enough for its whole text in its own font, so the text is not cut
    // short.
    EXPECT_GE (version->getWidth(), version->getFont().getStringWidth (version->getText()));
}
} // namespace

// Ends the warning suppression opened at the top of the file.
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
