#include "state/PresetFile.h"
#include "state/PresetFolder.h"

#include "state/StateBlock.h"

#if ! defined (_WIN32)
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #include <vector>

namespace
{
// Closes the descriptor on every way out.
struct OpenDescriptor
{
    const int fd;
    ~OpenDescriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};
} // namespace
#endif

PresetFile::Loaded PresetFile::fromText (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0)
        return { std::nullopt, "it is empty" };
    if (sizeInBytes > (size_t) maximumBytes)
        return { std::nullopt, "it is far too large for a preset" };

    const auto contents = StateBlock::readText (static_cast<const char*> (data), (int) sizeInBytes);
    if (! contents)
        return { std::nullopt, "it is not a Trelvane preset, or it is damaged" };
    if (! contents->limited.empty())
        return { std::nullopt, "it holds values out of range" };

    Values values {};
    std::array<bool, ParameterTable::numParameters> found {};
    for (const auto& [index, value] : contents->values)
    {
        values[(size_t) index] = value;
        found[(size_t) index] = true;
    }
    for (bool f : found)
        if (! f)
            return { std::nullopt, "it lacks some of the forty settings" };
    return { values, {} };
}

bool PresetFile::isRegularFile (const juce::File& file)
{
   #if ! defined (_WIN32)
    // The framework takes a FIFO or a device for a file; stat follows links.
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #else
    return file.existsAsFile();
   #endif
}

PresetFile::Loaded PresetFile::load (const juce::File& file)
{
    // Only a regular file of at most maximumBytes is read, and never more
    // than one byte past that: a preset folder is the user's to fill, and a
    // FIFO there would keep the message thread waiting for a writer, a link
    // to /dev/zero would never end, and both report a size of 0.
    const auto tooLarge = Loaded { std::nullopt, "it is far too large for a preset" };
   #if ! defined (_WIN32)
    const auto path = file.getFullPathName();
    struct stat info;
    if (::stat (path.toRawUTF8(), &info) != 0)
        return { std::nullopt, "the file is gone" };
    if (! S_ISREG (info.st_mode))
        return { std::nullopt, "it is not a file but a folder, a pipe or a device" };
    if (info.st_size > maximumBytes)
        return tooLarge;

    // Opened without waiting (as a FIFO would for a writer), then checked
    // again: the entry can be replaced between the two.
    const OpenDescriptor opened { ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) };
    if (opened.fd < 0)
        return { std::nullopt, "the file cannot be read" };
    if (::fstat (opened.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return { std::nullopt, "it is not a file but a folder, a pipe or a device" };

    std::vector<char> bytes ((size_t) maximumBytes + 1);
    size_t got = 0;
    while (got < bytes.size())
    {
        const auto n = ::read (opened.fd, bytes.data() + got, bytes.size() - got);
        if (n > 0)
            got += (size_t) n;
        else if (n == 0)
            break;
        else if (errno != EINTR)
            return { std::nullopt, "the file cannot be read" };
    }
    if (got > (size_t) maximumBytes)
        return tooLarge;
    return fromText (bytes.data(), got);
   #else
    if (! file.existsAsFile())
        return { std::nullopt, "the file is gone" };
    if (file.getSize() > maximumBytes)
        return tooLarge;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return { std::nullopt, "the file cannot be read" };
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) maximumBytes + 1);
    if (bytes.getSize() > (size_t) maximumBytes)
        return tooLarge;
    return fromText (bytes.getData(), bytes.getSize());
   #endif
}

juce::String PresetFile::textOf (const Values& values)
{
    return StateBlock::settingsText (values);
}

juce::String PresetFile::nameProblem (const juce::String& name)
{
    if (name.isEmpty())
        return "a preset needs a name";
    if (name.length() > maximumNameLength)
        return "the name is longer than " + juce::String (maximumNameLength) + " characters";
    if (name.startsWithChar ('.') || name.startsWithChar (' '))
        return "the name cannot start with a dot or a space";
    if (name.endsWithChar ('.') || name.endsWithChar (' '))
        return "the name cannot end with a dot or a space";
    for (auto c : name)
        if (c < 0x20 || c == 0x7f || juce::String ("/\\:*?\"<>|").containsChar (c))
            return "the name cannot hold / \\ : * ? \" < > | or control characters";
    // Windows keeps these for devices, with any extension; refused
    // everywhere, so that a folder of presets can be copied to any system.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trim();
    for (auto reserved : { "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8",
                           "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" })
        if (stem.equalsIgnoreCase (reserved))
            return "\"" + stem + "\" names a device on Windows";
    return {};
}

juce::File PresetFile::fileFor (const juce::File& folder, const juce::String& name)
{
    // Not getChildFile: it reads a name starting with "~" as a home folder,
    // which put "~name" outside the folder (in the working folder).
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + name + extension);
}

juce::Result PresetFile::save (const juce::File& folder, const juce::String& name, const Values& values,
                               bool replaceExisting)
{
    if (const auto problem = nameProblem (name); problem.isNotEmpty())
        return juce::Result::fail (problem);

    if (folder == juce::File())
        return juce::Result::fail (PresetFolder::noFolder);
    const auto target = fileFor (folder, name);
    if (target.exists() && ! replaceExisting)
        return juce::Result::fail ("a preset named \"" + name + "\" exists");
    if (target.isDirectory())
        return juce::Result::fail ("a folder named \"" + target.getFileName() + "\" is in the way");

    if (const auto made = folder.createDirectory(); made.failed())
        return juce::Result::fail ("cannot make the folder " + folder.getFullPathName() + ": " + made.getErrorMessage());

    // The temporary file is hidden and in the same folder, so the rename
    // replaces the preset in one step on the same file system.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    if (! temporary.getFile().replaceWithText (textOf (values), false, false, "\n"))
        return juce::Result::fail ("cannot write in " + folder.getFullPathName());
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write " + target.getFullPathName());
    return juce::Result::ok();
}
