// ResolvedPath on Windows (the Linux version is ../ResolvedPath.cpp): the
// system resolves symbolic links and junctions itself when a file is opened,
// and names the file it reached; a file's identity is its volume and index.
#include "../ResolvedPath.h"

#include "../PrintableText.h"

#include <windows.h>

#include <vector>

namespace
{
struct Handle
{
    HANDLE handle;
    explicit Handle (const juce::String& path)
        // No access asked for: only where the path leads and what is there.
        : handle (CreateFileW (path.toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr))
    {
    }
    ~Handle()
    {
        if (isOpen())
            CloseHandle (handle);
    }
    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }
    Handle (const Handle&) = delete;
    Handle& operator= (const Handle&) = delete;
};

// The path the system reached through every link, in its usual spelling.
std::optional<juce::String> finalPath (const Handle& file)
{
    std::vector<wchar_t> buffer (32768);
    const auto length = GetFinalPathNameByHandleW (file.handle, buffer.data(), (DWORD) buffer.size(), FILE_NAME_NORMALIZED);
    if (length == 0 || length >= buffer.size())
        return std::nullopt;
    juce::String path (buffer.data(), (size_t) length);
    if (path.startsWith ("\\\\?\\UNC\\"))
        return "\\\\" + path.substring (8);
    if (path.startsWith ("\\\\?\\"))
        return path.substring (4);
    return path;
}

struct stat statusOf (const Handle& file)
{
    struct stat status {};
    switch (GetFileType (file.handle))
    {
        case FILE_TYPE_CHAR: status.st_mode = S_IFCHR; break;
        case FILE_TYPE_PIPE: status.st_mode = S_IFIFO; break;
        default:
        {
            BY_HANDLE_FILE_INFORMATION info {};
            GetFileInformationByHandle (file.handle, &info);
            const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
            status.st_mode = (folder ? S_IFDIR : S_IFREG) | (readOnly ? 0444 : 0666);
            status.st_size = (off_t) (((juce::int64) info.nFileSizeHigh << 32) | info.nFileSizeLow);
        }
    }
    return status;
}
} // namespace

std::optional<ResolvedPath> ResolvedPath::of (const juce::File& given, juce::String& error)
{
    juce::ignoreUnused (error); // the system reports a loop of links as a file it cannot open
    ResolvedPath result;
    result.resolved = given;

    if (const Handle file (given.getFullPathName()); file.isOpen())
    {
        if (const auto path = finalPath (file))
            result.resolved = juce::File (*path);
        result.status = statusOf (file);
    }
    else if (const Handle folder (given.getParentDirectory().getFullPathName()); folder.isOpen())
    {
        // Not there yet: the name in the folder it will be created in.
        if (const auto path = finalPath (folder))
            result.resolved = juce::File (*path).getChildFile (given.getFileName());
    }
    return result;
}

juce::String ResolvedPath::kindOfSpecialFile() const
{
    if (! status)
        return {};
    if (S_ISFIFO (status->st_mode))
        return "a pipe";
    if (S_ISCHR (status->st_mode))
        return "a device";
    return "not a plain file";
}

bool ResolvedPath::isSameFileAs (const ResolvedPath& other) const
{
    if (status && other.status)
    {
        // One file under two names (a hard link, another spelling): the same
        // volume and file index.
        const Handle a (resolved.getFullPathName()), b (other.resolved.getFullPathName());
        BY_HANDLE_FILE_INFORMATION infoA {}, infoB {};
        if (a.isOpen() && b.isOpen() && GetFileInformationByHandle (a.handle, &infoA) && GetFileInformationByHandle (b.handle, &infoB))
            return infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber && infoA.nFileIndexHigh == infoB.nFileIndexHigh
                && infoA.nFileIndexLow == infoB.nFileIndexLow;
        return resolved.getFullPathName().equalsIgnoreCase (other.resolved.getFullPathName());
    }
    // Files not there yet are the same when they will be created in one place
    // (Windows' names do not tell letter case apart).
    return ! status && ! other.status && resolved.getFullPathName().equalsIgnoreCase (other.resolved.getFullPathName());
}
