/*
 * Supplies the editor's look. Knobs are drawn as one frame of a film strip, picked by the slider's
 * "index" property, and the strip at twice the size is used when the graphics context's density is
 * above 1. Every font comes from EmbeddedTypeface. Slider text boxes are MyLabel objects coloured
 * from the slider's own colour ids.
 */
#include "TrelvaneLookAndFeel.h"
#include "EmbeddedTypeface.h"
#include "KnobImages.h"
#include "MyLabel.h"

#include <cmath>

TrelvaneLookAndFeel::TrelvaneLookAndFeel()
{
    setDefaultSansSerifTypeface (EmbeddedTypeface::plain (12.0f).getTypefacePtr());
    EmbeddedTypeface::useForFrameworkDefaults();
}
TrelvaneLookAndFeel::~TrelvaneLookAndFeel() = default;

void TrelvaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool, bool)
{
    // Only the state counts: hovering or pressing does not change the colour.
    g.setColour (button.getToggleState() ? juce::Colours::orange : juce::Colours::lightgrey);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 3.0f);
}

juce::Typeface::Ptr TrelvaneLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return EmbeddedTypeface::faceFor (font);
}

juce::Font TrelvaneLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font is 60% of the button height, capped at 15: a 20-pixel button gets 12, and a
    // 30-pixel one gets 15 instead of 18.
    return EmbeddedTypeface::plain (juce::jmin (15.0f, (float) buttonHeight * 0.6f));
}

juce::Font TrelvaneLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return EmbeddedTypeface::plain (12.0f);
}

juce::Font TrelvaneLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return EmbeddedTypeface::bold (15.0f);
}

juce::Font TrelvaneLookAndFeel::getPopupMenuFont()
{
    return EmbeddedTypeface::plain (12.0f);
}

void TrelvaneLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                     int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A separator is half the standard item height, or 10 when no positive standard height is
        // given.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    idealHeight = 16;
    // Items are a fixed 16 high, and as wide as the text in the menu font, rounded up, plus 16 on
    // each side.
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 2 * 16;
}

juce::Component* TrelvaneLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // The menu's parent is whatever component the options name, null when they name none.
    return options.getParentComponent();
}

void TrelvaneLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
    // No box, outline or arrow: the background's well shows through.
}

void TrelvaneLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text fills the box less a one-pixel border on each side.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (EmbeddedTypeface::plain (12.0f));
    label.setColour (juce::Label::textColourId, findColour (juce::ComboBox::textColourId));
}

int TrelvaneLookAndFeel::frameForPosition (float sliderPosProportional) noexcept
{
    // Position 1 would give frame 69, one past the end, so it is mapped to the last frame here.
    if (sliderPosProportional == 1.0f)
        return stripFrameCount - 1;
    // Truncation gives each frame an equal share of the travel: 0.5 gives 34.5 and so frame 34,
    // and 0.999 gives frame 68. The limit catches positions below 0 or above 1.
    const int frame = (int) (sliderPosProportional * (float) stripFrameCount);
    return juce::jlimit (0, stripFrameCount - 1, frame);
}

juce::Image TrelvaneLookAndFeel::findKnobStrip (int knobIndex)
{
    return KnobImages::getStrip (knobIndex);
}

juce::Image TrelvaneLookAndFeel::findKnobStrip2x (int knobIndex)
{
    return KnobImages::getStrip (knobIndex, 2);
}

void TrelvaneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPosProportional, float, float, juce::Slider& slider)
{
    const int index = slider.getProperties()["index"];   // a missing property reads as 0
    if (index < 1 || index > 25)
        return;

    // Above scale 1 a design-size frame would be stretched over several device
    // pixels and blur; the strip at twice the size lands on them sharp. Should
    // it be missing, the design-size strip still shows the knob.
    juce::Image strip;
    if (KnobImages::densityFor (g) > 1)
        strip = findKnobStrip2x (index);
    if (! strip.isValid())
        strip = findKnobStrip (index);
    if (! strip.isValid())
        return;

    // Any rows left over by the integer division are never drawn.
    const int frameHeight = KnobImages::frameHeight (strip);
    const int frame = frameForPosition (sliderPosProportional);

    // The frame stretched to the knob's rectangle, each axis on its own, from
    // whichever strip was found: the source rectangle is in its own pixels.
    g.drawImage (strip, x, y, width, height, 0, frame * frameHeight, strip.getWidth(), frameHeight);
}

juce::Label* TrelvaneLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new MyLabel ("n", {});
    label->setJustificationType (juce::Justification::centred);

    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // A linear bar gets a transparent background so the bar itself shows behind the text.
    label->setColour (juce::Label::backgroundColourId,
                      slider.getSliderStyle() == juce::Slider::LinearBar
                          ? juce::Colours::transparentBlack
                          : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    // While the value is being typed, the editor shows black text on beige.
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::beige);
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));

    label->setFont (EmbeddedTypeface::plain (13.0f));
    // Editing starts on a double click only, and losing focus keeps the typed text rather than
    // discarding it.
    label->setEditable (false, true, false);
    return label;
}
