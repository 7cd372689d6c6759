#include "state/PresetFile.h"

#include "state/StateBlock.h"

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

PresetFile::Loaded PresetFile::load (const juce::File& file)
{
    // Size first: a huge file, a device or a folder is never read.
    if (! file.existsAsFile())
        return { std::nullopt, "the file is gone" };
    if (file.getSize() > maximumBytes)
        return { std::nullopt, "it is far too large for a preset" };

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return { std::nullopt, "the file cannot be read" };
    return fromText (bytes.getData(), bytes.getSize());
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
    return folder.getChildFile (name + extension);
}

juce::Result PresetFile::save (const juce::File& folder, const juce::String& name, const Values& values,
                               bool replaceExisting)
{
    if (const auto problem = nameProblem (name); problem.isNotEmpty())
        return juce::Result::fail (problem);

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
