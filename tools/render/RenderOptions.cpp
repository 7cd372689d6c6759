/*
 * Turns the command line into a RenderOptions value; no file is opened, and only the working
 * folder is asked for. readArguments first turns each raw argument into text. parse then walks
 * them once, sending each ID=VALUE through readAssignment and each file path through
 * absolutePathOf. Only after the whole line is read does it check which mode the options form:
 * --analyse with --png and no positional files, or exactly an input and an output. Every function
 * reports a failure by putting a one-line message into `error` and returning false or nothing.
 */
#include "RenderOptions.h"

#include "state/ParameterStore.h"
#include "state/StrictNumber.h"
#include "state/WellFormedUtf8.h"
#include "PrintableText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

juce::String RenderOptions::usage()
{
    // The option names, ids and order of settings listed here have to agree with parse() and
    // readAssignment. By the text's own rule typeN = 1/k, LP is 1 and Peak is 1/7, about 0.143.
    return "usage: trelvane-render IN OUT [--set ID=VALUE ...] [--program N] [--state FILE] [--save-state FILE] [--block N]\n"
           "                      [--change SECONDS:ID=VALUE ...]\n"
           "       trelvane-render --analyse IN.wav --png OUT.png [--csv OUT.csv] [--after]\n"
           "                      [--set ID=VALUE ...] [--program N] [--state FILE]\n"
           "\n"
           "Runs the Trelvane equaliser on an audio file (WAV, AIFF or FLAC) and writes a\n"
           "32-bit float WAV at the input's sample rate and channel count.\n"
           "\n"
           "  --set ID=VALUE     set a parameter by id to a normalised value, as a host sends\n"
           "                     it (0 to 1; values beyond are limited to 0 or 1, with a\n"
           "                     note); may be repeated. Ids, per band N = 1..5:\n"
           "                     gainN freqN widthN angleN levelN typeN bypassN soloN\n"
           "                     (angleN: 0 = left, 0.5 = middle, 1 = right; typeN = 1/k for\n"
           "                     k = 1 LP, 2 HP, 3 BP, 4 BP2, 5 Notch, 6 all-pass, 7 Peak,\n"
           "                     8 LowShelf, 9 HighShelf)\n"
           "  --change SECONDS:ID=VALUE\n"
           "                     during the render, set a parameter as --set does, at the\n"
           "                     input's sample round(SECONDS * rate), as a host delivers\n"
           "                     automation; may be repeated. The block is split there, so\n"
           "                     the change lands on that sample whatever --block is, and\n"
           "                     glides from there as in a host. Changes apply in time\n"
           "                     order, those at the same time in the order given; a change\n"
           "                     at 0 is the same as --set; one at or past the input's end\n"
           "                     is refused\n"
           "  --program N        select program N (0 to 9)\n"
           "  --state FILE       restore a saved state block (as written by --save-state)\n"
           "  --save-state FILE  write the state block the render starts with (before any\n"
           "                     --change)\n"
           "  --block N          process in blocks of N samples (default 512)\n"
           "  --analyse IN.wav   instead of rendering, draw where the stereo WAV's sound is:\n"
           "                     its energy by frequency and by direction, averaged over the\n"
           "                     whole file, on the axes of the editor's map, into --png;\n"
           "                     --csv also writes it as text (frequency_hz,direction_deg,\n"
           "                     level_db: one row per cell, directions -45 (left) to +45\n"
           "                     (right) and \"anti\" for anti-phase energy; levels in dB\n"
           "                     relative to a full-scale sine, -200 for none). --after\n"
           "                     analyses the output the settings give instead of the input\n"
           "\n"
           "Settings apply in this order, wherever they stand on the line: --state, then\n"
           "--program, then every --set in turn from left to right, then each --change at\n"
           "its time. Mono input passes through unchanged, as in a host. On any problem\n"
           "the tool prints one line, exits non-zero and leaves no output file; an input\n"
           "holding less audio than its header claims is refused, not padded with\n"
           "silence. A file to write (OUT, --save-state) that exists must be a plain file\n"
           "without other hard links, or a link to one (written through), and may not be\n"
           "a file read (IN, --state) or the other file written. Paths are read as the\n"
           "system reads them: \"lnk/..\" goes up from where the link leads.\n";
}

// The id and the trimmed value text go through PrintableText together, so a line break typed into
// the argument stays on one line; "gain1" with " 1.5" gives "gain1=1.5 is outside 0 to 1; using "
// and then the limited number.
juce::String RenderOptions::limitNote (const juce::String& id, const juce::String& valueText, double limited)
{
    return PrintableText::of (id + "=" + valueText.trim()) + " is outside 0 to 1; using " + juce::String ((float) limited);
}

std::optional<juce::String> RenderOptions::absolutePathOf (const juce::String& argument, juce::String& error)
{
#if JUCE_WINDOWS
    // "C:\x", "\\server\share\x" and "\x" (on the working folder's drive)
    // are absolute there; the system reads '/' as '\' in a path.
    if (juce::File::isAbsolutePath (argument.replaceCharacter ('/', '\\')))
        return argument;
    // On this branch `error` is never set and the framework's working folder is used as it stands.
    const juce::juce_wchar separator = '\\';
    // The system hands the folder over as UTF-16, which converts whole.
    juce::ignoreUnused (error);
    const auto folder = juce::File::getCurrentWorkingDirectory().getFullPathName();
#else
    // A leading '/' is the only absolute form here: "./a.wav" or "~/a.wav" is joined to the
    // working folder as typed, dots and all.
    if (argument.startsWithChar ('/'))
        return argument;
    const juce::juce_wchar separator = '/';
    // getcwd() gives the folder without links, "." or "..". Read here, not
    // through the framework: it makes a string of the bytes unchecked (a
    // name that is not UTF-8 overran the string's memory) and, when the
    // folder has been removed, an empty one (the path then led from "/").
    std::vector<char> buffer (4096);
    while (::getcwd (buffer.data(), buffer.size()) == nullptr)
    {
        if (errno != ERANGE || buffer.size() >= ((size_t) 1 << 24))
        {
            error = "cannot find the working folder (" + juce::String (std::strerror (errno)) + ") to read \""
                  + PrintableText::of (argument) + "\" from; give the path from \"/\"";
            return std::nullopt;
        }
        buffer.resize (buffer.size() * 2);
    }
    // getcwd ends the name with a zero byte, so strlen finds its length; the bytes are checked as
    // UTF-8 before any juce::String is made from them.
    const auto text = WellFormedUtf8::toString (buffer.data(), std::strlen (buffer.data()));
    if (! text)
    {
        error = "the working folder's name is not valid UTF-8 text, so \"" + PrintableText::of (argument)
              + "\" cannot be read from it; give the path from \"/\"";
        return std::nullopt;
    }
    const auto folder = *text;
#endif
    // A separator is added only when the folder has no trailing one: "/home/u" and "a.wav" give
    // "/home/u/a.wav", while the root "/" gives "/a.wav".
    return folder.endsWithChar (separator) ? folder + argument : folder + juce::String::charToString (separator) + argument;
}

bool RenderOptions::readArguments (int count, const char* const* arguments, juce::StringArray& destination,
                                   juce::String& error)
{
    // Cleared first. On a failure `destination` holds the arguments before the bad one, and the
    // message counts from 1, so the first argument after the program name is "argument 1".
    destination.clear();
    for (int i = 0; i < count; ++i)
    {
        const auto text = WellFormedUtf8::toString (arguments[i], std::strlen (arguments[i]));
        if (! text)
        {
            error = "argument " + juce::String (i + 1) + " is not valid UTF-8 text";
            return false;
        }
        destination.add (*text);
    }
    return true;
}

std::optional<std::pair<int, float>> RenderOptions::readAssignment (const juce::String& option, const juce::String& assignment,
                                                                   juce::StringArray& notes, juce::String& error)
{
    // Split at the first '=' only: "gain1=0.5=1" gives the value text "0.5=1". When there is no
    // '=', these pieces are never used.
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false);
    const auto valueText = assignment.fromFirstOccurrenceOf ("=", false, false);
    if (! assignment.containsChar ('='))
    {
        error = option + " expects ID=VALUE, got \"" + PrintableText::of (assignment) + "\"";
        return std::nullopt;
    }
    // The id is checked before the value, so "foo=abc" reports the unknown id, not the bad number.
    const int index = ParameterStore::indexOf (id);
    if (index < 0)
    {
        error = "unknown parameter id \"" + PrintableText::of (id) + "\"";
        return std::nullopt;
    }
    const auto value = StrictNumber::parseFinite (valueText);
    if (! value)
    {
        error = "value of " + id + " is not a number: \"" + PrintableText::of (valueText) + "\"";
        return std::nullopt;
    }
    // Limited to 0..1 the way hosts hand values over (and saved states are
    // read); beyond that the formulas give negative Q or runaway levels.
    // Limited before the conversion to float, as the state reader does: 1e39
    // is a large number, not infinity.
    const double limited = juce::jlimit (0.0, 1.0, *value);
    // A note is added only when limiting changed the value: "0.25" passes quietly, while "-0.2"
    // becomes 0 with a note. The note stays in the caller's list even if a later argument fails.
    if (limited != *value)
        notes.add (limitNote (id, valueText, limited));
    return std::make_pair (index, (float) limited);
}

std::optional<RenderOptions> RenderOptions::parse (const juce::StringArray& arguments, juce::String& error)
{
    // A fresh value on each call, so the defaults (block 512, no program, no state) hold for
    // anything the line does not give.
    RenderOptions options;
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Help ends the walk at once: arguments after it are never checked, but those before it
        // already were and may have failed.
        if (argument == "--help" || argument == "-h")
        {
            options.showHelp = true;
            return options;
        }

        const bool takesValue = argument == "--set" || argument == "--change" || argument == "--program" || argument == "--state"
                             || argument == "--save-state" || argument == "--block" || argument == "--analyse"
                             || argument == "--png" || argument == "--csv";
        // Checked before the dispatch, so a valued option given last reports the missing value
        // instead of reading past the array. The next argument is taken whatever it looks like:
        // "--state --png" names a state file called "--png" in the working folder.
        if (takesValue && i + 1 >= arguments.size())
        {
            error = argument + " needs a value";
            return std::nullopt;
        }

        if (argument == "--set")
        {
            // Every --set is kept in order, repeated ids included; they are applied left to right,
            // so for one id the last value counts.
            const auto assignment = readAssignment ("--set", arguments[++i], options.notes, error);
            if (! assignment)
                return std::nullopt;
            options.parameterValues.push_back (*assignment);
        }
        else if (argument == "--change")
        {
            const auto& change = arguments[++i];
            // Wraps any problem, readAssignment's own message included, behind the whole --change
            // text, so the user sees which of several changes was refused.
            const auto refuse = [&] (const juce::String& problem)
            {
                error = "--change \"" + PrintableText::of (change) + "\": " + problem;
                return std::nullopt;
            };
            if (! change.containsChar (':'))
                return refuse ("expected SECONDS:ID=VALUE");
            // Only the text before the first ':' is the time: "1.5:gain2=0.3" gives 1.5 s and the
            // assignment "gain2=0.3".
            const auto timeText = change.upToFirstOccurrenceOf (":", false, false);
            const auto seconds = StrictNumber::parseFinite (timeText);
            if (! seconds || *seconds < 0)
                return refuse ("the time must be a number of seconds from 0 on, got \"" + PrintableText::of (timeText) + "\"");
            juce::String assignmentError;
            const auto assignment = readAssignment ("--change", change.fromFirstOccurrenceOf (":", false, false),
                                                    options.notes, assignmentError);
            if (! assignment)
                return refuse (assignmentError);
            // The argument is kept as typed for later messages, such as a change that falls past
            // the input's end.
            options.changes.push_back ({ *seconds, assignment->first, assignment->second, change });
        }
        else if (argument == "--program")
        {
            const auto program = StrictNumber::parseInteger (arguments[++i]);
            if (! program || *program < 0 || *program > 9)
            {
                error = "program must be a whole number from 0 to 9, got \"" + PrintableText::of (arguments[i]) + "\"";
                return std::nullopt;
            }
            // Each --program, --block, --state and other single-valued option overwrites its
            // field, so when one is repeated the last one counts.
            options.program = program;
        }
        else if (argument == "--block")
        {
            // Only a lower bound here; how a block larger than the input is handled is left to the
            // render.
            const auto block = StrictNumber::parseInteger (arguments[++i]);
            if (! block || *block < 1)
            {
                error = "block size must be a whole number of at least 1, got \"" + PrintableText::of (arguments[i]) + "\"";
                return std::nullopt;
            }
            options.blockSize = *block;
        }
        else if (argument == "--state")
        {
            // Only made absolute here; whether the file exists is found when the paths are
            // resolved.
            options.stateToLoad = absolutePathOf (arguments[++i], error);
            if (! options.stateToLoad)
                return std::nullopt;
        }
        else if (argument == "--save-state")
        {
            options.stateToSave = absolutePathOf (arguments[++i], error);
            if (! options.stateToSave)
                return std::nullopt;
        }
        else if (argument == "--analyse")
        {
            options.analyseInput = absolutePathOf (arguments[++i], error);
            if (! options.analyseInput)
                return std::nullopt;
        }
        else if (argument == "--png")
        {
            const auto path = absolutePathOf (arguments[++i], error);
            if (! path)
                return std::nullopt;
            // A plain string rather than an optional, so an empty path means --png was not given.
            options.pngOutput = *path;
        }
        else if (argument == "--csv")
        {
            options.csvOutput = absolutePathOf (arguments[++i], error);
            if (! options.csvOutput)
                return std::nullopt;
        }
        else if (argument == "--after")
        {
            options.analyseAfter = true;
        }
        else if (argument.startsWith ("--"))
        {
            // Only words starting with "--" are refused. A single dash, as in "-" or "-v" (other
            // than "-h"), falls through and becomes a file argument.
            error = "unknown option " + PrintableText::of (argument);
            return std::nullopt;
        }
        else
        {
            positional.add (argument);
        }
    }

    if (options.analyseInput)
    {
        // The first combination that fails is reported. --set, --program, --state and --block are
        // accepted here, while positional files, --change and --save-state are not.
        if (! positional.isEmpty())
            error = "--analyse takes no other file arguments (see --help)";
        else if (options.pngOutput.isEmpty())
            error = "--analyse needs --png OUT.png";
        else if (! options.changes.empty() || options.stateToSave)
            error = "--change and --save-state do not go with --analyse";
        // Returns before the sorting and the positional paths below, which this mode does not use.
        return error.isEmpty() ? std::optional<RenderOptions> (options) : std::nullopt;
    }
    if (options.pngOutput.isNotEmpty() || options.csvOutput || options.analyseAfter)
    {
        // Without --analyse these options have no meaning; refusing them catches a forgotten
        // --analyse instead of ignoring the request for a picture.
        error = "--png, --csv and --after go with --analyse only";
        return std::nullopt;
    }

    if (positional.size() != 2)
    {
        // Exactly two; any extra argument is refused rather than dropped.
        error = positional.size() < 2 ? "expected an input and an output file (see --help)"
                                      : "too many file arguments (see --help)";
        return std::nullopt;
    }

    // Stable: changes at the same time keep the order they were given in.
    std::stable_sort (options.changes.begin(), options.changes.end(),
                      [] (const Change& a, const Change& b) { return a.seconds < b.seconds; });

    // The output is resolved only when the input was, so `error` keeps the first failure. These
    // paths are made absolute after the loop, so a working-folder problem with an option's path is
    // reported before one with theirs.
    const auto input = absolutePathOf (positional[0], error);
    const auto output = input ? absolutePathOf (positional[1], error) : std::nullopt;
    if (! output)
        return std::nullopt;
    options.input = *input;
    options.output = *output;
    return options;
}
