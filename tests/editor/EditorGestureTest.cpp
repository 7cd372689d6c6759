// What a host hears from every kind of control the editor has: each change the
// user makes reaches the host as new values inside exactly one begin/end
// gesture per parameter, so hosts recording automation in touch or latch mode
// (and their undo) see it.
#include "EditorTestSupport.h"

#include "dsp/BandSettings.h"
#include "editor/StereoMapPanel.h"

#include <functional>

using namespace editortest;

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
struct GestureEditor : public OpenMapEditor
{
    juce::Point<float> handleOf (int band)
    {
        const auto stored = [this, band] (const char* field)
        { return processor.getStoredParameterValue (processor.findParameterIndex (field + juce::String (band))); };
        return { map().xOfFrequency (BandSettings::designFrequency (stored ("freq"))),
                 map().yOfDirection (BandSettings::angleRadians (stored ("angle"))) };
    }

    void dragHandle (int band, juce::Point<float> by)
    {
        const auto from = handleOf (band);
        map().mouseDown (mouseEvent (map(), from, from));
        map().mouseDrag (mouseEvent (map(), from + by * 0.5f, from));
        map().mouseDrag (mouseEvent (map(), from + by, from));
        map().mouseUp (mouseEvent (map(), from + by, from));
    }

    void type (const char* labelName, const char* text)
    {
        auto& label = find<juce::Label> (labelName);
        label.showEditor();
        auto* textEditor = label.getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        textEditor->setText (text);
        textEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        deliverPendingMessages();
    }
};

struct GestureCase
{
    const char* what;
    std::vector<const char*> parameters; // each one changes, inside its own gesture
    std::function<void (GestureEditor&)> act;
};

const GestureCase gestureCases[] = {
    { "bypass button", { "bypass3" }, [] (GestureEditor& t) { t.find<juce::Button> ("BP3").triggerClick(); deliverPendingMessages(); } },
    { "solo button", { "solo5" }, [] (GestureEditor& t) { t.find<juce::Button> ("S5").triggerClick(); deliverPendingMessages(); } },
    { "typed gain", { "gain2" }, [] (GestureEditor& t) { t.type ("gainLabel2", "6"); } },
    { "typed frequency", { "freq4" }, [] (GestureEditor& t) { t.type ("freqLabel4", "1000"); } },
    { "knob drag", { "width1" }, [] (GestureEditor& t)
      {
          auto& knob = t.find<juce::Slider> ("widthSlider1");
          const auto centre = knob.getLocalBounds().getCentre().toFloat();
          knob.mouseDown (mouseEvent (knob, centre, centre));
          knob.mouseDrag (mouseEvent (knob, centre.translated (0.0f, -10.0f), centre));
          knob.mouseDrag (mouseEvent (knob, centre.translated (0.0f, -30.0f), centre));
          knob.mouseUp (mouseEvent (knob, centre.translated (0.0f, -30.0f), centre));
          deliverPendingMessages();
      } },
    { "type menu", { "type2" }, [] (GestureEditor& t)
      {
          // A choice in the menu arrives as the menu's asynchronous notification.
          t.find<juce::ComboBox> ("typeCombo2").setSelectedId (8, juce::sendNotificationAsync);
          deliverPendingMessages();
      } },
    { "map handle, diagonal drag", { "freq3", "angle3" }, [] (GestureEditor& t) { t.dragHandle (3, { -40.0f, 25.0f }); } },
    { "map handle, wheel", { "gain4" }, [] (GestureEditor& t)
      {
          const auto at = t.handleOf (4);
          juce::MouseWheelDetails wheel {};
          wheel.deltaY = 2.0f * 50.0f / 256.0f;
          t.map().mouseWheelMove (mouseEvent (t.map(), at, at, {}), wheel);
          deliverPendingMessages();
      } },
};

TEST_F (GestureEditor, EveryChangeFromTheEditorIsOneGestureTheHostHears)
{
    for (const auto& c : gestureCases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> before;
        for (auto* id : c.parameters)
            before.push_back (processor.getParameterValue (id));
        host.clear();

        c.act (*this);

        std::vector<int> expectedIndices;
        for (size_t p = 0; p < c.parameters.size(); ++p)
        {
            SCOPED_TRACE (c.parameters[p]);
            const int index = processor.findParameterIndex (c.parameters[p]);
            expectedIndices.push_back (index);
            const float now = processor.getParameterValue (c.parameters[p]);
            EXPECT_NE (now, before[p]) << "the action changes the value";

            // This parameter's events, in order: one begin, its changes, one end.
            std::vector<HostRecorder::Event> own;
            for (const auto& e : host.events)
                if (e.index == index)
                    own.push_back (e);
            if (own.size() < 3)
            {
                ADD_FAILURE() << "expected a begin, a change and an end; the host heard " << own.size() << " events";
                continue;
            }
            EXPECT_EQ (own.front().kind, HostRecorder::Event::begin);
            EXPECT_EQ (own.back().kind, HostRecorder::Event::end);
            for (size_t i = 1; i + 1 < own.size(); ++i)
                EXPECT_EQ (own[i].kind, HostRecorder::Event::change) << "event " << i;
            EXPECT_EQ (own[own.size() - 2].value, now) << "the host is told the new value";
        }

        for (const auto& e : host.events)
            EXPECT_NE (std::find (expectedIndices.begin(), expectedIndices.end(), e.index), expectedIndices.end())
                << "nothing else is touched: parameter " << e.index;
    }
}

// A value typed that the knob already shows changes nothing and opens no
// gesture; nor does a click on the map away from the handles.
TEST_F (GestureEditor, NoChangeNoGesture)
{
    type ("angleLabel3", "0");
    const juce::Point<float> empty (map().xOfFrequency (25.0), map().yOfDirection (1.5));
    map().mouseDown (mouseEvent (map(), empty, empty));
    map().mouseDrag (mouseEvent (map(), empty.translated (30.0f, 10.0f), empty));
    map().mouseUp (mouseEvent (map(), empty.translated (30.0f, 10.0f), empty));
    EXPECT_TRUE (host.events.empty());
}
// A window closed while a knob is held (a host closing it, the user pressing a
// shortcut) ends the gesture it began exactly once: never left open (a host in
// touch or latch mode would keep the parameter held), never ended twice.
TEST_F (GestureEditor, ClosingTheWindowDuringAKnobDragEndsItsGesture)
{
    auto& knob = find<juce::Slider> ("gainSlider2");
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (mouseEvent (knob, centre, centre));
    knob.mouseDrag (mouseEvent (knob, centre.translated (0.0f, -20.0f), centre));
    editor.reset();

    const int index = processor.findParameterIndex ("gain2");
    int begins = 0, ends = 0;
    for (const auto& e : host.events)
    {
        begins += e.kind == HostRecorder::Event::begin && e.index == index ? 1 : 0;
        ends += e.kind == HostRecorder::Event::end && e.index == index ? 1 : 0;
    }
    EXPECT_EQ (begins, 1);
    EXPECT_EQ (ends, 1);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
