#pragma once

#include <juce_core/juce_core.h>

#include <optional>

#include <sys/stat.h>

// Where a path given on the command line really leads: symbolic links
// followed to the file they name, which may not exist yet, in a folder
// spelled without links, "." or "..". Two paths are the same file when they
// lead to one device and inode, or, for files not there yet, to one place.
class ResolvedPath
{
public:
    // Resolves `given` (an absolute path). Returns nothing, with a one-line
    // description in `error`, for a chain of links too long to follow (a
    // loop). A path in a folder that does not exist resolves to itself; it
    // cannot be written, which the writer reports.
    static std::optional<ResolvedPath> of (const juce::File& given, juce::String& error);

    // The file the path leads to, through every link.
    const juce::File& file() const { return resolved; }

    bool exists() const { return status.has_value(); }
    bool isRegularFile() const { return status && S_ISREG (status->st_mode); }
    bool isDirectory() const { return status && S_ISDIR (status->st_mode); }

    // What a file that is there but is neither a plain file nor a folder is,
    // for a message: "a FIFO", "a device", "a socket".
    juce::String kindOfSpecialFile() const;

    // The file's permission bits, owner and group, when it exists.
    const std::optional<struct stat>& existingStatus() const { return status; }

    bool isSameFileAs (const ResolvedPath& other) const;

private:
    juce::File resolved;
    std::optional<struct stat> status;
};
