/*
 * Builds the editor's in-place preset naming panel and runs its save flow. The owner supplies
 * save, exists and closed. open resets the field, warning and button label, then focuses the
 * field. Return or Save goes through trySave, which checks the name with PresetFile, asks exists,
 * and only then calls save. nameToReplace carries the one-step confirmation: it is set when a name
 * exists and cleared by any edit or reopening, so a second press with unchanged text passes
 * replacing to save.
 */
#include "editor/PresetNamePrompt.h"

#include "controls/EmbeddedTypeface.h"
#include "state/PresetFile.h"

PresetNamePrompt::PresetNamePrompt()
{
    setName ("presetNamePrompt");
    title.setText ("Save the settings as a preset named:", juce::dontSendNotification);
    title.setFont (EmbeddedTypeface::plain (12.0f));
    title.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (title);

    nameField.setName ("presetName");
    nameField.setTooltip ("A name for the file: letters, digits, spaces and most signs, but none of / \\ : * ? \" < > |");
    nameField.setFont (EmbeddedTypeface::plain (13.0f));
    nameField.setColour (juce::TextEditor::backgroundColourId, juce::Colours::beige);
    nameField.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    nameField.setColour (juce::CaretComponent::caretColourId, juce::Colours::black);
    // Typing stops at PresetFile::maximumNameLength characters, so the length is bounded before
    // nameProblem sees it.
    nameField.setInputRestrictions (PresetFile::maximumNameLength);
    nameField.onReturnKey = [this] { trySave(); };
    nameField.onEscapeKey = [this] { close(); };
    // Any edit cancels a pending replace confirmation, since the warned name may no longer be the
    // typed one.
    nameField.onTextChange = [this]
    {
        nameToReplace.clear();
        saveButton.setButtonText ("Save");
        say ({});
    };
    addAndMakeVisible (nameField);

    message.setName ("presetPromptMessage");
    message.setFont (EmbeddedTypeface::plain (11.0f));
    message.setColour (juce::Label::textColourId, juce::Colour (0xffffb0a0));
    addAndMakeVisible (message);

    saveButton.setName ("presetSave");
    saveButton.setButtonText ("Save");
    saveButton.onClick = [this] { trySave(); };
    saveButton.setTooltip ("Save the preset in your presets folder (Return)");
    cancelButton.setName ("presetCancel");
    cancelButton.setButtonText ("Cancel");
    cancelButton.onClick = [this] { close(); };
    cancelButton.setTooltip ("Close without saving (Escape)");
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);

    setSize (width, height);
}

void PresetNamePrompt::open()
{
    nameField.clear();
    nameToReplace.clear();
    saveButton.setButtonText ("Save");
    say ({});
    setVisible (true);
    toFront (false);
    nameField.grabKeyboardFocus();
}

void PresetNamePrompt::paint (juce::Graphics& g)
{
    // The dark of the side strips, edged like the value wells.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xf0202224));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (juce::Colours::orange.withAlpha (0.8f));
    g.drawRoundedRectangle (area, 5.0f, 1.0f);
}

void PresetNamePrompt::resized()
{
    auto area = getLocalBounds().reduced (8, 6);
    title.setBounds (area.removeFromTop (16));
    area.removeFromTop (3);
    nameField.setBounds (area.removeFromTop (20));
    area.removeFromTop (2);
    message.setBounds (area.removeFromTop (16));
    auto bottom = area.removeFromBottom (20);
    cancelButton.setBounds (bottom.removeFromRight (64));
    bottom.removeFromRight (6);
    saveButton.setBounds (bottom.removeFromRight (64));
}

// Escape closes the panel here as well as through the field's own callback; other keys return
// false and pass on.
bool PresetNamePrompt::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }
    return false;
}

void PresetNamePrompt::say (const juce::String& text)
{
    message.setText (text, juce::dontSendNotification);
}

void PresetNamePrompt::trySave()
{
    const auto name = nameField.getText().trim();
    if (const auto problem = PresetFile::nameProblem (name); problem.isNotEmpty())
    {
        // A reason that starts with a lowercase letter is shown with that letter capitalised.
        say (problem.substring (0, 1).toUpperCase() + problem.substring (1));
        return;
    }

    // Replacing holds only when the trimmed name equals the one last warned about; without an
    // exists callback any name goes to save unconfirmed.
    const bool replacing = name == nameToReplace;
    if (! replacing && exists != nullptr && exists (name))
    {
        nameToReplace = name;
        saveButton.setButtonText ("Replace");
        say ("It exists: Replace overwrites it");
        return;
    }

    // Without a save callback the prompt shows a failure and stays open.
    const auto result = save != nullptr ? save (name, replacing) : juce::Result::fail ("cannot save");
    if (result.failed())
    {
        say (result.getErrorMessage());
        return;
    }
    close();
}

void PresetNamePrompt::close()
{
    setVisible (false);
    if (closed != nullptr)
        closed();
}
