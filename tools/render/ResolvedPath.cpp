#include "ResolvedPath.h"

#include "PrintableText.h"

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

std::optional<std::string> canonicalFolder (const std::string& folder)
{
    char buffer[PATH_MAX];
    if (::realpath (folder.c_str(), buffer) == nullptr)
        return std::nullopt;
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
} // namespace

std::optional<ResolvedPath> ResolvedPath::of (const juce::File& given, juce::String& error)
{
    ResolvedPath result;
    std::string path = given.getFullPathName().toStdString();

    for (int links = 0;; ++links)
    {
        // The folder is made canonical at each step, as the system reads a
        // relative link from the folder the link is really in: "../x" in a
        // link reached through another link is not where the text suggests.
        const auto [folder, name] = splitFolderAndName (path);
        const auto canonical = canonicalFolder (folder);
        if (! canonical)
            break; // a missing folder: nothing there to alias or replace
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
            error = juce::String ("cannot follow the symbolic links of ") + PrintableText::of (given.getFullPathName()) + ": "
                  + (target ? "too many levels of links (a loop?)" : "a link cannot be read");
            return std::nullopt;
        }
        path = (! target->empty() && target->front() == '/') ? *target : join (*canonical, *target);
    }

    // The framework's strings assume valid UTF-8 (see RenderOptions); a link
    // may lead to a name in another encoding.
    if (! juce::CharPointer_UTF8::isValidString (path.c_str(), (int) path.size()))
    {
        error = "a symbolic link leads to a name that is not valid UTF-8 text: " + PrintableText::of (given.getFullPathName());
        return std::nullopt;
    }
    result.resolved = juce::File (juce::String::fromUTF8 (path.c_str(), (int) path.size()));
    return result;
}

juce::String ResolvedPath::kindOfSpecialFile() const
{
    if (! status)
        return {};
    if (S_ISFIFO (status->st_mode))
        return "a FIFO";
    if (S_ISCHR (status->st_mode) || S_ISBLK (status->st_mode))
        return "a device";
    if (S_ISSOCK (status->st_mode))
        return "a socket";
    return "not a plain file";
}

bool ResolvedPath::isSameFileAs (const ResolvedPath& other) const
{
    if (status && other.status)
        return status->st_dev == other.status->st_dev && status->st_ino == other.status->st_ino;
    // Files not there yet are the same when they will be created in one place.
    return ! status && ! other.status && resolved.getFullPathName() == other.resolved.getFullPathName();
}
