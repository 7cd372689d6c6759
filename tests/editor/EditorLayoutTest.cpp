// The editor as it opens: window size, every control's place, identity and
// class, the version label, the type menus' items, and the values shown.

#include "EditorTestSupport.h"

using namespace editortest;

// Silences deprecation warnings for everything between here and the matching end macro at the
// bottom of the file, which covers calls such as the processor's setParameter and addListener.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
// The five knob kinds must stay declared before the other kinds, because isKnob compares with
// levelKnob by enum order.
enum class Kind { gainKnob, freqKnob, widthKnob, angleKnob, levelKnob, valueLabel, typeCombo, bypassButton, soloButton };

// One expected control, taken from the design: its name, its class, its bounds, and what it
// reports in its property set.
struct ControlRow
{
    const char* name;
    Kind kind;
    // For knobs, combos and buttons these are bounds in the content component; for value labels x
    // and y are offsets that get added to the named knob's position.
    int x, y, width, height;
    const char* knob;      // for a value label: the knob it is placed from
    const char* parameter; // "" for value labels
    int index;             // knob strip index, 0 for other controls
};

// The design: knob sizes are the frame sizes of the knobs' film strips; value
// labels are placed by their offsets from their knobs' top-left corners (x and
// y below) and reach past the knobs' edges; buttons sit on the bottom line of
// the first output knob. Every control sits directly in the content component.
const ControlRow designLayout[] = {
    { "gainSlider1", Kind::gainKnob, 61, 25, 64, 71, "", "gain1", 1 },
    { "gainSlider2", Kind::gainKnob, 184, 29, 53, 63, "", "gain2", 2 },
    { "gainSlider3", Kind::gainKnob, 299, 31, 54, 64, "", "gain3", 3 },
    { "gainSlider4", Kind::gainKnob, 414, 28, 57, 68, "", "gain4", 4 },
    { "gainSlider5", Kind::gainKnob, 529, 29, 62, 63, "", "gain5", 5 },
    { "freqSlider1", Kind::freqKnob, 79, 107, 59, 68, "", "freq1", 6 },
    { "freqSlider2", Kind::freqKnob, 192, 110, 52, 65, "", "freq2", 7 },
    { "freqSlider3", Kind::freqKnob, 299, 109, 53, 66, "", "freq3", 8 },
    { "freqSlider4", Kind::freqKnob, 407, 107, 55, 68, "", "freq4", 9 },
    { "freqSlider5", Kind::freqKnob, 512, 107, 60, 68, "", "freq5", 10 },
    { "widthSlider1", Kind::widthKnob, 92, 185, 59, 68, "", "width1", 11 },
    { "widthSlider2", Kind::widthKnob, 195, 184, 55, 69, "", "width2", 12 },
    { "widthSlider3", Kind::widthKnob, 299, 185, 53, 67, "", "width3", 13 },
    { "widthSlider4", Kind::widthKnob, 401, 186, 58, 64, "", "width4", 14 },
    { "widthSlider5", Kind::widthKnob, 498, 185, 64, 68, "", "width5", 15 },
    { "angleSlider1", Kind::angleKnob, 104, 265, 62, 71, "", "angle1", 16 },
    { "angleSlider2", Kind::angleKnob, 202, 263, 56, 73, "", "angle2", 17 },
    { "angleSlider3", Kind::angleKnob, 301, 262, 52, 73, "", "angle3", 18 },
    { "angleSlider4", Kind::angleKnob, 393, 263, 58, 69, "", "angle4", 19 },
    { "angleSlider5", Kind::angleKnob, 483, 265, 61, 73, "", "angle5", 20 },
    { "levelSlider1", Kind::levelKnob, 127, 372, 59, 80, "", "level1", 21 },
    { "levelSlider2", Kind::levelKnob, 213, 372, 58, 77, "", "level2", 22 },
    { "levelSlider3", Kind::levelKnob, 299, 373, 57, 77, "", "level3", 23 },
    { "levelSlider4", Kind::levelKnob, 382, 372, 61, 78, "", "level4", 24 },
    { "levelSlider5", Kind::levelKnob, 466, 372, 61, 77, "", "level5", 25 },

    { "gainLabel1", Kind::valueLabel, 8, 52, 60, 20, "gainSlider1", "", 0 },
    { "gainLabel2", Kind::valueLabel, -1, 47, 60, 20, "gainSlider2", "", 0 },
    { "gainLabel3", Kind::valueLabel, -3, 46, 60, 20, "gainSlider3", "", 0 },
    { "gainLabel4", Kind::valueLabel, -7, 49, 60, 20, "gainSlider4", "", 0 },
    { "gainLabel5", Kind::valueLabel, -7, 48, 60, 20, "gainSlider5", "", 0 },
    { "freqLabel1", Kind::valueLabel, 5, 47, 60, 20, "freqSlider1", "", 0 },
    { "freqLabel2", Kind::valueLabel, -3, 44, 60, 20, "freqSlider2", "", 0 },
    { "freqLabel3", Kind::valueLabel, -3, 45, 60, 20, "freqSlider3", "", 0 },
    { "freqLabel4", Kind::valueLabel, -5, 47, 60, 20, "freqSlider4", "", 0 },
    { "freqLabel5", Kind::valueLabel, -6, 47, 60, 20, "freqSlider5", "", 0 },
    { "widthLabel1", Kind::valueLabel, 5, 46, 60, 20, "widthSlider1", "", 0 },
    { "widthLabel2", Kind::valueLabel, 0, 47, 60, 20, "widthSlider2", "", 0 },
    { "widthLabel3", Kind::valueLabel, -2, 46, 60, 20, "widthSlider3", "", 0 },
    { "widthLabel4", Kind::valueLabel, -4, 45, 60, 20, "widthSlider4", "", 0 },
    { "widthLabel5", Kind::valueLabel, -4, 45, 60, 20, "widthSlider5", "", 0 },
    { "angleLabel1", Kind::valueLabel, 8, 45, 60, 20, "angleSlider1", "", 0 },
    { "angleLabel2", Kind::valueLabel, 0, 47, 60, 20, "angleSlider2", "", 0 },
    { "angleLabel3", Kind::valueLabel, -6, 48, 60, 20, "angleSlider3", "", 0 },
    { "angleLabel4", Kind::valueLabel, -6, 47, 60, 20, "angleSlider4", "", 0 },
    { "angleLabel5", Kind::valueLabel, -6, 46, 60, 20, "angleSlider5", "", 0 },
    { "levelLabel1", Kind::valueLabel, 6, 51, 60, 20, "levelSlider1", "", 0 },
    { "levelLabel2", Kind::valueLabel, 0, 51, 60, 20, "levelSlider2", "", 0 },
    { "levelLabel3", Kind::valueLabel, -4, 50, 60, 20, "levelSlider3", "", 0 },
    { "levelLabel4", Kind::valueLabel, -5, 51, 60, 20, "levelSlider4", "", 0 },
    { "levelLabel5", Kind::valueLabel, -8, 51, 60, 20, "levelSlider5", "", 0 },

    { "typeCombo1", Kind::typeCombo, 123, 338, 57, 17, "", "type1", 0 },
    { "typeCombo2", Kind::typeCombo, 209, 338, 57, 17, "", "type2", 0 },
    { "typeCombo3", Kind::typeCombo, 296, 338, 57, 17, "", "type3", 0 },
    { "typeCombo4", Kind::typeCombo, 383, 338, 57, 17, "", "type4", 0 },
    { "typeCombo5", Kind::typeCombo, 470, 338, 57, 17, "", "type5", 0 },

    { "BP1", Kind::bypassButton, 141, 452, 21, 21, "", "bypass1", 0 },
    { "BP2", Kind::bypassButton, 223, 452, 21, 21, "", "bypass2", 0 },
    { "BP3", Kind::bypassButton, 302, 452, 21, 21, "", "bypass3", 0 },
    { "BP4", Kind::bypassButton, 381, 452, 21, 21, "", "bypass4", 0 },
    { "BP5", Kind::bypassButton, 460, 452, 21, 21, "", "bypass5", 0 },
    { "S1", Kind::soloButton, 167, 452, 21, 21, "", "solo1", 0 },
    { "S2", Kind::soloButton, 249, 452, 21, 21, "", "solo2", 0 },
    { "S3", Kind::soloButton, 328, 452, 21, 21, "", "solo3", 0 },
    { "S4", Kind::soloButton, 407, 452, 21, 21, "", "solo4", 0 },
    { "S5", Kind::soloButton, 490, 452, 21, 21, "", "solo5", 0 },
};

// This works only while the enumerators keep their order, so a new kind added before levelKnob
// would be counted as a knob.
bool isKnob (Kind kind) { return kind <= Kind::levelKnob; }

// Gain and level knobs share the GainSlider class, and bypass and solo buttons are both plain
// TextButtons, so these kinds cannot be told apart by class. The return after the switch covers
// values outside the enumerators.
bool hasExpectedClass (const juce::Component& c, Kind kind)
{
    switch (kind)
    {
        case Kind::gainKnob:
        case Kind::levelKnob:    return dynamic_cast<const GainSlider*> (&c) != nullptr;
        case Kind::freqKnob:     return dynamic_cast<const FreqSlider*> (&c) != nullptr;
        case Kind::widthKnob:    return dynamic_cast<const WidthSlider*> (&c) != nullptr;
        case Kind::angleKnob:    return dynamic_cast<const AngleSlider*> (&c) != nullptr;
        case Kind::valueLabel:   return dynamic_cast<const LabelWithSlider*> (&c) != nullptr;
        case Kind::typeCombo:    return dynamic_cast<const juce::ComboBox*> (&c) != nullptr;
        case Kind::bypassButton:
        case Kind::soloButton:   return dynamic_cast<const juce::TextButton*> (&c) != nullptr;
    }

    return false;
}

// The processor is declared before the editor, so on teardown the editor is destroyed first and
// never outlives the processor it was built from.
struct OpenEditor : public ::testing::Test
{
    TrelvaneAudioProcessor processor;
    std::unique_ptr<TrelvaneAudioProcessorEditor> editor;

    // Assumes the editor exists and its first child is the content component; calling this before
    // open() dereferences an empty pointer.
    juce::Component& content() { return *editor->getChildComponent (0); }
    // Replacing an existing editor builds the new one first and then destroys the old one.
    void open() { editor = std::make_unique<TrelvaneAudioProcessorEditor> (processor); }
};

TEST_F (OpenEditor, IsTheDesignSizeWithOneContentComponentAndTheVersionLabel)
{
    open();
    EXPECT_EQ (editor->getWidth(), 650);
    EXPECT_EQ (editor->getHeight(), 543);
    // The content, the corner grip that enlarges the window and the window
    // that shows tooltips.
    ASSERT_EQ (editor->getNumChildComponents(), 3);
    // Children are checked by position, so the grip and the tooltip window must be added after the
    // content, in this order.
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (editor->getChildComponent (1)), nullptr);
    EXPECT_NE (dynamic_cast<juce::TooltipWindow*> (editor->getChildComponent (2)), nullptr);
    EXPECT_EQ (content().getBounds(), juce::Rectangle<int> (0, 0, 650, 543));
    // An identity transform means the content is drawn at the design size with no scaling applied.
    EXPECT_TRUE (content().getTransform().isIdentity());

    // The version label is the only label expected to have an empty name. The loop keeps the last
    // match, so a second unnamed label would hide the first.
    juce::Label* version = nullptr;
    for (auto* child : content().getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getName().isEmpty())
            version = label;

    ASSERT_NE (version, nullptr);
    EXPECT_EQ (version->getText(), "v1.0.8");
    EXPECT_EQ (version->getBounds(), juce::Rectangle<int> (1, 528, 41, 12)) << "in the side strip, clear of the footer";
    EXPECT_EQ (version->findColour (juce::Label::textColourId), juce::Colour (0xff808080));
    EXPECT_EQ (version->getFont().getHeight(), 11.0f);
    EXPECT_EQ (version->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_TRUE (version->isVisible());
}

// Walks every design row, finds the control by name anywhere under the editor, and checks its
// class, bounds, visibility, parent and identity properties.
TEST_F (OpenEditor, EveryControlHasItsDesignBoundsParentClassAndIdentity)
{
    open();
    int seen = 0;

    for (const auto& row : designLayout)
    {
        // Tags each failure message with the row name, so a failure points at the control that
        // caused it.
        SCOPED_TRACE (row.name);
        auto* c = findByName (*editor, row.name);
        // The assertion ends the test at the first missing control, so reaching the final count
        // proves every row was found.
        ASSERT_NE (c, nullptr);
        ++seen;

        EXPECT_TRUE (hasExpectedClass (*c, row.kind));
        // For example, gainLabel1 has the offset (8, 52) from gainSlider1 at (61, 25), so its
        // expected bounds are (69, 77, 60, 20). Rows with an empty knob name keep a zero origin.
        const auto origin = row.knob[0] == 0 ? juce::Point<int>() : control<juce::Slider> (*editor, row.knob).getPosition();
        EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (row.x, row.y, row.width, row.height) + origin);
        EXPECT_TRUE (c->isVisible());
        // Finding the control by searching from the editor would also succeed for nested controls,
        // so this line pins each one directly to the content component.
        EXPECT_EQ (c->getParentComponent(), &content());

        const auto& props = c->getProperties();
        // Value labels carry no parameter of their own; they reach one only through their knob.
        if (row.kind == Kind::valueLabel)
        {
            EXPECT_FALSE (props.contains ("parameter"));
        }
        else
        {
            // The property must be stored as a string, not merely something that converts to the
            // right text.
            EXPECT_TRUE (props["parameter"].isString());
            EXPECT_EQ (props["parameter"].toString(), row.parameter);
        }

        if (isKnob (row.kind))
        {
            // The index must be stored as an int; combos, buttons and labels must have no index at
            // all.
            EXPECT_TRUE (props["index"].isInt());
            EXPECT_EQ ((int) props["index"], row.index);
        }
        else
        {
            EXPECT_FALSE (props.contains ("index"));
        }
    }

    // 65 is 25 knobs, 25 value labels, 5 type menus and 10 buttons.
    EXPECT_EQ (seen, 65);
}

// Children paint in order, so this sequence decides which control covers another where their
// bounds overlap.
TEST_F (OpenEditor, ContentChildrenAreInCreationOrderSoLaterControlsLieOnTop)
{
    open();
    juce::StringArray expected;
    // Each band adds its eight controls together, with the type menu before the level knob.
    for (int band = 1; band <= 5; ++band)
        for (auto name : { "gainSlider", "freqSlider", "widthSlider", "angleSlider", "typeCombo", "levelSlider", "BP", "S" })
            expected.add (name + juce::String (band));
    // The value labels above every knob, whose edges they reach past.
    for (auto row : rowWords)
        for (int band = 1; band <= 5; ++band)
            expected.add (row + juce::String ("Label") + juce::String (band));
    expected.add (""); // the version label has no name
    expected.add ("mapToggle");
    for (auto name : { "undoButton", "redoButton", "presetsButton", "aButton", "bButton", "copyButton", "presetMessage" })
        expected.add (name);
    expected.add ("typedValueMessage");

    // Names are compared in child order, so both a reordering and an extra or missing child fail
    // here.
    juce::StringArray actual;
    for (auto* child : content().getChildren())
        actual.add (child->getName());

    EXPECT_EQ (actual, expected);
}

TEST_F (OpenEditor, KnobsWorkOnTheNormalisedValueWithoutTextBoxes)
{
    open();
    for (const auto& row : designLayout)
    {
        if (! isKnob (row.kind))
            continue;

        SCOPED_TRACE (row.name);
        // The knobs hold the parameter's normalised value directly, with no text box; an interval
        // of 0 keeps the value continuous.
        auto& knob = control<juce::Slider> (*editor, row.name);
        EXPECT_EQ (knob.getMinimum(), 0.0);
        EXPECT_EQ (knob.getMaximum(), 1.0);
        EXPECT_EQ (knob.getInterval(), 0.0);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        // Looks up the knob's own parameter index through its parameter property and checks that a
        // double-click resets to that parameter's default.
        EXPECT_EQ (knob.getDoubleClickReturnValue(), ParameterTable::defaultValue (processor.findParameterIndex (knob.getProperties()["parameter"].toString())))
            << "its own parameter's default";
        EXPECT_EQ (knob.getNumChildComponents(), 0) << "its value label is not inside it, where its bounds would cut the text";

        // The label name comes from the knob name, so gainSlider1 pairs with gainLabel1. This
        // relies on every knob name containing "Slider".
        auto* label = dynamic_cast<LabelWithSlider*> (findByName (*editor, juce::String (row.name).replace ("Slider", "Label")));
        ASSERT_NE (label, nullptr);
        // The label must be bound to this exact knob object, not just to any knob with the same
        // value.
        EXPECT_EQ (label->boundSlider, &knob);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::white);
        EXPECT_EQ (label->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
        EXPECT_EQ (label->findColour (juce::Label::outlineColourId), juce::Colours::transparentBlack);
        EXPECT_FALSE (label->isEditableOnSingleClick());
        // Editing opens only on a double-click, and losing focus keeps the typed text instead of
        // discarding it.
        EXPECT_TRUE (label->isEditableOnDoubleClick());
        EXPECT_FALSE (label->doesLossOfFocusDiscardChanges());
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
    }
}

TEST_F (OpenEditor, AValueLabelBeingEditedShowsDarkTextOnAnOpaqueLightField)
{
    open();
    // Checks one label from each row, each in a different band.
    for (auto name : { "gainLabel2", "freqLabel5", "widthLabel1", "angleLabel3", "levelLabel4" })
    {
        SCOPED_TRACE (name);
        auto& l = control<juce::Label> (*editor, name);
        // Opens the text field so its own colours can be read; a closed label has no editor, and
        // the pointer would be null.
        l.showEditor();
        auto* field = l.getCurrentTextEditor();
        ASSERT_NE (field, nullptr);

        const auto background = field->findColour (juce::TextEditor::backgroundColourId);
        const auto text = field->findColour (juce::TextEditor::textColourId);
        EXPECT_TRUE (background.isOpaque());
        // Perceived brightness ranges from 0 to 1, so the background must be more than 0.6
        // brighter than the text, which means light behind dark.
        EXPECT_GT (background.getPerceivedBrightness() - text.getPerceivedBrightness(), 0.6f);
        // Passing true discards the edit, so the field is closed without any value being written.
        l.hideEditor (true);
    }
}

TEST_F (OpenEditor, TypeMenusOfferNineTypesAndButtonsToggle)
{
    open();
    // Item IDs run from 1 to 9 in menu order, since in a JUCE ComboBox an ID of 0 means that
    // nothing is selected.
    const std::pair<int, const char*> items[] = { { 1, "LP" },    { 2, "HP" },      { 3, "BP" },
                                                  { 4, "BP2" },   { 5, "Notch" },   { 6, "AllPass" },
                                                  { 7, "Peak" },  { 8, "LowShelf" }, { 9, "HighShelf" } };
    for (int band = 1; band <= 5; ++band)
    {
        SCOPED_TRACE (band);
        auto& box = control<juce::ComboBox> (*editor, "typeCombo" + juce::String (band));
        ASSERT_EQ (box.getNumItems(), 9);
        for (int i = 0; i < 9; ++i)
        {
            EXPECT_EQ (box.getItemId (i), items[i].first);
            EXPECT_EQ (box.getItemText (i), items[i].second);
        }

        auto& bypass = control<juce::TextButton> (*editor, "BP" + juce::String (band));
        auto& solo = control<juce::TextButton> (*editor, "S" + juce::String (band));
        EXPECT_EQ (bypass.getButtonText(), "X");
        EXPECT_EQ (solo.getButtonText(), "S");
        // Both buttons flip their own toggle state when clicked, rather than only sending a click.
        EXPECT_TRUE (bypass.getClickingTogglesState());
        EXPECT_TRUE (solo.getClickingTogglesState());
    }
}

TEST_F (OpenEditor, InstallsItsLookAndFeelOnItselfAndRemovesItWhenClosing)
{
    open();
    EXPECT_NE (dynamic_cast<TrelvaneLookAndFeel*> (&editor->getLookAndFeel()), nullptr);
    // The knob shows the same look and feel without setting its own, because a component uses its
    // parent's when it has none.
    EXPECT_NE (dynamic_cast<TrelvaneLookAndFeel*> (&control<juce::Slider> (*editor, "freqSlider3").getLookAndFeel()), nullptr);

    // After closing, the processor no longer talks to the editor: a change
    // message must reach nobody (a dangling listener would crash here).
    editor.reset();
    // Parameter 0 is gain1. If anything in the processor still pointed at the destroyed editor,
    // delivering this change would reach freed memory.
    processor.setParameter (0, 0.3f);
    deliverPendingMessages();
    // Reaching this line without a crash is the whole check.
    SUCCEED();
}

TEST_F (OpenEditor, ShowsNonDefaultParameterValues)
{
    // Parameters go eight per band in the order gain, freq, width, angle, level, type, bypass,
    // solo. So freq2 is 8 + 1 = 9, type2 is 8 + 5 = 13, and level5 is 32 + 4 = 36.
    processor.setParameter (0, 0.575f);             // gain1
    processor.setParameter (9, 0.5f);               // freq2
    processor.setParameter (18, 0.75f);             // width3
    processor.setParameter (27, 0.0f);              // angle4
    processor.setParameter (36, 1.0f);              // level5
    // A type is stored as 1/k for menu item k, so 1/8 selects item 8, LowShelf, and 1/2 selects
    // item 2, HP.
    processor.setParameter (5, (float) (1.0 / 8));  // type1: LowShelf
    processor.setParameter (13, (float) (1.0 / 2)); // type2: HP
    processor.setParameter (22, 1.0f);              // bypass3
    processor.setParameter (31, 1.0f);              // solo4
    // Messages are delivered before the editor opens, so it has to read the stored values while it
    // is being built, not catch up on later updates.
    deliverPendingMessages();
    open();

    struct Shown
    {
        const char* knob;
        const char* label;
        double value;
        const char* text;
    };
    // Values written as float literals match the float the parameter stores once widened to
    // double, which keeps the exact comparison valid. The last three rows are knobs that were
    // never set, so they show their defaults.
    const Shown shown[] = {
        { "gainSlider1", "gainLabel1", 0.575f, "3.00 dB" },  { "freqSlider2", "freqLabel2", 0.5, "593 Hz" },
        { "widthSlider3", "widthLabel3", 0.75, "Q: 2.125" }, { "angleSlider4", "angleLabel4", 0.0, "-45.0 deg" },
        { "levelSlider5", "levelLabel5", 1.0, "20.00 dB" },  { "freqSlider1", "freqLabel1", 0.1f, "33 Hz" },
        { "angleSlider3", "angleLabel3", 0.5, "0.0 deg" },   { "freqSlider5", "freqLabel5", 0.9f, "10.7 kHz" },
    };
    for (const auto& s : shown)
    {
        SCOPED_TRACE (s.knob);
        EXPECT_EQ (control<juce::Slider> (*editor, s.knob).getValue(), s.value);
        EXPECT_EQ (control<juce::Label> (*editor, s.label).getText(), s.text);
    }

    EXPECT_EQ (control<juce::ComboBox> (*editor, "typeCombo1").getSelectedId(), 8);
    EXPECT_EQ (control<juce::ComboBox> (*editor, "typeCombo1").getText(), "LowShelf");
    EXPECT_EQ (control<juce::ComboBox> (*editor, "typeCombo2").getSelectedId(), 2);
    // Type3 was never set, so item 7 is what its default value decodes to.
    EXPECT_EQ (control<juce::ComboBox> (*editor, "typeCombo3").getSelectedId(), 7);

    EXPECT_TRUE (control<juce::Button> (*editor, "BP3").getToggleState());
    // Setting bypass3 must not affect the solo button of the same band.
    EXPECT_FALSE (control<juce::Button> (*editor, "S3").getToggleState());
    EXPECT_TRUE (control<juce::Button> (*editor, "S4").getToggleState());
    EXPECT_FALSE (control<juce::Button> (*editor, "BP4").getToggleState());
}

// Stores 1/k for every item in turn and opens a fresh editor for each. Several of these ratios are
// inexact as floats, and each must still decode back to its own k.
TEST_F (OpenEditor, SelectsTheMenuItemOfEveryStoredTypeTheAllPassToo)
{
    for (int k = 1; k <= 9; ++k)
    {
        SCOPED_TRACE (k);
        processor.setParameter (21, (float) (1.0 / k)); // type3
        open();
        auto& box = control<juce::ComboBox> (*editor, "typeCombo3");
        EXPECT_EQ (box.getSelectedId(), k);
        // A non-empty text shows that an item is actually displayed, not just that an ID is
        // reported.
        EXPECT_NE (box.getText(), "");
        // Closing the editor before the next write means each new value is read when the next
        // editor is built.
        editor.reset();
    }
}

// Counts the notifications controls send to their listeners.
struct NotificationCounter : public juce::Slider::Listener,
                             public juce::ComboBox::Listener,
                             public juce::Button::Listener
{
    std::map<juce::String, int> counts;
    void sliderValueChanged (juce::Slider* s) override { ++counts[s->getName()]; }
    void comboBoxChanged (juce::ComboBox* b) override { ++counts[b->getName()]; }
    void buttonClicked (juce::Button* b) override { ++counts[b->getName()]; }
    // Button state changes such as hover or press are ignored, so only real clicks count.
    void buttonStateChanged (juce::Button*) override {}
};

// Opening the editor only shows values: no control notifies, so no type is
// written back (a stored 0.3 would have become 1/3).
TEST_F (OpenEditor, SendsNoNotificationFromAnyControl)
{
    // Notch is menu item 5, stored as 1/5, and HighShelf is item 9, stored as 1/9.
    processor.setParameter (13, (float) (1.0 / 5)); // type2: Notch
    processor.setParameter (37, (float) (1.0 / 9)); // type5: HighShelf
    // Delivering these messages before the host recorder attaches keeps the test's own writes out
    // of its record.
    deliverPendingMessages();

    HostRecorder host;
    processor.addListener (&host);
    open();

    NotificationCounter counter;
    for (const auto& row : designLayout)
    {
        auto* c = findByName (*editor, row.name);
        // A control of any class gets the listener it can take. The three casts are independent,
        // so a class matching more than one would be registered more than once.
        if (auto* s = dynamic_cast<juce::Slider*> (c)) s->addListener (&counter);
        if (auto* b = dynamic_cast<juce::ComboBox*> (c)) b->addListener (&counter);
        if (auto* b = dynamic_cast<juce::Button*> (c)) b->addListener (&counter);
    }

    // Pumps the message queue, so any asynchronous update the editor posted while opening reaches
    // the listeners before the counts are checked.
    deliverPendingMessages (200);

    EXPECT_TRUE (counter.counts.empty());

    // No parameter change and no start of a gesture may reach the host just from opening.
    EXPECT_TRUE (host.changes.empty());
    EXPECT_TRUE (host.gestureBegins.empty());

    // The gain knob is live only for the designs that use a gain.
    EXPECT_TRUE (control<juce::Slider> (*editor, "gainSlider1").isEnabled());
    // Band 2 now holds Notch, so its gain knob is disabled. Band 1 keeps its default type and band
    // 5 holds HighShelf, and both gain knobs stay enabled.
    EXPECT_FALSE (control<juce::Slider> (*editor, "gainSlider2").isEnabled());
    EXPECT_TRUE (control<juce::Slider> (*editor, "gainSlider5").isEnabled());
    // The exact match shows the stored value was not rewritten, not even to a nearby float.
    EXPECT_EQ (processor.getParameterValue ("type2"), (float) (1.0 / 5));
    EXPECT_EQ (processor.getParameterValue ("type5"), (float) (1.0 / 9));

    // The counter is a local that dies at the end of the test while the controls live on until
    // fixture teardown, so it must be detached here first.
    for (const auto& row : designLayout)
    {
        auto* c = findByName (*editor, row.name);
        if (auto* s = dynamic_cast<juce::Slider*> (c)) s->removeListener (&counter);
        if (auto* b = dynamic_cast<juce::ComboBox*> (c)) b->removeListener (&counter);
        if (auto* b = dynamic_cast<juce::Button*> (c)) b->removeListener (&counter);
    }
    // The processor outlives the local recorder, so the recorder must be detached before it goes
    // out of scope.
    processor.removeListener (&host);
}
} // namespace

// Closes the warning suppression opened at the top of the file.
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
