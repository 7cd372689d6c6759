// Values moving between the editor's controls and the processor, in both
// directions, and what the host is told on the way.

#include "EditorTestSupport.h"

#include <cmath>
#include <thread>

using namespace editortest;

// Deprecated-declaration warnings stay off up to the matching end macro at the foot of the file.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
// An open editor whose opening notifications have been delivered, with a
// recorder of everything the host hears from then on.
struct WiredEditor : public ::testing::Test
{
    TrelvaneAudioProcessor processor;
    std::unique_ptr<TrelvaneAudioProcessorEditor> editor;
    // Records each parameter change and each gesture begin and end that the processor sends its
    // listeners. Tests read or clear its lists.
    HostRecorder host;

    void SetUp() override
    {
        editor = std::make_unique<TrelvaneAudioProcessorEditor> (processor);
        deliverPendingMessages();
        // Attached only after the opening messages are delivered, so nothing the editor does while
        // opening shows in the recordings.
        processor.addListener (&host);
    }

    void TearDown() override
    {
        // Detached before the members are destroyed. The host member goes before the processor,
        // which must hold no pointer to it by then.
        processor.removeListener (&host);
        editor.reset();
    }

    juce::Slider& knob (const juce::String& name) { return control<juce::Slider> (*editor, name); }
    juce::Label& label (const juce::String& name) { return control<juce::Label> (*editor, name); }
    juce::ComboBox& combo (const juce::String& name) { return control<juce::ComboBox> (*editor, name); }
    juce::Button& button (const juce::String& name) { return control<juce::Button> (*editor, name); }
    // Reads the value the processor keeps for that id, as a float.
    float value (const char* id) { return processor.getParameterValue (id); }
};

TEST_F (WiredEditor, DraggingAKnobWritesItsParameterInsideOneHostGesture)
{
    auto& gain = knob ("gainSlider1");
    // The editor is itself a slider listener. Calling its drag callbacks directly stands in for
    // the mouse press and release around the two value changes.
    auto& asListener = static_cast<juce::Slider::Listener&> (*editor);

    asListener.sliderDragStarted (&gain);
    gain.setValue (0.6, juce::sendNotificationSync);
    gain.setValue (0.75, juce::sendNotificationSync);
    asListener.sliderDragEnded (&gain);

    // Each setValue inside the drag is one change the host hears, both at index 0 (gain1), and the
    // pair sits inside one gesture begin and one end. 0.75 reads as (0.75 - 0.5) × 40 = 10 dB.
    EXPECT_EQ (value ("gain1"), 0.75f);
    ASSERT_EQ (host.changes.size(), 2u);
    EXPECT_EQ (host.changes[0].index, 0);
    EXPECT_EQ (host.changes[0].value, 0.6f);
    EXPECT_EQ (host.changes[1].value, 0.75f);
    EXPECT_EQ (host.gestureBegins, std::vector<int> { 0 });
    EXPECT_EQ (host.gestureEnds, std::vector<int> { 0 });
    EXPECT_EQ (label ("gainLabel1").getText(), "10.00 dB");
}

TEST_F (WiredEditor, EveryKnobWritesItsOwnParameter)
{
    for (int band = 1; band <= 5; ++band)
        for (auto word : rowWords)
        {
            // Each parameter id is its row word plus the band number, and its knob is the row
            // word, Slider and the band number. Band 3, for example, gets 0.25 + 0.3 = 0.55.
            const auto id = word + juce::String (band);
            SCOPED_TRACE (id);
            // Only the change list is cleared, so each knob must produce exactly one change, at
            // its own parameter's index.
            host.changes.clear();
            knob (word + juce::String ("Slider") + juce::String (band)).setValue (0.25 + band * 0.1, juce::sendNotificationSync);

            const int index = processor.findParameterIndex (id);
            ASSERT_EQ (host.changes.size(), 1u);
            EXPECT_EQ (host.changes[0].index, index);
            EXPECT_EQ (processor.getParameter (index), (float) (0.25 + band * 0.1));
        }
}

TEST_F (WiredEditor, AChangeMadeByTheEditorIsNotEchoedBackButOtherChangesShow)
{
    auto& freq = knob ("freqSlider2");
    auto& width = knob ("widthSlider2");
    // The nearest float differs from this double, so a refresh that copied the stored float back
    // onto the knob would change its value. The exact comparison below shows whether that
    // happened.
    const double unrepresentable = 0.123456789; // not a 32-bit float

    freq.setValue (unrepresentable, juce::sendNotificationSync);
    // A second write from elsewhere before the message arrives: change
    // messages coalesce, and the one message must still show it.
    processor.setParameter (processor.findParameterIndex ("width2"), 0.9f);
    // One delivery has to carry both the editor's own write and the processor-side width write.
    deliverPendingMessages();

    EXPECT_EQ (freq.getValue(), unrepresentable) << "the knob already shows what is stored";
    EXPECT_EQ (width.getValue(), (double) 0.9f);
    EXPECT_EQ (label ("widthLabel2").getText(), width.getTextFromValue ((double) 0.9f));
    EXPECT_EQ (value ("freq2"), (float) unrepresentable);

    // A later refresh still moves width and still leaves freq's double untouched.
    processor.setParameter (processor.findParameterIndex ("width2"), 0.8f);
    deliverPendingMessages();
    EXPECT_EQ (width.getValue(), (double) 0.8f);
    EXPECT_EQ (freq.getValue(), unrepresentable);
}

// A program change (or automation) arriving while the user drags one knob:
// every other control shows the new values; the dragged knob stays under the
// user's hand.
TEST_F (WiredEditor, ARefreshDuringADragSkipsOnlyTheDraggedKnob)
{
    // Program 2 gets its own values and program 0 is selected again, so switching to 2 mid-drag
    // changes many controls at once.
    processor.setCurrentProgram (2);
    processor.setParameter (processor.findParameterIndex ("gain1"), 0.9f);
    processor.setParameter (processor.findParameterIndex ("freq3"), 0.7f);
    processor.setParameter (processor.findParameterIndex ("type4"), 1.0f);
    processor.setParameter (processor.findParameterIndex ("bypass5"), 1.0f);
    processor.setCurrentProgram (0);
    deliverPendingMessages();

    auto& gain = knob ("gainSlider1");
    auto& asListener = static_cast<juce::Slider::Listener&> (*editor);
    // The drag stays open while program 2 is selected and its refresh is delivered.
    asListener.sliderDragStarted (&gain);
    gain.setValue (0.3, juce::sendNotificationSync);
    processor.setCurrentProgram (2);
    deliverPendingMessages();

    EXPECT_EQ (gain.getValue(), 0.3) << "no feedback onto the knob being dragged";
    EXPECT_EQ (knob ("freqSlider3").getValue(), (double) 0.7f);
    // type4 = 1.0 is 1/1, which is item 1. bypass5 = 1.0 lights BP5.
    EXPECT_EQ (combo ("typeCombo4").getSelectedId(), 1);
    EXPECT_TRUE (button ("BP5").getToggleState());

    // Ending the drag and then making an unrelated write gives a refresh that now includes the
    // gain knob.
    asListener.sliderDragEnded (&gain);
    processor.setParameter (processor.findParameterIndex ("width1"), 0.2f);
    deliverPendingMessages();
    EXPECT_EQ (gain.getValue(), (double) value ("gain1")) << "after the drag the knob follows again";
}

// A choice in the menu is one change the host hears, inside its gesture, so
// its automation lane, generic view and undo follow the user's choice.
TEST_F (WiredEditor, TypeMenuWritesTheReciprocalTellsTheHostAndGatesTheGainKnob)
{
    struct Case
    {
        const char* menuText;
        int id;
        bool gainLive;
    };
    // Each id stores 1/id; Notch, id 5, stores 0.2. The gain knob is live only for ids 7, 8 and 9:
    // Peak and the two shelves.
    const Case cases[] = { { "LowShelf", 8, true }, { "Notch", 5, false }, { "LP", 1, false }, { "Peak", 7, true },
                           { "HP", 2, false },      { "BP", 3, false },    { "BP2", 4, false }, { "HighShelf", 9, true } };

    auto& box = combo ("typeCombo2");
    const int type2 = processor.findParameterIndex ("type2");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.menuText);
        // Clears the gesture lists as well as the changes, since all of them are compared each
        // round.
        host.clear();
        // The synchronous notification makes the write and its gesture happen before the checks.
        box.setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (box.getText(), c.menuText);
        EXPECT_EQ (value ("type2"), (float) (1.0 / c.id));
        EXPECT_EQ (knob ("gainSlider2").isEnabled(), c.gainLive);
        EXPECT_TRUE (knob ("gainSlider1").isEnabled()) << "another band's knob is untouched";

        ASSERT_EQ (host.changes.size(), 1u);
        EXPECT_EQ (host.changes[0].index, type2);
        EXPECT_EQ (host.changes[0].value, (float) (1.0 / c.id));
        EXPECT_EQ (host.gestureBegins, std::vector<int> { type2 });
        EXPECT_EQ (host.gestureEnds, std::vector<int> { type2 });
    }
}

TEST_F (WiredEditor, ATypeMenuWithoutSelectionWritesNothing)
{
    // 1/12: a type value past the nine designs, which no item shows.
    processor.setParameter (processor.findParameterIndex ("type4"), (float) (1.0 / 12));
    deliverPendingMessages();

    // Id 0 means no item is selected, and the refresh that set it wrote nothing back.
    EXPECT_EQ (combo ("typeCombo4").getSelectedId(), 0);
    EXPECT_EQ (value ("type4"), (float) (1.0 / 12)) << "the stored type stays";

    // 0.05 is 1/20, also past every item, and it is stored as written.
    processor.setParameter (processor.findParameterIndex ("type4"), 0.05f);
    deliverPendingMessages();
    EXPECT_EQ (value ("type4"), 0.05f);

    // The refresh after it still works: nothing was left pending.
    processor.setParameter (processor.findParameterIndex ("gain4"), 0.25f);
    deliverPendingMessages();
    EXPECT_EQ (knob ("gainSlider4").getValue(), 0.25);
}

TEST_F (WiredEditor, BypassAndSoloButtonsWriteOneAndZeroAndTellTheHost)
{
    for (auto name : { "BP3", "S1", "BP5", "S4" })
    {
        SCOPED_TRACE (name);
        auto& b = button (name);
        // Each button names its parameter in the property "parameter", so the id and the index
        // come from the button itself.
        const auto id = b.getProperties()["parameter"].toString();
        const int index = processor.findParameterIndex (id);

        host.changes.clear();
        // Two clicks, each delivered: the first stores 1 and lights the button, the second stores
        // 0 and darkens it. That makes exactly two changes in all, both at that index.
        b.triggerClick();
        deliverPendingMessages();
        EXPECT_TRUE (b.getToggleState());
        EXPECT_EQ (processor.getParameterValue (id), 1.0f);

        b.triggerClick();
        deliverPendingMessages();
        EXPECT_FALSE (b.getToggleState());
        EXPECT_EQ (processor.getParameterValue (id), 0.0f);

        ASSERT_EQ (host.changes.size(), 2u);
        EXPECT_EQ (host.changes[0].index, index);
        EXPECT_EQ (host.changes[0].value, 1.0f);
        EXPECT_EQ (host.changes[1].index, index);
        EXPECT_EQ (host.changes[1].value, 0.0f);
    }
}

TEST_F (WiredEditor, TypingIntoAValueLabelMovesTheKnobAndThenTheParameter)
{
    auto& l = label ("gainLabel1");
    l.showEditor();
    auto* textEditor = l.getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    textEditor->setText ("12");
    // Return commits the text, so the label closes its editor and the knob takes the parsed value.
    textEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    deliverPendingMessages();

    EXPECT_EQ (l.getCurrentTextEditor(), nullptr);
    // Gain maps as dB / 40 + 0.5, so 12 dB gives 0.3 + 0.5 = 0.8. That is also the float stored in
    // gain1, at index 0.
    EXPECT_EQ (knob ("gainSlider1").getValue(), 12.0 / 40 + 0.5);
    EXPECT_EQ (l.getText(), "12.00 dB");
    EXPECT_EQ (value ("gain1"), 0.8f);
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (host.changes[0].index, 0);
}

TEST_F (WiredEditor, TypedValuesGoThroughTheKnobsParserAndAreLimited)
{
    struct Case
    {
        const char* labelName;
        const char* parameter;
        const char* typed;
        double knobValue;
        const char* shown;
    };
    // Frequency maps logarithmically between 16 Hz and 22 kHz as log(f/16) / log(22000/16): 1000
    // Hz gives log 62.5 / log 1375 ≈ 4.135 / 7.226 ≈ 0.572. Angle 90 is past the end and is
    // limited to 1.0, shown as 45.0 deg. -30 dB is limited to 0.0, shown as -20.00 dB. 3 dB gives
    // 3/40 + 0.5 = 0.575.
    const Case cases[] = {
        { "freqLabel4", "freq4", "1000", std::log (1000.0 / 16) / std::log (22000.0 / 16), "1000 Hz" },
        { "freqLabel3", "freq3", "10.0 kHz", std::log (10000.0 / 16) / std::log (22000.0 / 16), "10.0 kHz" },
        { "angleLabel2", "angle2", "90", 1.0, "45.0 deg" },    // limited
        { "levelLabel5", "level5", "-30 dB", 0.0, "-20.00 dB" }, // limited
        { "gainLabel3", "gain3", "3", 0.575, "3.00 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        auto& l = label (c.labelName);
        // Set with a synchronous notification, the label hands the text to its bound slider at
        // once, so the knob and the shown text change before any message is delivered.
        l.setText (c.typed, juce::sendNotificationSync);
        EXPECT_NEAR (dynamic_cast<LabelWithSlider&> (l).boundSlider->getValue(), c.knobValue, 1e-12);
        EXPECT_EQ (l.getText(), c.shown);
        EXPECT_NE (value (c.parameter), (float) c.knobValue) << "the knob passes the value on asynchronously";

        deliverPendingMessages();
        // After delivery the parameter holds the knob's value to float precision.
        EXPECT_NEAR (value (c.parameter), (float) c.knobValue, 1e-7);
    }

    // Text that a Q knob cannot read leaves it where it is.
    auto& q = label ("widthLabel1");
    // The text cannot be parsed, so the knob stays at 0.5 and the label shows the knob's text
    // again.
    q.setText ("wide", juce::sendNotificationSync);
    EXPECT_EQ (knob ("widthSlider1").getValue(), 0.5);
    EXPECT_EQ (q.getText(), "Q: 0.500");
}

TEST_F (WiredEditor, ProcessorSideChangesRefreshKnobsLabelsMenusAndButtons)
{
    processor.setParameter (processor.findParameterIndex ("gain2"), 1.0f);
    processor.setParameter (processor.findParameterIndex ("width3"), 0.25f);
    // type1 = 0.5 is 1/2, which is item 2 and has no live gain.
    processor.setParameter (processor.findParameterIndex ("type1"), 0.5f);
    processor.setParameter (processor.findParameterIndex ("bypass4"), 1.0f);
    processor.setParameter (processor.findParameterIndex ("solo5"), 1.0f);
    deliverPendingMessages();

    EXPECT_EQ (knob ("gainSlider2").getValue(), 1.0);
    EXPECT_EQ (label ("gainLabel2").getText(), "20.00 dB");
    EXPECT_EQ (knob ("widthSlider3").getValue(), 0.25);
    EXPECT_EQ (label ("widthLabel3").getText(), "Q: 0.300");
    EXPECT_EQ (combo ("typeCombo1").getSelectedId(), 2);
    EXPECT_FALSE (knob ("gainSlider1").isEnabled()) << "the menu's own notification gates the gain knob";
    EXPECT_EQ (value ("type1"), 0.5f);
    EXPECT_TRUE (button ("BP4").getToggleState());
    EXPECT_TRUE (button ("S5").getToggleState());
    // A solo on band 5 does not light band 4's solo button.
    EXPECT_FALSE (button ("S4").getToggleState());
    EXPECT_TRUE (host.changes.empty()) << "a refresh writes nothing the host must hear";

    // Automation from another thread arrives through the deferred message.
    std::thread automation ([this] { processor.setParameter (processor.findParameterIndex ("angle5"), 0.25f); });
    automation.join();
    // The other thread's write reaches the editor only through the posted message, so messages are
    // delivered after the join.
    deliverPendingMessages (120);
    EXPECT_EQ (knob ("angleSlider5").getValue(), 0.25);
    // Angle runs linearly from -45 deg at 0 to 45 deg at 1, so 0.25 gives -45 + 0.25 × 90 = -22.5
    // deg.
    EXPECT_EQ (label ("angleLabel5").getText(), "-22.5 deg");
}

TEST_F (WiredEditor, SelectingAProgramShowsItsValues)
{
    processor.setCurrentProgram (3);
    processor.setParameter (processor.findParameterIndex ("freq1"), 0.5f);
    processor.setParameter (processor.findParameterIndex ("level3"), 0.0f);
    processor.setParameter (processor.findParameterIndex ("type5"), 0.25f);
    processor.setParameter (processor.findParameterIndex ("bypass2"), 1.0f);
    // Back on program 0, the controls must show program 0's values, not the ones just written to
    // program 3.
    processor.setCurrentProgram (0);
    deliverPendingMessages();

    EXPECT_EQ (knob ("freqSlider1").getValue(), (double) 0.1f);
    EXPECT_EQ (combo ("typeCombo5").getSelectedId(), 7);
    EXPECT_FALSE (button ("BP2").getToggleState());

    processor.setCurrentProgram (3);
    deliverPendingMessages();
    EXPECT_EQ (knob ("freqSlider1").getValue(), 0.5);
    // Frequency maps back as 16 × (22000/16)^value, so 0.5 gives 16 × √1375 ≈ 16 × 37.08 ≈ 593 Hz.
    EXPECT_EQ (label ("freqLabel1").getText(), "593 Hz");
    EXPECT_EQ (knob ("levelSlider3").getValue(), 0.0);
    EXPECT_EQ (label ("levelLabel3").getText(), "-20.00 dB");
    // type5 = 0.25 is 1/4, which is item 4, BP2, a type without live gain.
    EXPECT_EQ (combo ("typeCombo5").getText(), "BP2");
    EXPECT_FALSE (knob ("gainSlider5").isEnabled());
    EXPECT_TRUE (button ("BP2").getToggleState());
}
// Opening the editor shows the stored types; it writes none of them, so the
// saved state is the same before and after.
TEST (EditorTypeMenus, OpeningTheEditorWritesNoTypeValue)
{
    TrelvaneAudioProcessor processor;
    processor.setParameter (processor.findParameterIndex ("type1"), 0.3f);
    // Neither value is exactly an item's reciprocal. 1/0.3 ≈ 3.33 shows as item 3 and 1/0.13 ≈
    // 7.69 as item 7, even though 1/8 = 0.125 lies nearer to 0.13 than 1/7 does.
    processor.setParameter (processor.findParameterIndex ("type3"), 0.13f);
    juce::MemoryBlock before, after;
    processor.getStateInformation (before);

    {
        // The editor's scope closes before the second state read, so its destruction is covered
        // too.
        TrelvaneAudioProcessorEditor editor (processor);
        deliverPendingMessages();
        EXPECT_EQ (control<juce::ComboBox> (editor, "typeCombo1").getSelectedId(), 3);
        EXPECT_EQ (control<juce::ComboBox> (editor, "typeCombo3").getSelectedId(), 7);
        EXPECT_TRUE (control<juce::Slider> (editor, "gainSlider3").isEnabled());
        EXPECT_FALSE (control<juce::Slider> (editor, "gainSlider1").isEnabled());
    }

    processor.getStateInformation (after);
    EXPECT_EQ (processor.getParameterValue ("type1"), 0.3f);
    // Identical state bytes show that opening the editor did not round either type to its item's
    // reciprocal.
    EXPECT_EQ (before, after);
}

// Automation (from the audio thread) moves a type, the editor shows it, and
// automation moves it again before the message loop runs: the newest value
// stays and is what the menu shows.
TEST_F (WiredEditor, ARefreshedMenuDoesNotWriteAStaleTypeBack)
{
    const int type1 = processor.findParameterIndex ("type1");
    // Runs the write on a new thread and joins it at once, so the change comes from off the
    // message thread but has finished before the next line.
    const auto automate = [&] (float value) { std::thread ([&] { processor.setParameter (type1, value); }).join(); };

    automate (0.5f);
    // A direct call refreshes the editor now, before the second write, and the menu then shows
    // item 2 for 0.5.
    editor->changeListenerCallback (&processor);
    EXPECT_EQ (combo ("typeCombo1").getSelectedId(), 2);

    automate (0.125f);
    // The second write, 1/8, lands before the first refresh's messages are delivered, and none of
    // those messages may write 0.5 back.
    deliverPendingMessages (120);
    EXPECT_EQ (value ("type1"), 0.125f);
    EXPECT_EQ (combo ("typeCombo1").getSelectedId(), 8);
    // Item 8 is a shelf type, so band 1's gain knob is live again.
    EXPECT_TRUE (knob ("gainSlider1").isEnabled());
}

// The buttons light exactly when the engine bypasses or solos the band.
TEST_F (WiredEditor, ButtonsFollowTheEnginesRules)
{
    struct Case { float stored; bool bypassLit, soloLit; };
    // Bypass lights for any value other than zero, as 0.5 and 0.999 show, while solo lights only
    // at 1. A stored -1 becomes 0.
    const Case cases[] = {
        { 0.0f, false, false },
        { 1.0f, true, true },
        { 0.5f, true, false },
        { 0.999f, true, false },
        { -1.0f, false, false }, // limited to 0 on the way in
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        processor.setParameter (processor.findParameterIndex ("bypass2"), c.stored);
        processor.setParameter (processor.findParameterIndex ("solo2"), c.stored);
        deliverPendingMessages();
        EXPECT_EQ (button ("BP2").getToggleState(), c.bypassLit);
        EXPECT_EQ (button ("S2").getToggleState(), c.soloLit);

        // A new editor must read the same states while it is being built, without any message
        // being delivered.
        TrelvaneAudioProcessorEditor reopened (processor);
        EXPECT_EQ (control<juce::Button> (reopened, "BP2").getToggleState(), c.bypassLit);
        EXPECT_EQ (control<juce::Button> (reopened, "S2").getToggleState(), c.soloLit);
    }
}
// The menu delivers a user's choice asynchronously; a refresh that runs first
// (automation of another knob) must neither undo the choice nor keep it from
// being written.
TEST_F (WiredEditor, AChoiceInTheMenuSurvivesARefreshBeforeItArrives)
{
    // The width write leaves a refresh pending when the asynchronous menu choice is made, so one
    // delivery runs both.
    processor.setParameter (processor.findParameterIndex ("width2"), 0.3f);
    combo ("typeCombo1").setSelectedId (8, juce::sendNotificationAsync);
    deliverPendingMessages();

    // Item 8 stores 1/8 = 0.125.
    EXPECT_EQ (value ("type1"), 0.125f);
    EXPECT_EQ (combo ("typeCombo1").getSelectedId(), 8);
    EXPECT_EQ (knob ("widthSlider2").getValue(), (double) 0.3f);
}

// Automation of the knob being dragged shows on it once the drag ends.
TEST_F (WiredEditor, AKnobCatchesUpWhenItsDragEnds)
{
    auto& gain = knob ("gainSlider3");
    auto& asListener = static_cast<juce::Slider::Listener&> (*editor);
    asListener.sliderDragStarted (&gain);
    gain.setValue (0.3, juce::sendNotificationSync);
    processor.setParameter (processor.findParameterIndex ("gain3"), 0.9f);
    // The write is delivered while the drag is open, so the knob keeps the user's 0.3.
    deliverPendingMessages();
    EXPECT_EQ (gain.getValue(), 0.3);

    // Ending the drag alone, with no message delivered, brings the knob and its label to the
    // stored 0.9.
    asListener.sliderDragEnded (&gain);
    EXPECT_EQ (gain.getValue(), (double) 0.9f);
    EXPECT_EQ (label ("gainLabel3").getText(), gain.getTextFromValue ((double) 0.9f));
}

// The engine bypasses for any stored value that is not zero, however small;
// the button reads the same full value.
TEST_F (WiredEditor, ATinyBypassValueFromAStateLightsTheButton)
{
    // 1e-50 lies below the smallest positive float, about 1.4e-45, so it would read as zero in a
    // float. Both the lit button and the engine's bypass need the value kept in a wider type.
    const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS bypass1=\"1e-50\" current_program=\"0\"/>");
    juce::MemoryOutputStream block;
    // The state block as setStateInformation reads it here: a fixed leading word, the text's UTF-8
    // byte count, the text, and a trailing zero byte.
    block.writeInt (0x21324356);
    block.writeInt ((int) text.getNumBytesAsUTF8());
    block << text;
    block.writeByte (0);
    processor.setStateInformation (block.getData(), (int) block.getDataSize());
    deliverPendingMessages();

    // One cleared stereo block of 64 samples is processed, so the band chain takes up the loaded
    // bypass before it is read.
    processor.prepareToPlay (48000, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);
    // bandBypass[0] is band 1's flag in the chain that processed the block.
    ASSERT_TRUE (processor.getBandChain().bandBypass[0]);
    EXPECT_TRUE (button ("BP1").getToggleState());
}
} // namespace

// Ends the span of silenced deprecation warnings.
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
