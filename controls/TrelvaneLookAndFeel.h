#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's look: knobs drawn as frames of their film strips (from the
// strips at twice the size when drawn above scale 1), bare combo boxes with
// centred text, flat rounded bypass / solo buttons coloured by their state,
// compact popup menus, slider text boxes made of MyLabel, and every text in
// the embedded typeface. Everything
// else, colours included, is LookAndFeel_V3's.
class TrelvaneLookAndFeel : public juce::LookAndFeel_V3
{
public:
    TrelvaneLookAndFeel();
    ~TrelvaneLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Every text in the embedded typeface (see EmbeddedTypeface).
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // Frame of a strip shown at a proportional knob position 0 to 1.
    static int frameForPosition (float sliderPosProportional) noexcept;

protected:
    // The film strip of the knob with this index, from the image cache.
    virtual juce::Image findKnobStrip (int knobIndex);

    // The same strip at twice the width and height, used wherever the knob
    // is drawn above scale 1 (high-density screens, enlarged windows).
    virtual juce::Image findKnobStrip2x (int knobIndex);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrelvaneLookAndFeel)
};
