// The editor's undo and redo, A/B and presets, driven through its controls and
// keys as a user drives them, read back from the processor.
#include "EditorTestSupport.h"

#include "state/FactoryPresets.h"
#include "state/PresetFile.h"
#include "state/PresetFolder.h"

#include <cstdlib>

using namespace editortest;

// Warnings for deprecated declarations stay off from here to the matching end macro at the foot of
// the file.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
// The user's presets in a folder of the test's own.
struct ScratchDataHome
{
    // Only the temporary file's unique path is used, and it is used as a folder: the user's
    // presets go under it, and the destructor below removes it with everything in it.
    juce::TemporaryFile holder { "datahome" };
    juce::File folder = holder.getFile();
    // Both are read while the members are initialised, before the constructor body replaces the
    // variable. hadPrevious is needed because getEnvironmentVariable gives the same empty default
    // for an unset variable and for one set to empty.
    juce::String previous = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    bool hadPrevious = std::getenv ("XDG_DATA_HOME") != nullptr;

    // The 1 overwrites any value already set, so the presets the editor saves and the paths
    // presets() gives both land in this folder.
    ScratchDataHome() { setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1); }
    ~ScratchDataHome()
    {
        // Puts the variable back as it was, or removes it if it was unset, so later tests see the
        // machine's own data home.
        if (hadPrevious)
            setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("XDG_DATA_HOME");
        folder.deleteRecursively();
    }
    // Only names the path. Nothing here creates the folder, which is why the load test creates it
    // before writing a file into it.
    juce::File presets() const { return folder.getChildFile ("Trelvane/Presets"); }
};

// Each test gets one processor that lives for the whole test, and an editor that reopen() can
// throw away and rebuild on it.
struct UndoEditor : public ::testing::Test
{
    TrelvaneAudioProcessor processor;
    std::unique_ptr<TrelvaneAudioProcessorEditor> editor;

    void SetUp() override
    {
        processor.prepareToPlay (48000, 512);
        reopen();
    }

    void reopen()
    {
        // The old editor is destroyed before the new one is built, so two editors never sit on the
        // processor at once.
        editor.reset();
        editor = std::make_unique<TrelvaneAudioProcessorEditor> (processor);
        // Flushes the messages the opening posts, so every test starts from a settled editor.
        deliverPendingMessages();
    }

    template <typename ControlType>
    ControlType& find (const juce::String& name) { return control<ControlType> (*editor, name); }

    // Reads the stored value by parameter id as a double. Tests compare it exactly, casting to
    // float where the expected number is a float such as 0.35f.
    double stored (const char* id) { return processor.getStoredParameterValue (processor.findParameterIndex (id)); }

    // One whole gesture: press at the centre, drag up half the distance, drag up all of it, then
    // release. Screen y grows downwards, so up is a negative offset. The two drags give more than
    // one value inside the gesture, and one undo must still take them back as a whole.
    void dragKnob (const char* name, float pixelsUp)
    {
        auto& knob = find<juce::Slider> (name);
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDown (mouseEvent (knob, centre, centre));
        knob.mouseDrag (mouseEvent (knob, centre.translated (0.0f, -pixelsUp / 2), centre));
        knob.mouseDrag (mouseEvent (knob, centre.translated (0.0f, -pixelsUp), centre));
        knob.mouseUp (mouseEvent (knob, centre.translated (0.0f, -pixelsUp), centre));
        deliverPendingMessages();
    }

    void type (const char* labelName, const char* text)
    {
        auto& label = find<juce::Label> (labelName);
        // Return then commits the text through the label, and the messages it posts are flushed. A
        // failed ASSERT leaves only this helper, not the test.
        label.showEditor();
        auto* textEditor = label.getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        textEditor->setText (text);
        textEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        deliverPendingMessages();
    }

    void press (int key, juce::ModifierKeys modifiers)
    {
        // The editor must report the key as used; a key it does not use is left to the host.
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress (key, modifiers, 0)));
        deliverPendingMessages();
    }

    // The name prompt exists only while open.
    bool promptOpen()
    {
        // Null when no prompt exists, so the pointer is checked before its visibility.
        auto* prompt = findByName (*editor, "presetNamePrompt");
        return prompt != nullptr && prompt->isVisible();
    }

    void click (const char* name)
    {
        // triggerClick acts asynchronously in JUCE, so the click only takes effect once the
        // pending messages are delivered.
        find<juce::Button> (name).triggerClick();
        deliverPendingMessages();
    }
};

// commandModifier is Ctrl on Linux and Windows and Cmd on macOS. Shift is added for the redo
// shortcut.
const auto ctrl = juce::ModifierKeys::commandModifier;
const auto ctrlShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;

TEST_F (UndoEditor, KeysAndButtonsUndoAndRedoOneGestureAtATime)
{
    const double freq1 = stored ("freq1"), gain2 = stored ("gain2"), type3 = stored ("type3");
    EXPECT_FALSE (find<juce::Button> ("undoButton").isEnabled());

    // Three separate gestures on three bands (a drag, a typed value and a menu choice), so the
    // history holds three steps.
    dragKnob ("freqSlider1", 40.0f);
    type ("gainLabel2", "-6 dB");
    find<juce::ComboBox> ("typeCombo3").setSelectedId (9, juce::sendNotificationAsync);
    deliverPendingMessages();
    const double freq1After = stored ("freq1");
    ASSERT_NE (freq1After, freq1);
    // Typed gain maps as dB / 40 + 0.5, so -6 dB gives -0.15 + 0.5 = 0.35. The menu stores the
    // reciprocal of the item id, so id 9 gives 1/9.
    ASSERT_EQ ((float) stored ("gain2"), 0.35f);
    ASSERT_EQ ((float) stored ("type3"), 1.0f / 9.0f);
    EXPECT_TRUE (find<juce::Button> ("undoButton").isEnabled());
    EXPECT_FALSE (find<juce::Button> ("redoButton").isEnabled());

    // Undo takes the newest step first: the menu choice, then the typed gain, then the drag.
    press ('z', ctrl);
    EXPECT_EQ (stored ("type3"), type3);
    EXPECT_EQ (find<juce::ComboBox> ("typeCombo3").getSelectedId(), 7) << "the menu shows the undone type";
    click ("undoButton");
    EXPECT_EQ (stored ("gain2"), gain2);
    EXPECT_EQ (find<juce::Label> ("gainLabel2").getText(), "0.00 dB");
    // Upper-case Z with Ctrl undoes as well. After the third undo the history is empty, so the
    // undo button goes grey and redo lights.
    press ('Z', ctrl);
    EXPECT_EQ (stored ("freq1"), freq1);
    EXPECT_FALSE (find<juce::Button> ("undoButton").isEnabled());
    EXPECT_TRUE (find<juce::Button> ("redoButton").isEnabled());

    // Three ways to redo (Ctrl+Shift+Z, Ctrl+Y and the button) re-apply the steps oldest first.
    press ('z', ctrlShift);
    EXPECT_EQ (stored ("freq1"), freq1After);
    press ('y', ctrl);
    EXPECT_EQ ((float) stored ("gain2"), 0.35f);
    click ("redoButton");
    EXPECT_EQ ((float) stored ("type3"), 1.0f / 9.0f);
    EXPECT_FALSE (find<juce::Button> ("redoButton").isEnabled());

    // Other keys are left to the host.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys(), 0)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('x', ctrl, 0)));
}

TEST_F (UndoEditor, TheHistoryOutlivesTheEditor)
{
    const double width4 = stored ("width4");
    dragKnob ("widthSlider4", 30.0f);
    ASSERT_NE (stored ("width4"), width4);

    // The editor is destroyed and rebuilt. The undo button is lit in the new one, so the history
    // is kept by the processor, not by the editor.
    reopen();
    EXPECT_TRUE (find<juce::Button> ("undoButton").isEnabled());
    click ("undoButton");
    EXPECT_EQ (stored ("width4"), width4);
}

TEST_F (UndoEditor, ABSwitchesAndCopies)
{
    const double level5 = stored ("level5");
    // A is the active slot at first. Selecting B turns the copy button into B>A, which copies from
    // the slot shown to the other.
    EXPECT_TRUE (find<juce::Button> ("aButton").getToggleState());
    click ("bButton");
    EXPECT_TRUE (find<juce::Button> ("bButton").getToggleState());
    EXPECT_EQ (find<juce::Button> ("copyButton").getButtonText(), "B>A");
    EXPECT_EQ (stored ("level5"), level5) << "B starts as a copy of A";

    // Typing +3 dB into B moves level5 off the value A still holds.
    type ("levelLabel5", "+3");
    const double level5InB = stored ("level5");
    ASSERT_NE (level5InB, level5);

    click ("aButton");
    EXPECT_EQ (stored ("level5"), level5);
    EXPECT_EQ (find<juce::Label> ("levelLabel5").getText(), "0.00 dB");
    click ("aButton"); // already A: nothing
    EXPECT_EQ (stored ("level5"), level5);
    click ("bButton");
    EXPECT_EQ (stored ("level5"), level5InB);

    // B copied to A: both the same.
    click ("copyButton");
    // Switching to A now shows B's level, because the copy replaced A's values.
    click ("aButton");
    EXPECT_EQ (stored ("level5"), level5InB);

    // And the switch is a step: undo goes back to B.
    press ('z', ctrl);
    EXPECT_TRUE (find<juce::Button> ("bButton").getToggleState());
}

TEST_F (UndoEditor, SavesAndLoadsPresetsAndNeverOverwritesUnasked)
{
    // Declared inside the test, so the data home reverts and the scratch folder is removed when
    // the test ends.
    ScratchDataHome dataHome;
    // Opens the prompt, checks its tooltips, enters the name and presses Return. It returns
    // whether the prompt is still open, so false means the save went through and true means it was
    // held back.
    auto save = [&] (const char* name)
    {
        editor->openSavePrompt();
        EXPECT_TRUE (promptOpen());
        auto& field = find<juce::TextEditor> ("presetName");
        // Every tooltip says what its control does.
        EXPECT_GT (field.getTooltip().length(), 10);
        EXPECT_GT (find<juce::Button> ("presetSave").getTooltip().length(), 10);
        EXPECT_GT (find<juce::Button> ("presetCancel").getTooltip().length(), 10);
        field.setText (juce::String::fromUTF8 (name));
        field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        deliverPendingMessages();
        return promptOpen();
    };

    type ("gainLabel1", "+4");
    EXPECT_FALSE (save ("Bright")) << "saved, the prompt closes";
    const auto file = PresetFile::fileFor (dataHome.presets(), "Bright");
    ASSERT_TRUE (file.existsAsFile());
    // +4 dB stores 4/40 + 0.5 = 0.6, and the first stored value is gain1, which the file must
    // hold.
    EXPECT_EQ ((float) (*PresetFile::load (file).values)[0], 0.6f);

    // The same name again: not replaced until the user saves a second time.
    type ("gainLabel1", "-4");
    // -4 dB is typed first. The same name keeps the prompt open with the save button reading
    // Replace, and the file still holds 0.6. Only after Return confirms does it hold -4/40 + 0.5 =
    // 0.4.
    EXPECT_TRUE (save ("Bright"));
    EXPECT_EQ ((float) (*PresetFile::load (file).values)[0], 0.6f);
    EXPECT_EQ (find<juce::TextButton> ("presetSave").getButtonText(), "Replace");
    find<juce::TextEditor> ("presetName").keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    deliverPendingMessages();
    EXPECT_FALSE (promptOpen());
    EXPECT_EQ ((float) (*PresetFile::load (file).values)[0], 0.4f);

    // A name that cannot be a file name: refused with the reason, nothing written.
    EXPECT_TRUE (save ("Else/where"));
    EXPECT_TRUE (find<juce::Label> ("presetPromptMessage").getText().contains ("cannot hold"));
    // The folder holds one file, the Bright preset, and the slash made no Else subfolder either.
    EXPECT_EQ (dataHome.presets().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
    EXPECT_FALSE (dataHome.presets().getChildFile ("Else").exists());
    // Escape closes without saving.
    find<juce::TextEditor> ("presetName").keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    deliverPendingMessages();
    EXPECT_FALSE (promptOpen());
}

TEST_F (UndoEditor, LoadsPresetsAsOneStepAndRefusesDamagedOnesWithAMessage)
{
    ScratchDataHome dataHome;
    ASSERT_TRUE (dataHome.presets().createDirectory().wasOk());
    const auto damaged = dataHome.presets().getChildFile ("Damaged.xml");
    // The text breaks off inside an attribute, so the file cannot be read as XML.
    ASSERT_TRUE (damaged.replaceWithText ("<?xml version=\"1.0\"?>\n<MYPLUGINSETTINGS gain1=\"0.5\" freq1="));
    // The values in effect before the load, compared after the refused load and again after the
    // undo.
    const auto before = processor.getValuesInEffect();

    editor->loadPresetFile (damaged);
    EXPECT_TRUE (editor->getPresetMessage().contains ("not loaded")) << editor->getPresetMessage();
    EXPECT_TRUE (editor->getPresetMessage().contains ("Nothing changed"));
    // A refused load changes no value and leaves the undo history empty.
    EXPECT_EQ (processor.getValuesInEffect(), before);
    EXPECT_FALSE (processor.canUndoEdit());

    editor->loadFactoryPreset (0);
    deliverPendingMessages();
    EXPECT_EQ (processor.getValuesInEffect(), *FactoryPresets::load (0).values);
    EXPECT_TRUE (editor->getPresetMessage().isEmpty());
    // One undo brings back every value from before the factory preset, so a whole load is one
    // step.
    press ('z', ctrl);
    EXPECT_EQ (processor.getValuesInEffect(), before);
}
} // namespace

// Ends the span of silenced deprecation warnings opened at the top of the file.
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
