// Preset files: the round trip, names, never overwriting unasked, and every
// kind of damaged, hostile or foreign file refused with a reason.
#include "state/ParameterTable.h"
#include "state/PresetFile.h"
#include "state/PresetFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
PresetFile::Values someValues()
{
    PresetFile::Values values {};
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        values[(size_t) i] = ParameterTable::defaultValue (i);
    // Values whose text the framework's own form would not read back exactly.
    values[0] = (double) 0.1f;
    values[1] = 0.30971240504228026;
    values[2] = 1.0 / 3.0;
    return values;
}

struct ScratchFolder
{
    juce::TemporaryFile holder { "presets" };
    juce::File folder = holder.getFile();
    ~ScratchFolder() { folder.deleteRecursively(); }
};

TEST (PresetFile, SavesAndLoadsEveryValueExactly)
{
    ScratchFolder scratch;
    const auto values = someValues();
    ASSERT_TRUE (PresetFile::save (scratch.folder, "My vocal", values, false).wasOk());

    const auto file = PresetFile::fileFor (scratch.folder, "My vocal");
    EXPECT_EQ (file.getFileName(), "My vocal.xml");
    const auto loaded = PresetFile::load (file);
    ASSERT_TRUE (loaded.values.has_value()) << loaded.problem;
    EXPECT_EQ (*loaded.values, values);
    // Readable XML, and no temporary file left beside it.
    EXPECT_TRUE (file.loadFileAsString().contains ("<MYPLUGINSETTINGS"));
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                     | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (PresetFile, NeverReplacesAPresetUnasked)
{
    ScratchFolder scratch;
    auto first = someValues(), second = someValues();
    second[5] = 0.875;
    ASSERT_TRUE (PresetFile::save (scratch.folder, "Drums", first, false).wasOk());

    const auto refused = PresetFile::save (scratch.folder, "Drums", second, false);
    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains ("exists"));
    EXPECT_EQ (*PresetFile::load (PresetFile::fileFor (scratch.folder, "Drums")).values, first);

    ASSERT_TRUE (PresetFile::save (scratch.folder, "Drums", second, true).wasOk());
    EXPECT_EQ (*PresetFile::load (PresetFile::fileFor (scratch.folder, "Drums")).values, second);
}

TEST (PresetFile, NamesThatCannotNameAFileAreRefused)
{
    const struct
    {
        const char* name;
        bool fine;
    } cases[] = {
        { "Vocal de-ess", true }, { "Kick (punch) #2", true }, { "Ünïcödé €", true },
        { "", false }, { "a/b", false }, { "..", false }, { ".hidden", false }, { " leading", false },
        { "trailing ", false }, { "trailing.", false }, { "back\\slash", false }, { "co:lon", false },
        { "star*", false }, { "what?", false }, { "quo\"te", false }, { "<less", false }, { "more>", false },
        { "pi|pe", false }, { "tab\there", false }, { "new\nline", false },
        { "con", false }, { "NUL.txt", false }, { "Com1", false }, { "Console", true }, { "LPT10", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (PresetFile::nameProblem (juce::String::fromUTF8 (c.name)).isEmpty(), c.fine);
    }
    EXPECT_TRUE (PresetFile::nameProblem (juce::String::repeatedString ("x", PresetFile::maximumNameLength)).isEmpty());
    EXPECT_FALSE (PresetFile::nameProblem (juce::String::repeatedString ("x", PresetFile::maximumNameLength + 1)).isEmpty());

    // Saving under such a name writes nothing at all.
    ScratchFolder scratch;
    EXPECT_TRUE (PresetFile::save (scratch.folder, "../escape", someValues(), true).failed());
    EXPECT_FALSE (scratch.folder.getParentDirectory().getChildFile ("escape.xml").exists());
    EXPECT_FALSE (scratch.folder.exists());
}

TEST (PresetFile, DamagedHostileAndForeignFilesAreRefused)
{
    const auto good = PresetFile::textOf (someValues()).toStdString();
    const auto replaced = [&] (const std::string& from, const std::string& to)
    {
        auto text = good;
        text.replace (text.find (from), from.size(), to);
        return text;
    };
    std::string nested;
    for (int i = 0; i < 5000; ++i)
        nested += "<a>";

    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        { "empty", "" },
        { "cut in half", good.substr (0, good.size() / 2) },
        { "cut before the end of the element", good.substr (0, good.size() - 3) },
        { "cut to its declaration", good.substr (0, 40) },
        { "binary noise", std::string ("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) },
        { "not UTF-8", replaced ("gain1=\"", "gain1=\"\xff\xfe") },
        { "another program's XML", "<?xml version=\"1.0\"?><preset><gain>0.5</gain></preset>" },
        { "a web page", "<html><body>Not found</body></html>" },
        { "plain text", "gain1=0.5 freq1=0.1" },
        { "a value that is no number", replaced ("gain1=\"", "gain1=\"abc") },
        { "a value that is not finite", replaced ("gain1=\"", "gain1=\"nan") },
        { "a value out of range", replaced ("gain1=\"", "gain1=\"1") },
        { "a value missing", replaced ("gain1=", "gainX=") },
        { "an entity bomb", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY a \"&a;&a;\">]><MYPLUGINSETTINGS gain1=\"&a;\"/>" },
        { "deeply nested elements", "<MYPLUGINSETTINGS>" + nested },
        { "far too large", good + std::string (PresetFile::maximumBytes, ' ') },
    };

    ScratchFolder scratch;
    ASSERT_TRUE (scratch.folder.createDirectory().wasOk());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto fromText = PresetFile::fromText (c.text.data(), c.text.size());
        EXPECT_FALSE (fromText.values.has_value());
        EXPECT_TRUE (fromText.problem.isNotEmpty());

        const auto file = scratch.folder.getChildFile ("damaged.xml");
        ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size()));
        const auto loaded = PresetFile::load (file);
        EXPECT_FALSE (loaded.values.has_value());
        EXPECT_TRUE (loaded.problem.isNotEmpty());
    }

    // Not a file at all.
    EXPECT_FALSE (PresetFile::load (scratch.folder).values.has_value());
    EXPECT_FALSE (PresetFile::load (scratch.folder.getChildFile ("missing.xml")).values.has_value());
    // The untouched text loads: the cases above fail for their damage alone.
    EXPECT_TRUE (PresetFile::fromText (good.data(), good.size()).values.has_value());
}

TEST (PresetFolder, FollowsTheXdgDataHome)
{
    const juce::File home ("/home/someone");
    const struct
    {
        const char* xdgDataHome;
        const char* expected;
    } cases[] = {
        { "", "/home/someone/.local/share/Trelvane/Presets" },
        { "/data/share", "/data/share/Trelvane/Presets" },
        // The XDG rules ignore a relative path.
        { "relative/share", "/home/someone/.local/share/Trelvane/Presets" },
        // Only a path from the root counts; a shell would have expanded "~".
        { "~/share", "/home/someone/.local/share/Trelvane/Presets" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetFolder::folderFor (c.xdgDataHome, home).getFullPathName(), juce::String (c.expected)) << c.xdgDataHome;
}

TEST (PresetFolder, ListsPresetFilesByName)
{
    ScratchFolder scratch;
    ASSERT_TRUE (scratch.folder.createDirectory().wasOk());
    for (const char* name : { "b.xml", "A.xml", "c 10.xml", "c 9.xml", ".hidden.xml", "notes.txt" })
        ASSERT_TRUE (scratch.folder.getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (scratch.folder.getChildFile ("folder.xml").createDirectory().wasOk());

    juce::StringArray names;
    for (const auto& f : PresetFolder::list (scratch.folder))
        names.add (PresetFolder::nameOf (f));
    EXPECT_EQ (names.joinIntoString ("|"), "A|b|c 9|c 10");
    EXPECT_TRUE (PresetFolder::list (scratch.folder.getChildFile ("none")).isEmpty());
}

// Environment variables are bytes too: one that is not UTF-8 counts as
// unset (the framework made strings of them unchecked), and the home folder
// then comes from the password database.
TEST (PresetFolder, EnvironmentThatIsNotTextCountsAsUnset)
{
    const auto saved = [] (const char* name) -> std::optional<std::string>
    {
        const char* value = std::getenv (name);
        return value != nullptr ? std::optional<std::string> (value) : std::nullopt;
    };
    const auto home = saved ("HOME"), dataHome = saved ("XDG_DATA_HOME");
    std::string bad = "/x";
    for (int i = 0; i < 40; ++i)
        bad += "\xc1\x81";
    ::setenv ("HOME", bad.c_str(), 1);
    ::setenv ("XDG_DATA_HOME", bad.c_str(), 1);
    const auto folder = PresetFolder::userFolder();
    for (const auto& [name, value] : { std::pair { "HOME", home }, std::pair { "XDG_DATA_HOME", dataHome } })
        value ? ::setenv (name, value->c_str(), 1) : ::unsetenv (name);

    const auto* entry = ::getpwuid (::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/')
        GTEST_SKIP() << "this user has no home folder in the password database";
    EXPECT_EQ (folder, PresetFolder::folderFor ({}, juce::File (juce::String::fromUTF8 (entry->pw_dir))));
}

// Without a home folder there is nowhere to save; that is said, and nothing
// is written (before, the path led from "/").
TEST (PresetFolder, NoFolderIsSaidSo)
{
    const auto result = PresetFile::save (juce::File(), "Drums", someValues(), false);
    EXPECT_FALSE (result.wasOk());
    EXPECT_EQ (result.getErrorMessage(), PresetFolder::noFolder);
    EXPECT_FALSE (juce::File ("/.local/share/Trelvane").exists());
    EXPECT_TRUE (PresetFolder::list (juce::File()).isEmpty());
}

// A file name that is not UTF-8 can be neither shown nor typed; the
// framework's listing made a string of it unchecked, and an overlong form in
// it overran that string's memory when the preset menu opened.
TEST (PresetFolder, PassesOverNamesThatAreNotText)
{
    ScratchFolder scratch;
    ASSERT_TRUE (scratch.folder.createDirectory().wasOk());
    ASSERT_TRUE (scratch.folder.getChildFile ("good.xml").replaceWithText ("x"));
    // Removed before the scratch folder is: the framework's own listing,
    // which deletes it, would meet them too.
    struct BadNames
    {
        std::vector<std::string> paths;
        ~BadNames()
        {
            for (const auto& path : paths)
                ::unlink (path.c_str());
        }
    } bad;
    for (const char* bytes : { "\xc1\x81", "\xe0\x80\x81", "\xff", "\xed\xa0\x80" })
    {
        std::string name = "p";
        for (int i = 0; i < 40; ++i)
            name += bytes;
        bad.paths.push_back (scratch.folder.getFullPathName().toStdString() + "/" + name + ".xml");
        const int fd = ::open (bad.paths.back().c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }

    juce::StringArray names;
    for (const auto& f : PresetFolder::list (scratch.folder))
        names.add (PresetFolder::nameOf (f));
    EXPECT_EQ (names.joinIntoString ("|"), "good");
}
// A name the file system takes but that the framework's path code would read
// as a home folder ("~name") lands in the presets folder, never in the
// host's working folder.
TEST (PresetFile, TildeNameStaysInTheFolder)
{
    ScratchFolder scratch;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto outside = cwd.getChildFile ("~presettilde.xml");
    outside.deleteFile();

    const auto file = PresetFile::fileFor (scratch.folder, "~presettilde");
    EXPECT_TRUE (file.isAChildOf (scratch.folder)) << file.getFullPathName();

    const auto saved = PresetFile::save (scratch.folder, "~presettilde", someValues(), false);
    const bool escaped = outside.existsAsFile();
    outside.deleteFile();
    EXPECT_FALSE (escaped) << "written into the working folder " << cwd.getFullPathName();
    EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    const juce::File inFolder (scratch.folder.getFullPathName() + "/~presettilde.xml");
    ASSERT_TRUE (inFolder.existsAsFile()) << "saved, but not in the presets folder";
    EXPECT_EQ (PresetFile::load (inFolder).values, someValues());
}

// A preset folder is the user's and filled from downloads: a "preset" that
// is not a regular file (a FIFO, a device) is refused without waiting for a
// writer on the message thread and without reading past maximumBytes.
TEST (PresetFile, NonRegularFileIsNotReadWithoutLimit)
{
    ScratchFolder scratch;
    ASSERT_TRUE (scratch.folder.createDirectory().wasOk());
    const auto fifo = scratch.folder.getChildFile ("pipe.xml");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // The loader on its own thread; a writer pushes 1 MB (16 times the limit)
    // once the loader has the FIFO open.
    std::atomic<bool> loaded { false };
    PresetFile::Loaded result;
    std::thread loader ([&] { result = PresetFile::load (fifo); loaded = true; });
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    const bool blockedWithoutWriter = ! loaded.load();

    size_t pushed = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (3);
    int fd = -1;
    while (fd < 0 && ! loaded && std::chrono::steady_clock::now() < until)
        if ((fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK)) < 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    if (fd >= 0)
    {
        std::vector<char> chunk (4096, ' ');
        while (pushed < (1u << 20) && std::chrono::steady_clock::now() < until)
        {
            const auto n = ::write (fd, chunk.data(), chunk.size());
            if (n > 0)
                pushed += (size_t) n;
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        ::close (fd);
    }
    loader.join();

    EXPECT_FALSE (blockedWithoutWriter) << "load() waited for a writer on a FIFO (the message thread hangs)";
    EXPECT_LE (pushed, (size_t) (PresetFile::maximumBytes + 65536)) << "load() read " << pushed << " bytes from a FIFO";
    EXPECT_FALSE (result.values.has_value());
    EXPECT_TRUE (result.problem.isNotEmpty());
}

// The list holds regular files, also through a link, and nothing a load would
// refuse for what it is: no FIFO, no link to a device, no dangling link.
TEST (PresetFolder, ListsOnlyRegularFiles)
{
    ScratchFolder scratch, elsewhere;
    ASSERT_TRUE (scratch.folder.createDirectory().wasOk());
    ASSERT_TRUE (PresetFile::save (elsewhere.folder, "real", someValues(), false).wasOk());
    const auto at = [&] (const char* name) { return scratch.folder.getChildFile (name).getFullPathName(); };
    ASSERT_EQ (::mkfifo (at ("pipe.xml").toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", at ("zero.xml").toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("nowhere.xml", at ("gone.xml").toRawUTF8()), 0);
    ASSERT_EQ (::symlink (PresetFile::fileFor (elsewhere.folder, "real").getFullPathName().toRawUTF8(),
                          at ("linked.xml").toRawUTF8()), 0);
    ASSERT_TRUE (PresetFile::save (scratch.folder, "plain", someValues(), false).wasOk());

    juce::StringArray names;
    for (const auto& f : PresetFolder::list (scratch.folder))
        names.add (PresetFolder::nameOf (f));
    EXPECT_EQ (names.joinIntoString ("|"), juce::String ("linked|plain"));
    EXPECT_EQ (PresetFile::load (scratch.folder.getChildFile ("linked.xml")).values, someValues());
}
} // namespace
