#pragma once

#include "controls/AngleSlider.h"
#include "controls/FreqSlider.h"
#include "controls/GainSlider.h"
#include "controls/LabelWithSlider.h"
#include "controls/TrelvaneLookAndFeel.h"
#include "controls/WidthSlider.h"
#include "editor/PresetNamePrompt.h"
#include "editor/StereoMapPanel.h"
#include "editor/WindowScaleLimit.h"
#include "state/PresetFile.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TrelvaneAudioProcessor;

// The plug-in window: a fixed 650 x 543 design of five band columns (gain,
// frequency, Q and angle knobs, a filter-type menu, an output-level knob, bypass
// and solo buttons) over a background picture. Every control lives inside one
// content component of the design size; a smaller window scales that component
// down, centred, and nothing is ever repositioned.
//
// Controls are tied to their parameters by the component property "parameter"
// (the parameter id); knobs also carry "index", the number of their film strip.
// Control events write parameters, each change inside a host gesture (a knob's
// whole drag is one); the processor's change messages refresh every control
// that differs from its stored value, except the knob being dragged.
// Refreshing never notifies, so it never writes a parameter.
class TrelvaneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Slider::Listener,
                                     public juce::ComboBox::Listener,
                                     public juce::ChangeListener,
                                     public juce::Button::Listener,
                                     public juce::Label::Listener
{
public:
    static constexpr int numBands = 5;
    static constexpr int designWidth = 650;
    static constexpr int designHeight = 543;
    static constexpr double largestScale = WindowScaleLimit::largestScale;

    // Opens or closes the map panel below the knobs; the window grows or
    // shrinks by the panel's height (at the current enlargement).
    void setMapOpen (bool shouldBeOpen);
    bool isMapOpen() const noexcept { return mapPanel != nullptr && mapPanel->isVisible(); }
    StereoMapPanel* getMapPanel() noexcept { return mapPanel.get(); }

    explicit TrelvaneAudioProcessorEditor (TrelvaneAudioProcessor& p);
    ~TrelvaneAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    // Under LV2, the window holding the editor follows the editor's size
    // (see EmbeddedWindowSizeHints).
    void parentSizeChanged() override;

    void sliderValueChanged (juce::Slider* knob) override;
    void sliderDragStarted (juce::Slider* knob) override;
    void sliderDragEnded (juce::Slider* knob) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void labelTextChanged (juce::Label* label) override;
    // Ctrl+Z undoes the editor's last edit; Ctrl+Shift+Z and Ctrl+Y redo.
    bool keyPressed (const juce::KeyPress& key) override;

    // What the footer's controls do, for them and for tests.
    void undo();
    void redo();
    void loadFactoryPreset (int index);
    void loadPresetFile (const juce::File& file);
    void openSavePrompt();
    // The message the footer shows after a preset could not be read (empty
    // when none shows).
    juce::String getPresetMessage() const;

private:
    enum Row { gainRow, freqRow, widthRow, angleRow, levelRow, numRows };

    void addKnob (juce::Slider& knob, Row row, int band);
    void addValueLabel (std::unique_ptr<LabelWithSlider>& label, juce::Slider& knob,
                        const juce::String& labelName, Row row, int band);
    void addTypeCombo (int band);
    void addButtons (int band);
    void refreshKnob (juce::Slider& knob, juce::Label& label, const juce::String& parameterId);
    void showType (int band);
    void showSwitches (int band);
    int parameterIndexOf (const juce::Component& control) const;
    void writeAsOneGesture (int index, float value);
    // Makes or removes the window that shows tooltips.
    void showTooltips (bool shouldShow);
    // Says, above the value label, that the typed text named no value.
    void showTypedValueMessage (const juce::Label& valueLabel, const juce::String& typed);
    LabelWithSlider* valueLabelOf (const juce::Slider& knob) const;
    int currentDesignHeight() const noexcept;
    // The footer: undo, redo and presets on the left; A, B and the copy
    // between them on the right, above the map toggle.
    void addFooterControls();
    // Enables undo and redo while there is something to undo or redo, and
    // lights the one of A and B in effect.
    void refreshFooter();
    void showPresetMenu();
    void loadPreset (const juce::String& name, const PresetFile::Loaded& loaded);
    void showPresetMessage (const juce::String& text);
    // Sets the constrainer's limits for the design height as it is now (map
    // open or closed) and the screen the window is on; returns the largest
    // scale they allow.
    double updateSizeLimits();

    // Declaration order matters: members are destroyed in reverse, so the value
    // labels go before their knobs and the content component before the controls.
    std::unique_ptr<GainSlider> gainSliders[numBands];
    std::unique_ptr<FreqSlider> freqSliders[numBands];
    std::unique_ptr<WidthSlider> widthSliders[numBands];
    std::unique_ptr<GainSlider> levelSliders[numBands];
    std::unique_ptr<AngleSlider> angleSliders[numBands];

    std::unique_ptr<LabelWithSlider> gainLabels[numBands];
    std::unique_ptr<LabelWithSlider> freqLabels[numBands];
    std::unique_ptr<LabelWithSlider> widthLabels[numBands];
    std::unique_ptr<LabelWithSlider> levelLabels[numBands];
    std::unique_ptr<LabelWithSlider> angleLabels[numBands];

    std::unique_ptr<juce::TextButton> soloButtons[numBands];
    std::unique_ptr<juce::TextButton> bypassButtons[numBands];

    int knobWidth = 0, knobHeight = 0;
    int valueLabelWidth = 60, valueLabelHeight = 20;
    int comboWidth = 57, comboHeight = 17;
    int buttonWidth = 21, buttonHeight = 21;

    std::unique_ptr<juce::ComboBox> typeCombos[numBands];

    TrelvaneAudioProcessor* eqProcessor = nullptr;
    TrelvaneLookAndFeel editorLookAndFeel;
    juce::Slider* draggedKnob = nullptr;
    // The type menu item each band shows for its stored type (0: none).
    int shownTypeIds[numBands] = {};
    std::unique_ptr<juce::Component> contentComponent;
    juce::Label versionLabel;
    // Shown for a while after a typed value that cannot be read.
    juce::Label typedValueMessage;
    int typedValueMessageSerial = 0;
    // Shows every control's tooltip; a child of the editor, so it works in
    // any host window. Made once the editor is whole.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::TextButton mapToggle;
    juce::TextButton undoButton, redoButton, presetsButton, aButton, bButton, copyButton;
    // Says why a preset was not loaded, or that it was saved, for a while.
    juce::Label presetMessage;
    int presetMessageSerial = 0;
    // Made when opened and removed when closed: with a text field in the
    // window (even one never shown), the corner grip's drag stopped after its
    // first step in a real X11 window (tests/editor/window_test.py).
    std::unique_ptr<PresetNamePrompt> namePrompt;
    std::unique_ptr<StereoMapPanel> mapPanel;

    // The user's enlargement, 100 % to 200 %, keeping the aspect ratio, and
    // never beyond the screen's user area (see WindowScaleLimit). The grip
    // shows only under the mouse, so the window is otherwise unchanged.
    class ResizeGrip;
    juce::ComponentBoundsConstrainer sizeLimits;
    std::unique_ptr<ResizeGrip> resizeGrip;
    bool settingOwnSize = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrelvaneAudioProcessorEditor)
};
