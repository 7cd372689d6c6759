#include "state/PresetFolder.h"

#include "state/PresetFile.h"

juce::File PresetFolder::userFolder()
{
   #if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Trelvane/Presets");
   #else
    return folderFor (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}),
                      juce::File::getSpecialLocation (juce::File::userHomeDirectory));
   #endif
}

juce::File PresetFolder::folderFor (const juce::String& xdgDataHome, const juce::File& home)
{
    // The XDG rules ignore a relative path. Only a path from the root
    // counts: the framework would also take "~/x" for one, which no shell
    // left unexpanded on purpose.
    const auto dataHome = xdgDataHome.startsWithChar ('/') ? juce::File (xdgDataHome)
                                                           : home.getChildFile (".local/share");
    return dataHome.getChildFile ("Trelvane").getChildFile ("Presets");
}

juce::Array<juce::File> PresetFolder::list (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetFile::extension);
    // Only what load would read: no FIFO, device or dangling link.
    files.removeIf ([] (const juce::File& f)
                    { return f.getFileName().startsWithChar ('.') || ! PresetFile::isRegularFile (f); });
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return nameOf (a).compareNatural (nameOf (b)) < 0; });
    return files;
}
