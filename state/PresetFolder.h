#pragma once

#include <juce_core/juce_core.h>

// Where the user's presets live and which there are: the folder
// Trelvane/Presets under the XDG data home ($XDG_DATA_HOME when it is an
// absolute path, starting with "/", otherwise ~/.local/share).
class PresetFolder
{
public:
    // Nothing (juce::File()) when there is no home folder to find: no HOME
    // or password entry that is an absolute path in well-formed UTF-8, and no
    // XDG_DATA_HOME that is one.
    static juce::File userFolder();
    // Said where the user's presets would be listed or saved when there is
    // no folder for them.
    static constexpr const char* noFolder = "no home folder to keep presets in";
    // The folder for a given XDG_DATA_HOME value (may be empty) and home folder.
    static juce::File folderFor (const juce::String& xdgDataHome, const juce::File& home);

    // The preset files in `folder` (not hidden, not in subfolders, regular
    // files after following links), by name in any case. Nothing when there
    // is no folder.
    static juce::Array<juce::File> list (const juce::File& folder);
    // A preset's name: its file name without the extension.
    static juce::String nameOf (const juce::File& file) { return file.getFileNameWithoutExtension(); }
};
