#include "ResolvedPath.h"

#include "PrintableText.h"
#include "state/WellFormedUtf8.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// As many links as the system follows in one path before it gives up (ELOOP).
constexpr int maximumLinks = 40;

// The folder part and the name part of a path, split at its last '/'.
std::pair<std::string, std::string> splitFolderAndName (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return { ".", path };
    return { slash == 0 ? "/" : path.substr (0, slash), path.substr (slash + 1) };
}

// The folder as the system finds it: realpath() follows each component in
// turn, links included, so ".." goes up from where a link really leads.
std::optional<std::string> canonicalFolder (const std::string& folder, int& errorNumber)
{
    char buffer[PATH_MAX];
    if (::realpath (folder.c_str(), buffer) == nullptr)
    {
        errorNumber = errno;
        return std::nullopt;
    }
    return std::string (buffer);
}

std::string join (const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::optional<std::string> linkTarget (const std::string& path)
{
    std::vector<char> buffer (PATH_MAX);
    const auto length = ::readlink (path.c_str(), buffer.data(), buffer.size());
    if (length < 0 || (size_t) length >= buffer.size())
        return std::nullopt;
    return std::string (buffer.data(), (size_t) length);
}

bool namesAFolder (const std::string& name)
{
    // "x/", "x/." and "x/.." name folders: the system never makes a file
    // there, so the whole path is resolved as one.
    return name.empty() || name == "." || name == "..";
}
} // namespace

std::optional<ResolvedPath> ResolvedPath::of (const juce::String& given, juce::String& error)
{
    ResolvedPath result;
    result.givenPath = given;
    const std::string original = given.toStdString();
    std::string path = original;

    for (int links = 0;; ++links)
    {
        const auto [folder, name] = splitFolderAndName (path);
        if (namesAFolder (name))
        {
            if (const auto canonical = canonicalFolder (path, result.folderErrorNumber))
            {
                path = *canonical;
                struct stat status {};
                if (::stat (path.c_str(), &status) == 0)
                    result.status = status;
            }
            break;
        }

        // The folder is made canonical at each step, as the system reads a
        // relative link from the folder the link is really in: "../x" in a
        // link reached through another link is not where the text suggests.
        const auto canonical = canonicalFolder (folder, result.folderErrorNumber);
        if (! canonical)
            break; // nothing there to alias or replace; the caller says why
        path = join (*canonical, name);

        struct stat status {};
        if (::lstat (path.c_str(), &status) != 0)
            break; // not there yet

        if (! S_ISLNK (status.st_mode))
        {
            result.status = status;
            break;
        }

        const auto target = linkTarget (path);
        if (links >= maximumLinks || ! target)
        {
            error = juce::String ("cannot follow the symbolic links of ") + PrintableText::of (given) + ": "
                  + (target ? "too many levels of links (a loop?)" : "a link cannot be read");
            return std::nullopt;
        }
        path = (! target->empty() && target->front() == '/') ? *target : join (*canonical, *target);
    }

    // Some links lead where their text does not: those of /proc and /dev/fd
    // name open files ("pipe:[1234]", "socket:[99]"), which the system
    // follows and the text cannot. What is there is what the system finds.
    if (! result.status && result.folderErrorNumber == 0)
    {
        struct stat status {};
        if (::stat (original.c_str(), &status) == 0)
        {
            result.status = status;
            result.onlyThroughTheSystem = true;
        }
    }

    // The framework's strings assume well-formed UTF-8; a link may lead to a
    // name in another encoding.
    const auto text = WellFormedUtf8::toString (path.c_str(), path.size());
    if (! text)
    {
        error = "a symbolic link leads to a name that is not valid UTF-8 text: " + PrintableText::of (given);
        return std::nullopt;
    }
    if (result.folderErrorNumber == 0)
        result.resolved = juce::File (*text);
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
        return "a pipe (FIFO)";
    if (S_ISCHR (mode))
        return "a character device";
    if (S_ISBLK (mode))
        return "a block device";
    if (S_ISSOCK (mode))
        return "a socket";
    return "not a plain file";
}

bool ResolvedPath::isSameFileAs (const ResolvedPath& other) const
{
    if (status && other.status)
        return status->st_dev == other.status->st_dev && status->st_ino == other.status->st_ino;
    // Files not there yet are the same when they will be created in one place.
    return ! status && ! other.status && folderErrorNumber == 0 && other.folderErrorNumber == 0
        && resolved.getFullPathName() == other.resolved.getFullPathName();
}

bool ResolvedPath::leadsToTheSameAs (const ResolvedPath& earlier) const
{
    return folderErrorNumber == earlier.folderErrorNumber && onlyThroughTheSystem == earlier.onlyThroughTheSystem
        && resolved.getFullPathName() == earlier.resolved.getFullPathName() && status.has_value() == earlier.status.has_value()
        && (! status
            || (status->st_dev == earlier.status->st_dev && status->st_ino == earlier.status->st_ino
                && (status->st_mode & S_IFMT) == (earlier.status->st_mode & S_IFMT)));
}
