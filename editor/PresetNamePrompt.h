#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The small panel that asks for a preset's name, inside the editor (a
// separate window would lose the keyboard to many hosts). Return or Save
// saves, Escape or Cancel closes. A name that cannot be a file name is
// refused with the reason; a name that exists is replaced only after the
// user presses Save a second time for that same name (the button then reads
// "Replace").
class PresetNamePrompt : public juce::Component
{
public:
    PresetNamePrompt();

    // Saves under the name, replacing an existing preset only when told to;
    // says why not when it could not. Called by the prompt, which closes on
    // success.
    std::function<juce::Result (const juce::String& name, bool replaceExisting)> save;
    std::function<bool (const juce::String& name)> exists;
    std::function<void()> closed;

    // Shows the prompt with the text field empty and focused.
    void open();
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    static constexpr int width = 380, height = 98;

private:
    void trySave();
    void close();
    void say (const juce::String& text);

    juce::Label title;
    juce::TextEditor nameField;
    juce::Label message;
    juce::TextButton saveButton, cancelButton;
    // The name the user was warned exists; Save again replaces it.
    juce::String nameToReplace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNamePrompt)
};
