// trelvane-render: runs the Trelvane equaliser on an audio file.
#include "FileAnalysis.h"
#include "PendingFile.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    juce::String error;
    if (! RenderOptions::readArguments (argc - 1, argv + 1, arguments, error))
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
