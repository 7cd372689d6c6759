// trelvane-render: runs the Trelvane equaliser on an audio file.
#include "FileAnalysis.h"
#include "PendingFile.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <iostream>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>

 #include <string>
 #include <vector>

namespace
{
// argv on Windows is in the ANSI code page, which cannot hold most names
// (and never valid UTF-8 beyond ASCII): the arguments as the system keeps
// them, in UTF-16, converted to UTF-8. An argument that is not valid UTF-16
// (a lone surrogate) becomes a byte that is never UTF-8, which
// readArguments refuses, naming the argument by its number.
std::vector<std::string> utf8Arguments()
{
    std::vector<std::string> result;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW (GetCommandLineW(), &count);
    if (wide == nullptr)
        return result;
    for (int i = 1; i < count; ++i)
    {
        const int bytes = WideCharToMultiByte (CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text (bytes > 0 ? (size_t) bytes : 1, '\xff');
        if (bytes > 0)
        {
            WideCharToMultiByte (CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, text.data(), bytes, nullptr, nullptr);
            text.pop_back(); // the terminator, which std::string keeps itself
        }
        result.push_back (std::move (text));
    }
    LocalFree (wide);
    return result;
}
} // namespace
#endif

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    juce::String error;
#if JUCE_WINDOWS
    const auto wideArguments = utf8Arguments();
    std::vector<const char*> argumentTexts;
    for (const auto& argument : wideArguments)
        argumentTexts.push_back (argument.c_str());
    juce::ignoreUnused (argc, argv);
    const bool read = RenderOptions::readArguments ((int) argumentTexts.size(), argumentTexts.data(), arguments, error);
#else
    const bool read = RenderOptions::readArguments (argc - 1, argv + 1, arguments, error);
#endif
    if (! read)
    {
        std::cerr << "trelvane-render: " << error << std::endl;
        return 2;
    }

    const auto options = RenderOptions::parse (arguments, error);
    if (! options)
    {
        std::cerr << "trelvane-render: " << error << std::endl;
        return 2;
    }

    if (options->showHelp)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

    for (const auto& note : options->notes)
        std::cerr << "trelvane-render: note: " << note << std::endl;

    juce::ScopedJuceInitialiser_GUI framework;
    // After the framework has started, so that these handlers are the ones in
    // place: an interrupted render leaves no temporary files behind.
    PendingFile::removeOnTerminationSignals();
    const auto problem = options->analyseInput ? FileAnalysis (*options).run() : Renderer (*options).run();
    if (problem.isNotEmpty())
    {
        std::cerr << "trelvane-render: " << problem << std::endl;
        return 1;
    }
    return 0;
}
