#include "editor/TrelvaneAudioProcessorEditor.h"

#include "editor/EmbeddedWindowSizeHints.h"

#include "controls/EmbeddedTypeface.h"
#include "controls/KnobImages.h"
#include "dsp/BandSettings.h"
#include "plugin/TrelvaneAudioProcessor.h"
#include "state/ParameterTable.h"
#include "state/FactoryPresets.h"
#include "state/ParameterText.h"
#include "state/PresetFolder.h"

#include <cmath>
#include <functional>
#include <utility>

namespace
{
constexpr int numBands = TrelvaneAudioProcessorEditor::numBands;

// Design coordinates of each knob's top-left corner, by row (gain, frequency,
// Q, angle, output level) and band. A knob's size is always its strip's frame.
constexpr juce::Point<int> knobPositions[5][numBands] = {
    { { 61, 25 },  { 184, 29 },  { 299, 31 },  { 414, 28 },  { 529, 29 } },
    { { 79, 107 }, { 192, 110 }, { 299, 109 }, { 407, 107 }, { 512, 107 } },
    { { 92, 185 }, { 195, 184 }, { 299, 185 }, { 401, 186 }, { 498, 185 } },
    { { 104, 265 }, { 202, 263 }, { 301, 262 }, { 393, 263 }, { 483, 265 } },
    { { 127, 372 }, { 213, 372 }, { 299, 373 }, { 382, 372 }, { 466, 372 } },
};

// Position of each value label from its knob's top-left corner, same rows
// and bands.
constexpr juce::Point<int> valueLabelOffsets[5][numBands] = {
    { { 8, 52 }, { -1, 47 }, { -3, 46 }, { -7, 49 }, { -7, 48 } },
    { { 5, 47 }, { -3, 44 }, { -3, 45 }, { -5, 47 }, { -6, 47 } },
    { { 5, 46 }, { 0, 47 },  { -2, 46 }, { -4, 45 }, { -4, 45 } },
    { { 8, 45 }, { 0, 47 },  { -6, 48 }, { -6, 47 }, { -6, 46 } },
    { { 6, 51 }, { 0, 51 },  { -4, 50 }, { -5, 51 }, { -8, 51 } },
};

constexpr int typeComboX[numBands] = { 123, 209, 296, 383, 470 };
constexpr int typeComboY = 338;

// Bypass button x relative to the middle of the band's output knob, in button
// widths; the row leans towards the centre of the panel.
constexpr double bypassOffsetInButtons[numBands] = { -0.7, -0.9, -1.2, -1.5, -1.7 };
constexpr double lastSoloOffsetInButtons = -0.3;

const char* const rowWords[] = { "gain", "freq", "width", "angle", "level" };

// What each row's knob does and takes, for its tooltip and for the message
// after a typed value that cannot be read.
const char* const rowTips[] = {
    "gain of the band's filter (peak and shelves)", "frequency", "Q: the width of the band",
    "angle: the direction in the stereo field the band works on", "output level of the band"
};
const char* const rowExamples[] = { "-6, -6 dB, +3", "1.2k, 10k, 1.2 kHz, 500 Hz", "0.7, Q 0.7", "45, 45 deg, -30",
                                    "-6, -6 dB, +3" };
constexpr int typedValueMessageMs = 3000;
constexpr int tooltipDelayMs = 700;
constexpr int gripSize = 16;

// The type menu's item id for a stored type value: the reciprocal, truncated;
// the small offset keeps a value such as 1/7 rounded to float from truncating
// to the id below. Values whose reciprocal is out of any sensible range give 0.
int typeIdFromValue (double value)
{
    const double reciprocal = 1.0 / (value - 0.001);
    return std::abs (reciprocal) < 1.0e6 ? (int) reciprocal : 0;
}

// Peak and the two shelves are the designs that use the gain knob.
bool typeUsesGain (int itemId)
{
    return itemId == 7 || itemId == 8 || itemId == 9;
}

// The map toggle sits in the bottom panel, right of the title, clear of
// every control.
const juce::Rectangle<int> mapToggleBounds (552, 519, 44, 16);
const juce::Rectangle<int> versionPlateBounds (1, 528, 41, 12);

// The footer's other controls, in the same style as the map toggle: undo,
// redo and presets left of the title, A, B and the copy above the toggle.
const juce::Rectangle<int> undoBounds (52, 498, 42, 16);
const juce::Rectangle<int> redoBounds (98, 498, 42, 16);
const juce::Rectangle<int> presetsBounds (52, 519, 88, 16);
const juce::Rectangle<int> aBounds (462, 519, 20, 16);
const juce::Rectangle<int> bBounds (486, 519, 20, 16);
const juce::Rectangle<int> copyBounds (510, 519, 38, 16);
// Above the title, over the footer's top edge.
const juce::Rectangle<int> presetMessageBounds (50, 478, 550, 16);
constexpr int presetMessageMs = 5000;

// The preset menu's item ids: factory presets, then the user's.
constexpr int saveItemId = 1;
constexpr int factoryItemBase = 100;
constexpr int userItemBase = 1000;

juce::String parameterIdOf (const juce::Component& control)
{
    return control.getProperties()["parameter"].toString();
}
} // namespace

//==============================================================================
class TrelvaneAudioProcessorEditor::ResizeGrip : public juce::ResizableCornerComponent,
                                                 public juce::SettableTooltipClient
{
public:
    using juce::ResizableCornerComponent::ResizableCornerComponent;

    // Faint until the mouse is over it, so that users find it without it
    // marking the picture.
    void paint (juce::Graphics& g) override
    {
        if (isMouseOverOrDragging())
        {
            juce::ResizableCornerComponent::paint (g);
            return;
        }
        g.beginTransparencyLayer (idleOpacity);
        juce::ResizableCornerComponent::paint (g);
        g.endTransparencyLayer();
    }

    static constexpr float idleOpacity = 0.35f;

    // The window may not outgrow the screen it is on now. While the grip is
    // held there are no tooltips: with the framework's tooltip window
    // watching the mouse, a grip drag in a real X11 window stopped after its
    // first step (tests/editor/window_test.py).
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (auto* editor = dynamic_cast<TrelvaneAudioProcessorEditor*> (getParentComponent()))
        {
            editor->updateSizeLimits();
            editor->showTooltips (false);
        }
        juce::ResizableCornerComponent::mouseDown (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        juce::ResizableCornerComponent::mouseUp (e);
        if (auto* editor = dynamic_cast<TrelvaneAudioProcessorEditor*> (getParentComponent()))
            editor->showTooltips (true);
    }

    void mouseEnter (const juce::MouseEvent& e) override
    {
        juce::ResizableCornerComponent::mouseEnter (e);
        repaint();
    }

    void mouseExit (const juce::MouseEvent& e) override
    {
        juce::ResizableCornerComponent::mouseExit (e);
        repaint();
    }
};

//==============================================================================
TrelvaneAudioProcessorEditor::TrelvaneAudioProcessorEditor (TrelvaneAudioProcessor& p)
    : juce::AudioProcessorEditor (p), eqProcessor (&p)
{
    // Sizing during construction must not count as the user's enlargement.
    const double keptScale = eqProcessor->editorScale;

    valueLabelWidth = 60;
    valueLabelHeight = 20;
    comboWidth = 57;
    comboHeight = 17;
    buttonWidth = 21;
    buttonHeight = 21;
    eqProcessor->addChangeListener (this);

    contentComponent = std::make_unique<juce::Component>();
    contentComponent->setBounds (0, 0, designWidth, designHeight);
    addAndMakeVisible (*contentComponent);

    setSize (designWidth, designHeight);

    for (int i = 0; i < numBands; ++i)
    {
        const auto band = juce::String (i + 1);

        gainSliders[i] = std::make_unique<GainSlider> ("gainSlider" + band);
        addKnob (*gainSliders[i], gainRow, i);
        addValueLabel (gainLabels[i], *gainSliders[i], "gainLabel" + band, gainRow, i);

        freqSliders[i] = std::make_unique<FreqSlider> ("freqSlider" + band);
        addKnob (*freqSliders[i], freqRow, i);
        addValueLabel (freqLabels[i], *freqSliders[i], "freqLabel" + band, freqRow, i);

        widthSliders[i] = std::make_unique<WidthSlider> ("widthSlider" + band);
        addKnob (*widthSliders[i], widthRow, i);
        addValueLabel (widthLabels[i], *widthSliders[i], "widthLabel" + band, widthRow, i);

        angleSliders[i] = std::make_unique<AngleSlider> ("angleSlider" + band);
        addKnob (*angleSliders[i], angleRow, i);
        addValueLabel (angleLabels[i], *angleSliders[i], "angleLabel" + band, angleRow, i);

        addTypeCombo (i);

        levelSliders[i] = std::make_unique<GainSlider> ("levelSlider" + band);
        addKnob (*levelSliders[i], levelRow, i);
        addValueLabel (levelLabels[i], *levelSliders[i], "levelLabel" + band, levelRow, i);

        addButtons (i);
    }

    // A value label reaches past the edges of its knob, so it lies in the
    // content component, above every knob, rather than inside its knob, whose
    // bounds would cut off the ends of a wide value ("-12.00 dB" shown as
    // "12.00 dB").
    for (auto* rowOfLabels : { gainLabels, freqLabels, widthLabels, angleLabels, levelLabels })
        for (int i = 0; i < numBands; ++i)
            contentComponent->addAndMakeVisible (*rowOfLabels[i]);

    versionLabel.setColour (juce::Label::textColourId, juce::Colours::grey);
    versionLabel.setFont (EmbeddedTypeface::plain (11.0f));
    versionLabel.setJustificationType (juce::Justification::centred);
    // In the dark side strip, left of the footer (which starts at x 43).
    versionLabel.setBounds (versionPlateBounds);
    contentComponent->addAndMakeVisible (versionLabel);
    versionLabel.setText (juce::String ("v") + JucePlugin_VersionString, juce::dontSendNotification);

    mapToggle.setName ("mapToggle");
    mapToggle.setButtonText ("MAP");
    mapToggle.setTooltip ("Show the level of every frequency and direction in the stereo field");
    mapToggle.setClickingTogglesState (true);
    mapToggle.setBounds (mapToggleBounds);
    mapToggle.onClick = [this] { setMapOpen (mapToggle.getToggleState()); };
    contentComponent->addAndMakeVisible (mapToggle);

    addFooterControls();

    setLookAndFeel (&editorLookAndFeel);

    // Hosts may resize the window within the limits; the grip in the corner
    // is the user's own handle for it.
    setResizable (true, false);
    setConstrainer (&sizeLimits);
    resizeGrip = std::make_unique<ResizeGrip> (this, &sizeLimits);
    addAndMakeVisible (*resizeGrip);
    resizeGrip->setAlwaysOnTop (true);
    resizeGrip->setTooltip ("Drag to enlarge or shrink the window");
    // Taking the keyboard (the window wants it, for undo and redo) while the
    // grip is pressed stopped its drag in a real X11 window after one step.
    resizeGrip->setMouseClickGrabsKeyboardFocus (false);
    // Placed now: the window may keep its size from here on, and then
    // resized() would never put the grip in its corner.
    resizeGrip->setBounds (getWidth() - gripSize, getHeight() - gripSize, gripSize, gripSize);

    typedValueMessage.setName ("typedValueMessage");
    typedValueMessage.setFont (EmbeddedTypeface::plain (11.0f));
    typedValueMessage.setJustificationType (juce::Justification::centred);
    typedValueMessage.setColour (juce::Label::backgroundColourId, juce::Colour (0xe0a01818));
    typedValueMessage.setColour (juce::Label::textColourId, juce::Colours::white);
    typedValueMessage.setInterceptsMouseClicks (false, false);
    contentComponent->addChildComponent (typedValueMessage);
    typedValueMessage.setAlwaysOnTop (true);

    // The map's state and the enlargement last as long as this plug-in
    // instance, across closing and reopening the window.
    eqProcessor->editorScale = keptScale;
    setMapOpen (eqProcessor->editorMapOpen);

    // A click anywhere in the window gives it the keyboard, for the undo
    // and redo keys.
    setWantsKeyboardFocus (true);

    showTooltips (true);
}

void TrelvaneAudioProcessorEditor::showTooltips (bool shouldShow)
{
    if (shouldShow && tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);
    else if (! shouldShow)
        tooltipWindow.reset();
}

TrelvaneAudioProcessorEditor::~TrelvaneAudioProcessorEditor()
{
    // A knob still held when the window closes ends its gesture here, once.
    // The knob itself would end its drag only while being destroyed, calling
    // back into this editor after its destructor has run.
    if (auto* knob = std::exchange (draggedKnob, nullptr))
    {
        knob->removeListener (this);
        if (const int index = parameterIndexOf (*knob); index >= 0)
            eqProcessor->endParameterChangeGesture (index);
    }

    // The base class keeps a pointer to the limits, which go first.
    setConstrainer (nullptr);
    setLookAndFeel (nullptr);
    eqProcessor->removeChangeListener (this);
}

//==============================================================================
void TrelvaneAudioProcessorEditor::addKnob (juce::Slider& knob, Row row, int band)
{
    const int index = 5 * row + band + 1;

    const auto strip = KnobImages::getStrip (index);
    knobWidth = strip.getWidth();
    knobHeight = KnobImages::frameHeight (strip);

    contentComponent->addAndMakeVisible (knob);
    knob.addListener (this);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // Double-click (or Alt-click) returns the knob to its parameter's own
    // default, as one gesture.
    const auto parameterId = rowWords[row] + juce::String (band + 1);
    knob.setDoubleClickReturnValue (true, ParameterTable::defaultValue (eqProcessor->findParameterIndex (parameterId)));
    knob.setTooltip ("Band " + juce::String (band + 1) + " " + rowTips[row]
                     + ". Drag up or down (Shift: fine), or use the wheel; double-click: default");
    const auto position = knobPositions[row][band];
    knob.setBounds (position.x, position.y, knobWidth, knobHeight);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, valueLabelWidth, valueLabelHeight);

    knob.getProperties().set ("parameter", parameterId);
    knob.getProperties().set ("index", index);

    knob.setValue (eqProcessor->getParameterValue (parameterId), juce::dontSendNotification);
    knob.addMouseListener (this, false);
}

void TrelvaneAudioProcessorEditor::addValueLabel (std::unique_ptr<LabelWithSlider>& label, juce::Slider& knob,
                                                  const juce::String& labelName, Row row, int band)
{
    label = std::make_unique<LabelWithSlider> (labelName, juce::String());
    label->addListener (this);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // While typing, the text sits in an opaque field like the look-and-feel's
    // slider text boxes: dark text over the knob's dark value well would be
    // unreadable.
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::beige);
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    label->setEditable (false, true, false);
    label->setJustificationType (juce::Justification::centred);
    // Placed by its offset from the knob's corner; the constructor adds it to
    // the content component once every knob is there.
    const auto position = knob.getPosition() + valueLabelOffsets[row][band];
    label->setBounds (position.x, position.y, valueLabelWidth, valueLabelHeight);
    label->boundSlider = &knob;
    label->setTooltip ("Double-click to type a value, e.g. " + juce::String (rowExamples[row]));
    label->setText (knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);
    label->addMouseListener (this, false);
}

void TrelvaneAudioProcessorEditor::addTypeCombo (int band)
{
    auto& box = typeCombos[band];
    box = std::make_unique<juce::ComboBox> ("typeCombo" + juce::String (band + 1));
    contentComponent->addAndMakeVisible (*box);
    box->addListener (this);
    box->setBounds (typeComboX[band], typeComboY, comboWidth, comboHeight);

    box->addItem ("LP", 1);
    box->addItem ("HP", 2);
    box->addItem ("BP", 3);
    box->addItem ("BP2", 4);
    box->addItem ("Notch", 5);
    box->addItem ("AllPass", 6);
    box->addItem ("Peak", 7);
    box->addItem ("LowShelf", 8);
    box->addItem ("HighShelf", 9);

    box->getProperties().set ("parameter", "type" + juce::String (band + 1));
    box->setTooltip ("Band " + juce::String (band + 1) + " filter type: low-pass, high-pass, band-pass, "
                     "notch, all-pass, peak or shelf (gain only for peak and shelves)");
    showType (band);
}

// Shows the stored type without writing it back: only a user's choice in the
// menu writes a type. A menu whose selection differs from what the editor last
// showed holds a user's choice whose notification is still on its way; it is
// left for comboBoxChanged to write.
void TrelvaneAudioProcessorEditor::showType (int band)
{
    auto& box = *typeCombos[band];
    if (box.getSelectedId() != shownTypeIds[band])
        return;

    const int itemId = typeIdFromValue (eqProcessor->getParameterValue ("type" + juce::String (band + 1)));
    shownTypeIds[band] = itemId;
    box.setSelectedId (itemId, juce::dontSendNotification);
    gainSliders[band]->setEnabled (typeUsesGain (itemId));
}

void TrelvaneAudioProcessorEditor::showSwitches (int band)
{
    // The buttons light exactly when the engine bypasses or solos the band.
    bypassButtons[band]->setToggleState (eqProcessor->isBandBypassSet (band), juce::dontSendNotification);
    soloButtons[band]->setToggleState (eqProcessor->isBandSoloSet (band), juce::dontSendNotification);
}

void TrelvaneAudioProcessorEditor::addButtons (int band)
{
    const auto bandText = juce::String (band + 1);
    const auto& outputKnob = *levelSliders[band];
    const double outputKnobMiddle = outputKnob.getX() + 0.5 * outputKnob.getWidth();
    const int buttonY = levelSliders[0]->getBottom();

    auto setUp = [this] (juce::TextButton& button, const juce::String& text, const juce::String& parameterId)
    {
        button.setButtonText (text);
        contentComponent->addAndMakeVisible (button);
        button.addListener (this);
        button.getProperties().set ("parameter", parameterId);
        button.setClickingTogglesState (true);
    };

    auto& bypass = bypassButtons[band];
    bypass = std::make_unique<juce::TextButton> ("BP" + bandText);
    setUp (*bypass, "X", "bypass" + bandText);
    bypass->setTooltip ("Bypass band " + bandText + ": it passes the sound unchanged while lit");
    bypass->setBounds ((int) (outputKnobMiddle + bypassOffsetInButtons[band] * buttonWidth), buttonY,
                       buttonWidth, buttonHeight);

    auto& solo = soloButtons[band];
    solo = std::make_unique<juce::TextButton> ("S" + bandText);
    setUp (*solo, "S", "solo" + bandText);
    solo->setTooltip ("Solo band " + bandText + ": while any band is soloed, only soloed bands shape the sound");
    const int soloX = band < numBands - 1 ? bypass->getX() + bypass->getWidth() + 5
                                          : (int) (outputKnobMiddle + lastSoloOffsetInButtons * buttonWidth);
    solo->setBounds (soloX, buttonY, buttonWidth, buttonHeight);

    showSwitches (band);
}

//==============================================================================
void TrelvaneAudioProcessorEditor::mouseDown (const juce::MouseEvent&) {}
void TrelvaneAudioProcessorEditor::mouseDrag (const juce::MouseEvent&) {}
void TrelvaneAudioProcessorEditor::mouseUp (const juce::MouseEvent&) {}

void TrelvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    // Under the content's transform, so that the picture's set is chosen by the
    // scale it is finally drawn at.
    g.addTransform (contentComponent->getTransform());
    KnobImages::drawBackground (g);
}

int TrelvaneAudioProcessorEditor::currentDesignHeight() const noexcept
{
    return designHeight + (isMapOpen() ? StereoMapPanel::panelHeight : 0);
}

double TrelvaneAudioProcessorEditor::updateSizeLimits()
{
    const int h = currentDesignHeight();
    const double largest = WindowScaleLimit::largestScaleFor (WindowScaleLimit::userAreaFor (*this), designWidth, h);
    sizeLimits.setFixedAspectRatio ((double) designWidth / (double) h);
    sizeLimits.setSizeLimits (designWidth / 2, h / 2,
                              juce::roundToInt (designWidth * largest), juce::roundToInt (h * largest));
    return largest;
}

void TrelvaneAudioProcessorEditor::setMapOpen (bool shouldBeOpen)
{
    if (shouldBeOpen && mapPanel == nullptr)
    {
        mapPanel = std::make_unique<StereoMapPanel> (*eqProcessor);
        mapPanel->setBounds (0, designHeight, designWidth, StereoMapPanel::panelHeight);
        contentComponent->addChildComponent (*mapPanel);
    }
    if (mapPanel != nullptr)
        mapPanel->setVisible (shouldBeOpen);

    eqProcessor->editorMapOpen = shouldBeOpen;
    mapToggle.setToggleState (shouldBeOpen, juce::dontSendNotification);
    contentComponent->setSize (designWidth, currentDesignHeight());
    const double largestThatFits = updateSizeLimits();

    // Our own resize keeps the enlargement as it is: rounding to whole pixels
    // must not creep it down with every toggle. Only where the window would
    // not fit the screen is it smaller, for as long as that lasts: the user's
    // enlargement is kept for when the map closes again.
    const double scale = juce::jmin (juce::jlimit (1.0, largestScale, eqProcessor->editorScale), largestThatFits);
    const juce::ScopedValueSetter<bool> ownSize (settingOwnSize, true);
    setSize (juce::roundToInt (designWidth * scale), juce::roundToInt (currentDesignHeight() * scale));
    if (mapPanel != nullptr && shouldBeOpen)
        mapPanel->parametersChanged();
}

void TrelvaneAudioProcessorEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int designH = currentDesignHeight();

    // Fit the design into the window: smaller windows scale it down, larger
    // ones up to twice the design size; what is left over stays black around
    // the centred design.
    const float designScale = (float) juce::jmin (largestScale, juce::jmin (w / (double) designWidth, h / (double) designH));
    const float tx = ((float) w - (float) designWidth * designScale) * 0.5f;
    const float ty = ((float) h - (float) designH * designScale) * 0.5f;

    if (resizeGrip != nullptr)
        resizeGrip->setBounds (w - gripSize, h - gripSize, gripSize, gripSize);

    // A window at least as large as the design is the user's enlargement,
    // kept for this instance.
    if (designScale >= 1.0f && w > 0 && h > 0 && ! settingOwnSize)
        eqProcessor->editorScale = designScale;

    const auto transform = juce::AffineTransform::scale (designScale).translated (tx, ty);

    if (! transform.isSingularity())
    {
        contentComponent->setTransform (transform);
        repaint();
    }
}

void TrelvaneAudioProcessorEditor::parentSizeChanged()
{
    // The LV2 wrapper sizes its window to the editor after each of the
    // editor's own size changes, and to the host's size when the host
    // resizes it; either way the window's size hints now say the editor's
    // size, for hosts that fit the window into theirs (suil).
    if (eqProcessor->wrapperType == juce::AudioProcessor::wrapperType_LV2)
        EmbeddedWindowSizeHints::publish (*this, getWidth(), getHeight());
}

//==============================================================================
LabelWithSlider* TrelvaneAudioProcessorEditor::valueLabelOf (const juce::Slider& knob) const
{
    for (auto* rowOfLabels : { gainLabels, freqLabels, widthLabels, angleLabels, levelLabels })
        for (int i = 0; i < numBands; ++i)
            if (rowOfLabels[i] != nullptr && rowOfLabels[i]->boundSlider == &knob)
                return rowOfLabels[i].get();
    return nullptr;
}

int TrelvaneAudioProcessorEditor::parameterIndexOf (const juce::Component& control) const
{
    return eqProcessor->findParameterIndex (parameterIdOf (control));
}

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

// One change the host hears inside a gesture of its own: hosts recording
// automation in touch or latch mode, and their undo, take only changes made
// inside a gesture.
void TrelvaneAudioProcessorEditor::writeAsOneGesture (int index, float value)
{
    if (index < 0)
        return;

    eqProcessor->beginParameterChangeGesture (index);
    eqProcessor->setParameterNotifyingHost (index, value);
    eqProcessor->endParameterChangeGesture (index);
}

void TrelvaneAudioProcessorEditor::sliderValueChanged (juce::Slider* knob)
{
    // A drag (or the wheel, or a double-click) is one gesture from its start
    // to its end; any other change, such as a typed value arriving through
    // the knob, is a gesture of its own.
    const int index = parameterIndexOf (*knob);
    if (knob == draggedKnob)
        eqProcessor->setParameterNotifyingHost (index, (float) knob->getValue());
    else
        writeAsOneGesture (index, (float) knob->getValue());

    if (auto* valueLabel = valueLabelOf (*knob))
        valueLabel->setText (knob->getTextFromValue (knob->getValue()), juce::dontSendNotification);
}

void TrelvaneAudioProcessorEditor::sliderDragStarted (juce::Slider* knob)
{
    draggedKnob = knob;
    const int index = parameterIndexOf (*knob);

    if (index >= 0)
        eqProcessor->beginParameterChangeGesture (index);
}

void TrelvaneAudioProcessorEditor::sliderDragEnded (juce::Slider* knob)
{
    const int index = parameterIndexOf (*knob);

    if (index >= 0)
        eqProcessor->endParameterChangeGesture (index);

    // Automation or a program change during the drag was not shown on this
    // knob; now it is.
    if (draggedKnob == knob)
    {
        draggedKnob = nullptr;
        if (auto* valueLabel = valueLabelOf (*knob))
            refreshKnob (*knob, *valueLabel, parameterIdOf (*knob));
    }
}

void TrelvaneAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    const auto parameterId = parameterIdOf (*box);
    const int band = parameterId.removeCharacters ("type").getIntValue() - 1;
    if (band < 0 || band >= numBands)
        return;

    // Only a user's choice reaches here: the editor shows values without
    // notifying. The same item as shown has nothing new to write (rewriting
    // would only replace the stored value by the item's rounded reciprocal),
    // and no item selected has nothing to say.
    const int itemId = box->getSelectedId();
    if (itemId <= 0 || itemId == shownTypeIds[band])
        return;

    shownTypeIds[band] = itemId;
    writeAsOneGesture (eqProcessor->findParameterIndex (parameterId), (float) (1.0 / itemId));

    gainSliders[band]->setEnabled (typeUsesGain (itemId));
}

void TrelvaneAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    writeAsOneGesture (parameterIndexOf (*button), button->getToggleState() ? 1.0f : 0.0f);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

void TrelvaneAudioProcessorEditor::labelTextChanged (juce::Label* label)
{
    auto* valueLabel = dynamic_cast<LabelWithSlider*> (label);

    if (valueLabel == nullptr || valueLabel->boundSlider == nullptr)
        return;

    // Read as hosts read their texts, units and all. A text that names no
    // value changes nothing and says why, next to the label.
    auto* knob = valueLabel->boundSlider;
    const auto typed = label->getText();
    const int index = parameterIndexOf (*knob);
    if (const auto typedValue = ParameterText::valueFromText (index, typed))
    {
        typedValueMessage.setVisible (false);
        knob->setValue (*typedValue, juce::sendNotification);
    }
    else
    {
        showTypedValueMessage (*valueLabel, typed);
    }

    label->setText (knob->getTextFromValue (knob->getValue()), juce::dontSendNotification);
}

void TrelvaneAudioProcessorEditor::showTypedValueMessage (const juce::Label& valueLabel, const juce::String& typed)
{
    const auto row = [&]
    {
        int r = 0;
        for (auto* rowOfLabels : { gainLabels, freqLabels, widthLabels, angleLabels, levelLabels })
        {
            for (int i = 0; i < numBands; ++i)
                if (rowOfLabels[i].get() == &valueLabel)
                    return r;
            ++r;
        }
        return 0;
    }();
    const auto shown = typed.trim().isEmpty() ? juce::String ("nothing") : "\"" + typed.trim().substring (0, 12) + "\"";
    typedValueMessage.setText ("Cannot read " + shown + ": try " + rowExamples[row], juce::dontSendNotification);
    constexpr int width = 210, height = 16;
    const auto above = valueLabel.getBounds().withSizeKeepingCentre (width, height).withBottomY (valueLabel.getY() - 1);
    typedValueMessage.setBounds (above.constrainedWithin (juce::Rectangle<int> (0, 0, designWidth, designHeight)));
    typedValueMessage.setVisible (true);

    // Hidden after a while, unless a later message replaced it.
    const int serial = ++typedValueMessageSerial;
    juce::Component::SafePointer<TrelvaneAudioProcessorEditor> editor (this);
    juce::Timer::callAfterDelay (typedValueMessageMs, [editor, serial]
    {
        if (editor != nullptr && editor->typedValueMessageSerial == serial)
            editor->typedValueMessage.setVisible (false);
    });
}

void TrelvaneAudioProcessorEditor::refreshKnob (juce::Slider& knob, juce::Label& label, const juce::String& parameterId)
{
    // The knob under the user's hand is theirs until the drag ends; a knob
    // that already shows the stored value (as the 32-bit value the parameter
    // interface stores) keeps its own finer position.
    const float stored = eqProcessor->getParameterValue (parameterId);
    if (&knob == draggedKnob || (float) knob.getValue() == stored)
        return;

    knob.setValue ((double) stored, juce::dontSendNotification);
    label.setText (knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);
}

// Change messages coalesce: one may carry the editor's own write together with
// automation or a program change. So every control that differs from its
// stored value is refreshed, whatever caused the message.
void TrelvaneAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    for (int i = 0; i < numBands; ++i)
    {
        const auto band = juce::String (i + 1);

        refreshKnob (*gainSliders[i], *gainLabels[i], "gain" + band);
        refreshKnob (*freqSliders[i], *freqLabels[i], "freq" + band);
        refreshKnob (*widthSliders[i], *widthLabels[i], "width" + band);
        refreshKnob (*angleSliders[i], *angleLabels[i], "angle" + band);
        showType (i);
        refreshKnob (*levelSliders[i], *levelLabels[i], "level" + band);
        showSwitches (i);
    }

    if (mapPanel != nullptr)
        mapPanel->parametersChanged();
    refreshFooter();
}

//==============================================================================
void TrelvaneAudioProcessorEditor::addFooterControls()
{
    auto setUp = [this] (juce::TextButton& button, const char* name, const char* text, juce::Rectangle<int> bounds,
                         const char* tip, std::function<void()> action)
    {
        button.setName (name);
        button.setButtonText (text);
        button.setTooltip (tip);
        button.setBounds (bounds);
        button.onClick = std::move (action);
        // Clicking a footer button leaves the keyboard with the window.
        button.setWantsKeyboardFocus (false);
        contentComponent->addAndMakeVisible (button);
    };
    setUp (undoButton, "undoButton", "UNDO", undoBounds, "Undo the last change made here (Ctrl+Z)", [this] { undo(); });
    setUp (redoButton, "redoButton", "REDO", redoBounds, "Redo the change undone (Ctrl+Shift+Z or Ctrl+Y)", [this] { redo(); });
    setUp (presetsButton, "presetsButton", "PRESETS", presetsBounds,
           "Load a factory preset or one of yours, or save the settings as a preset", [this] { showPresetMenu(); });
    setUp (aButton, "aButton", "A", aBounds, "Settings A: click to switch to them from B",
           [this] { if (eqProcessor->getComparison().isBActive()) eqProcessor->switchComparison(); refreshFooter(); });
    setUp (bButton, "bButton", "B", bBounds, "Settings B: click to switch to them from A (B starts as a copy of A)",
           [this] { if (! eqProcessor->getComparison().isBActive()) eqProcessor->switchComparison(); refreshFooter(); });
    setUp (copyButton, "copyButton", "A>B", copyBounds, "Copy the settings in effect to the other of A and B",
           [this] { eqProcessor->copyComparisonToOther(); refreshFooter(); });

    presetMessage.setName ("presetMessage");
    presetMessage.setFont (EmbeddedTypeface::plain (11.0f));
    presetMessage.setJustificationType (juce::Justification::centred);
    presetMessage.setColour (juce::Label::backgroundColourId, juce::Colour (0xe0202224));
    presetMessage.setColour (juce::Label::textColourId, juce::Colours::white);
    presetMessage.setInterceptsMouseClicks (false, false);
    presetMessage.setBounds (presetMessageBounds);
    contentComponent->addChildComponent (presetMessage);
    presetMessage.setAlwaysOnTop (true);


    refreshFooter();
}

void TrelvaneAudioProcessorEditor::refreshFooter()
{
    undoButton.setEnabled (eqProcessor->canUndoEdit());
    redoButton.setEnabled (eqProcessor->canRedoEdit());
    const auto& comparison = eqProcessor->getComparison();
    aButton.setToggleState (! comparison.isBActive(), juce::dontSendNotification);
    bButton.setToggleState (comparison.isBActive(), juce::dontSendNotification);
    copyButton.setButtonText (juce::String::charToString (comparison.activeName()) + ">"
                              + juce::String::charToString (comparison.otherName()));
}

void TrelvaneAudioProcessorEditor::undo()
{
    eqProcessor->undoEdit();
    refreshFooter();
}

void TrelvaneAudioProcessorEditor::redo()
{
    eqProcessor->redoEdit();
    refreshFooter();
}

bool TrelvaneAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    if (! modifiers.isCommandDown() || modifiers.isAltDown())
        return false;
    const auto code = key.getKeyCode();
    const bool z = code == 'Z' || code == 'z', y = code == 'Y' || code == 'y';
    if (z && ! modifiers.isShiftDown())
        undo();
    else if ((z && modifiers.isShiftDown()) || (y && ! modifiers.isShiftDown()))
        redo();
    else
        return false;
    return true;
}

void TrelvaneAudioProcessorEditor::showPresetMenu()
{
    juce::PopupMenu menu;
    menu.addItem (saveItemId, "Save as preset...");
    menu.addSectionHeader ("Factory presets");
    for (int i = 0; i < FactoryPresets::size(); ++i)
        menu.addItem (factoryItemBase + i, FactoryPresets::entry (i).name);

    const auto folder = PresetFolder::userFolder();
    const auto files = PresetFolder::list (folder);
    menu.addSectionHeader ("Your presets");
    if (folder == juce::File())
        menu.addItem (-1, "(" + juce::String (PresetFolder::noFolder) + ")", false);
    else if (files.isEmpty())
        menu.addItem (-1, "(none yet in " + folder.getFullPathName() + ")", false);
    for (int i = 0; i < files.size(); ++i)
        menu.addItem (userItemBase + i, PresetFolder::nameOf (files[i]));

    juce::Component::SafePointer<TrelvaneAudioProcessorEditor> editor (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetsButton),
                        [editor, files] (int result)
                        {
                            if (editor == nullptr || result <= 0)
                                return;
                            if (result == saveItemId)
                                editor->openSavePrompt();
                            else if (result >= userItemBase)
                                editor->loadPresetFile (files[result - userItemBase]);
                            else if (result >= factoryItemBase)
                                editor->loadFactoryPreset (result - factoryItemBase);
                        });
}

void TrelvaneAudioProcessorEditor::openSavePrompt()
{
    if (namePrompt == nullptr)
    {
        namePrompt = std::make_unique<PresetNamePrompt>();
        // Over the knobs, in the middle of the design.
        namePrompt->setBounds ((designWidth - PresetNamePrompt::width) / 2, 200, PresetNamePrompt::width,
                               PresetNamePrompt::height);
        namePrompt->exists = [] (const juce::String& name)
        {
            return PresetFile::fileFor (PresetFolder::userFolder(), name).exists();
        };
        namePrompt->save = [this] (const juce::String& name, bool replaceExisting)
        {
            auto result = PresetFile::save (PresetFolder::userFolder(), name, eqProcessor->getValuesInEffect(),
                                            replaceExisting);
            if (result.wasOk())
                showPresetMessage ("Saved preset \"" + name + "\"");
            return result;
        };
        // Gone again once closed (after its own callback has returned).
        namePrompt->closed = [this]
        {
            grabKeyboardFocus();
            juce::Component::SafePointer<TrelvaneAudioProcessorEditor> editor (this);
            juce::MessageManager::callAsync ([editor]
            {
                if (editor != nullptr && editor->namePrompt != nullptr && ! editor->namePrompt->isVisible())
                    editor->namePrompt.reset();
            });
        };
        contentComponent->addChildComponent (*namePrompt);
        namePrompt->setAlwaysOnTop (true);
    }
    namePrompt->open();
}

void TrelvaneAudioProcessorEditor::loadFactoryPreset (int index)
{
    const auto name = index >= 0 && index < FactoryPresets::size() ? juce::String (FactoryPresets::entry (index).name)
                                                                    : juce::String ("factory preset");
    loadPreset (name, FactoryPresets::load (index));
}

void TrelvaneAudioProcessorEditor::loadPresetFile (const juce::File& file)
{
    loadPreset (PresetFolder::nameOf (file), PresetFile::load (file));
}

// A preset is one step: undo returns to the settings before it.
void TrelvaneAudioProcessorEditor::loadPreset (const juce::String& name, const PresetFile::Loaded& loaded)
{
    if (! loaded.values)
    {
        showPresetMessage ("Preset \"" + name + "\" not loaded: " + loaded.problem + ". Nothing changed.");
        return;
    }
    presetMessage.setVisible (false);
    eqProcessor->putValuesInEffect (*loaded.values);
    refreshFooter();
}

void TrelvaneAudioProcessorEditor::showPresetMessage (const juce::String& text)
{
    presetMessage.setText (text, juce::dontSendNotification);
    presetMessage.setTooltip (text);
    presetMessage.setVisible (true);

    const int serial = ++presetMessageSerial;
    juce::Component::SafePointer<TrelvaneAudioProcessorEditor> editor (this);
    juce::Timer::callAfterDelay (presetMessageMs, [editor, serial]
    {
        if (editor != nullptr && editor->presetMessageSerial == serial)
            editor->presetMessage.setVisible (false);
    });
}

juce::String TrelvaneAudioProcessorEditor::getPresetMessage() const
{
    return presetMessage.isVisible() ? presetMessage.getText() : juce::String();
}
