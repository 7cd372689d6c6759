#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// The command line of trelvane-render, checked before any file is touched.
struct RenderOptions
{
    // Files as absolute paths spelled as given: the working folder, "/" and
    // the argument when it is relative, with no "." or ".." taken out (a
    // juce::File would take them out by the text; the system reads "link/.."
    // through the link). ResolvedPath finds where they lead.
    juce::String input;
    juce::String output;
    std::vector<std::pair<int, float>> parameterValues; // (index, normalised value), in command-line order

    // A value to deliver during the render, at the input's sample
    // round(seconds * rate) (only the renderer knows the rate).
    struct Change
    {
        double seconds = 0;
        int index = 0;
        float value = 0;       // normalised, limited to 0..1
        juce::String argument; // as given, for messages
    };
    std::vector<Change> changes; // in time order; those at the same time in command-line order
    std::optional<int> program;
    std::optional<juce::String> stateToLoad;
    std::optional<juce::String> stateToSave;
    // --analyse IN: the picture of a file's sound by frequency and direction
    // instead of a render (see FileAnalysis), into --png and optionally
    // --csv; with --after, of the output the settings give.
    std::optional<juce::String> analyseInput;
    juce::String pngOutput;
    std::optional<juce::String> csvOutput;
    bool analyseAfter = false;
    int blockSize = 512;
    bool showHelp = false;
    // One line each about values the tool adjusted (printed, not errors).
    juce::StringArray notes;

    // The command line's arguments (without the program name) as text. An
    // argument that is not valid UTF-8 (a file name in another encoding, a
    // damaged byte) is refused: the framework's strings assume valid UTF-8
    // and would read and write past their ends. On a problem, returns false
    // and puts a one-line description into `error`.
    static bool readArguments (int count, const char* const* arguments, juce::StringArray& destination,
                               juce::String& error);

    // Parses the arguments (without the program name). On a problem, returns
    // nothing and puts a one-line description into `error`.
    static std::optional<RenderOptions> parse (const juce::StringArray& arguments, juce::String& error);

    static juce::String usage();

    // "ID=VALUE" given to `option` (--set, --change): the parameter's index
    // and the value limited to 0..1, with a note in `notes` when it was
    // limited. On a problem, returns nothing and describes it in `error`.
    static std::optional<std::pair<int, float>> readAssignment (const juce::String& option, const juce::String& assignment,
                                                                juce::StringArray& notes, juce::String& error);

    // `argument` as an absolute path, spelled as given (see input); nothing,
    // with a one-line `error`, when it is relative and the working folder
    // cannot be found or its name is not UTF-8 text.
    static std::optional<juce::String> absolutePathOf (const juce::String& argument, juce::String& error);

    // The note for a value outside 0 to 1, given on the command line or
    // found in a state file, and the value used instead.
    static juce::String limitNote (const juce::String& id, const juce::String& valueText, double limited);
};
