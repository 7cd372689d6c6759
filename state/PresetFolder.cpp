#include "state/PresetFolder.h"

#include "state/PresetFile.h"
#include "state/WellFormedUtf8.h"

#if ! JUCE_WINDOWS
 #include <cstdlib>
 #include <cstring>
 #include <dirent.h>
 #include <optional>
 #include <pwd.h>
 #include <unistd.h>

namespace
{
// Bytes from the environment or the file system as text, when they are
// well-formed UTF-8. The framework turns them into strings without a check,
// and ill-formed ones (an overlong form in a file name) then overrun the
// string's memory.
std::optional<juce::String> textOf (const char* bytes)
{
    if (bytes == nullptr)
        return std::nullopt;
    return WellFormedUtf8::toString (bytes, std::strlen (bytes));
}

// $HOME, or the user's entry in the password database, as the framework
// finds the home folder; nothing when neither is a well-formed absolute path.
juce::File homeFolder()
{
    if (const auto home = textOf (std::getenv ("HOME")); home && home->startsWithChar ('/'))
        return juce::File (*home);
    if (const auto* entry = getpwuid (getuid()))
        if (const auto home = textOf (entry->pw_dir); home && home->startsWithChar ('/'))
            return juce::File (*home);
    return {};
}
} // namespace
#endif

juce::File PresetFolder::userFolder()
{
   #if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Trelvane/Presets");
   #else
    // An XDG_DATA_HOME that is not well-formed text counts as unset.
    const auto dataHome = textOf (std::getenv ("XDG_DATA_HOME")).value_or (juce::String());
    const auto home = homeFolder();
    if (home == juce::File() && ! dataHome.startsWithChar ('/'))
        return {};
    return folderFor (dataHome, home);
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
    juce::Array<juce::File> files;
   #if JUCE_WINDOWS
    // Names come as UTF-16 from the system there, which the framework converts whole.
    files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetFile::extension);
   #else
    // Listed here rather than by the framework, which makes a string of every
    // name unchecked. A name that is not well-formed UTF-8 could be neither
    // shown nor typed, and is passed over.
    if (folder == juce::File())
        return files;
    if (auto* dir = opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = readdir (dir))
            if (const auto name = textOf (entry->d_name); name && name->endsWith (PresetFile::extension))
                files.add (juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + *name));
        closedir (dir);
    }
   #endif
    // Only what load would read: no FIFO, device or dangling link.
    files.removeIf ([] (const juce::File& f)
                    { return f.getFileName().startsWithChar ('.') || ! PresetFile::isRegularFile (f); });
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return nameOf (a).compareNatural (nameOf (b)) < 0; });
    return files;
}
