// ResolvedPath on Windows (the Linux version is ../ResolvedPath.cpp): the
// system resolves symbolic links and junctions itself when a file is opened,
// and names the file it reached; a file's identity is its volume and file
// index, and its count of names (hard links) is in the same record.
#include "../ResolvedPath.h"

#include "../PrintableText.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace
{
struct Handle
{
    HANDLE handle;
    explicit Handle (const juce::String& path, DWORD flags = 0)
        // No access asked for: only where the path leads and what is there.
        // Shared every way, so that no program using the file is disturbed.
        : handle (CreateFileW (path.toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr))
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

// The system's reasons as the messages' errno values (strerror words them).
int errorNumberFor (DWORD error)
{
    switch (error)
    {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:  return ENOENT;
        case ERROR_DIRECTORY:     return ENOTDIR;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return EACCES;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_NAME:  return EINVAL;
        default:                  return EIO;
    }
}

// The path in the system's own form: absolute, and with the trailing dots
// and spaces of its names dropped, as the system drops them when it opens or
// creates the file ("new.wav." and "new.wav " are new.wav).
std::optional<juce::String> systemForm (const juce::String& path)
{
    std::vector<wchar_t> buffer (32768);
    const auto length = GetFullPathNameW (path.toWideCharPointer(), (DWORD) buffer.size(), buffer.data(), nullptr);
    if (length == 0 || length >= buffer.size())
        return std::nullopt;
    return juce::String (buffer.data(), (size_t) length);
}

constexpr DWORD linkAttribute = FILE_ATTRIBUTE_REPARSE_POINT;
} // namespace

std::optional<ResolvedPath> ResolvedPath::of (const juce::String& given, juce::String& error)
{
    ResolvedPath result;
    result.givenPath = given;
    // The system reads both separators; the framework's File only '\'.
    const auto path = given.replaceCharacter ('/', '\\');
    result.resolved = juce::File (path);

    // "name:stream" is a stream of the file "name" (NTFS), "name::$DATA" the
    // file's own content: neither is a file of its own to compare or replace.
    const auto full = systemForm (path);
    if (full && full->fromLastOccurrenceOf ("\\", false, false).containsChar (':'))
    {
        error = "cannot use " + PrintableText::of (given) + ": a name with ':' names a stream of a file, not a file";
        return std::nullopt;
    }

    const Handle file (path);
    if (file.isOpen())
    {
        struct stat status {};
        switch (GetFileType (file.handle))
        {
            // NUL, CON, COM1...: devices, which the system finds under
            // those names in every folder.
            case FILE_TYPE_CHAR: status.st_mode = S_IFCHR; break;
            case FILE_TYPE_PIPE: status.st_mode = S_IFIFO; break;
            default:
            {
                BY_HANDLE_FILE_INFORMATION info {};
                if (! GetFileInformationByHandle (file.handle, &info))
                {
                    result.folderErrorNumber = errorNumberFor (GetLastError());
                    return result;
                }
                const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                const bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
                status.st_mode = (unsigned short) ((folder ? S_IFDIR : S_IFREG) | (readOnly ? 0444 : 0666));
                status.st_nlink = (short) juce::jmin (info.nNumberOfLinks, (DWORD) SHRT_MAX);
                status.st_dev = info.dwVolumeSerialNumber;
                result.fileIndex = ((juce::uint64) info.nFileIndexHigh << 32) | info.nFileIndexLow;
                if (const auto reached = finalPath (file))
                    result.resolved = juce::File (*reached);
            }
        }
        result.status = status;
        return result;
    }

    const auto openError = GetLastError();
    if (openError == ERROR_CANT_RESOLVE_FILENAME)
    {
        error = "cannot follow the symbolic links of " + PrintableText::of (given) + ": too many levels of links (a loop?)";
        return std::nullopt;
    }

    // Not opened: not there, or there but not to be opened (in use without
    // sharing, or refused). Compared by name from here on, so by the name the
    // system will use.
    if (full)
        result.resolved = juce::File (*full);
    // What the name itself is, not following a link:
    const auto attributes = GetFileAttributesW (path.toWideCharPointer());
    if (attributes != INVALID_FILE_ATTRIBUTES)
    {
        struct stat status {};
        if ((attributes & linkAttribute) != 0)
        {
            // A link or junction to nothing, or to something that cannot be
            // opened: writing through it would need its target's path, which
            // the system keeps to itself; replacing it would turn the link
            // into a file. Refused as what it is.
            status.st_mode = 0;
        }
        else
        {
            const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            status.st_mode = (unsigned short) ((folder ? S_IFDIR : S_IFREG) | ((attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666));
            status.st_nlink = 1;
        }
        result.status = status;
        // Its folder's spelling, for the comparisons of files not opened.
        if (const Handle folder (result.resolved.getParentDirectory().getFullPathName()); folder.isOpen())
            if (const auto reached = finalPath (folder))
                result.resolved = juce::File (*reached).getChildFile (result.resolved.getFileName());
        return result;
    }

    // Not there yet: the name in the folder it will be created in, if that
    // folder is there and is a folder.
    const auto folderPath = result.resolved.getParentDirectory().getFullPathName();
    const Handle folder (folderPath);
    if (! folder.isOpen())
    {
        result.folderErrorNumber = errorNumberFor (GetLastError());
        return result;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (GetFileType (folder.handle) != FILE_TYPE_DISK || ! GetFileInformationByHandle (folder.handle, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    {
        result.folderErrorNumber = ENOTDIR;
        return result;
    }
    if (const auto reached = finalPath (folder))
        result.resolved = juce::File (*reached).getChildFile (result.resolved.getFileName());
    return result;
}

juce::String ResolvedPath::kindOfFile() const
{
    if (! status)
        return "nothing";
    const auto mode = status->st_mode;
    if (S_ISREG (mode))
        return "a plain file";
    if (S_ISDIR (mode))
        return "a folder";
    if (S_ISFIFO (mode))
        return "a pipe";
    if (S_ISCHR (mode))
        return "a device (such as NUL or CON)";
    if (mode == 0)
        return "a symbolic link or junction that leads to nothing, or to something that cannot be opened";
    return "not a plain file";
}

bool ResolvedPath::isSameFileAs (const ResolvedPath& other) const
{
    if (status && other.status)
    {
        // One file under two names (a hard link, another spelling, other
        // letter case): the same volume and file index.
        if (fileIndex != 0 && other.fileIndex != 0)
            return status->st_dev == other.status->st_dev && fileIndex == other.fileIndex;
        return resolved.getFullPathName().equalsIgnoreCase (other.resolved.getFullPathName());
    }
    // Files not there yet are the same when they will be created in one place
    // (Windows' names do not tell letter case apart).
    return ! status && ! other.status && folderErrorNumber == 0 && other.folderErrorNumber == 0
        && resolved.getFullPathName().equalsIgnoreCase (other.resolved.getFullPathName());
}

bool ResolvedPath::leadsToTheSameAs (const ResolvedPath& earlier) const
{
    return folderErrorNumber == earlier.folderErrorNumber
        && resolved.getFullPathName().equalsIgnoreCase (earlier.resolved.getFullPathName())
        && status.has_value() == earlier.status.has_value()
        && (! status
            || (status->st_dev == earlier.status->st_dev && fileIndex == earlier.fileIndex
                && (status->st_mode & S_IFMT) == (earlier.status->st_mode & S_IFMT)));
}
