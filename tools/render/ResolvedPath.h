#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

#include <sys/stat.h>

// Where a path given on the command line really leads, found as the system
// finds it: component by component, each folder through its links, so that
// "link/../x" is "x" beside the link's target, not beside the link. Symbolic
// links at the end are followed to the file they name, which may not exist
// yet. Two paths are the same file when they lead to one device and inode,
// or, for files not there yet, to one place.
class ResolvedPath
{
public:
    // Resolves `given`, an absolute path exactly as typed after the working
    // folder (no "." or ".." taken out: only the system knows where they
    // lead). Returns nothing, with a one-line description in `error`, for a
    // chain of links too long to follow (a loop).
    static std::optional<ResolvedPath> of (const juce::String& given, juce::String& error);

    // The path as given, for messages.
    const juce::String& given() const { return givenPath; }

    // The file the path leads to, through every link, in a folder spelled
    // without links, "." or "..". Only meaningful when folderError() is 0.
    const juce::File& file() const { return resolved; }

    // errno from resolving the folder the file is in (a missing folder, one
    // that is not a folder, or one that cannot be searched); 0 when found.
    int folderError() const { return folderErrorNumber; }

    bool exists() const { return status.has_value(); }
    bool isRegularFile() const { return status && S_ISREG (status->st_mode); }
    bool isDirectory() const { return status && S_ISDIR (status->st_mode); }

    // True when the system reaches a file through the path but the path's
    // links do not name it: the links of /proc and /dev/fd ("pipe:[1234]",
    // a deleted file) lead to open files that have no name to open.
    bool isReachedOnlyThroughTheSystem() const { return onlyThroughTheSystem; }

    // What a file that is there is, for a message: "a plain file", "a
    // folder", "a pipe (FIFO)", "a character device", "a socket"...
    juce::String kindOfFile() const;

    // The file's status (permission bits, owner, links), when it exists.
    const std::optional<struct stat>& existingStatus() const { return status; }

    bool isSameFileAs (const ResolvedPath& other) const;

    // The same file as before, in the same place: no link made, removed or
    // retargeted on the way, no other file put there.
    bool leadsToTheSameAs (const ResolvedPath& earlier) const;

private:
    juce::String givenPath;
    juce::File resolved;
    std::optional<struct stat> status;
    int folderErrorNumber = 0;
    bool onlyThroughTheSystem = false;
#if JUCE_WINDOWS
    // A file's identity there (windows/ResolvedPath.cpp): struct stat's
    // st_ino has 16 bits, the file index 64.
    juce::uint64 fileIndex = 0;
#endif
};
