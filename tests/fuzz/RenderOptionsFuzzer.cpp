// Arbitrary argument lists for trelvane-render (arguments separated by NUL
// bytes, as a shell hands them over), read and parsed as main() does. Either
// the options come back whole and within their limits, or the refusal is one
// non-empty line.
#include "FuzzCheck.h"

#include "RenderOptions.h"
#include "state/ParameterStore.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;

    // Arguments as main() receives them: NUL-terminated byte strings.
    std::vector<std::string> words (1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += (char) data[i];
    }
    // The pointers point into the strings held by words, so words must stay unchanged until
    // parsing is done.
    std::vector<const char*> argv;
    for (const auto& word : words)
        argv.push_back (word.c_str());

    juce::StringArray arguments;
    juce::String error;
    // A refusal at this stage must come with a message that is non-empty and on one line.
    if (! RenderOptions::readArguments ((int) argv.size(), argv.data(), arguments, error))
    {
        FUZZ_CHECK (error.isNotEmpty() && ! error.containsAnyOf ("\r\n"), "refusal of the arguments: \"%s\"", error.toRawUTF8());
        return 0;
    }

    // An empty result means the arguments were refused, and error then says why.
    const auto options = RenderOptions::parse (arguments, error);
    if (! options)
    {
        FUZZ_CHECK (error.isNotEmpty(), "refused without a message");
        FUZZ_CHECK (! error.containsAnyOf ("\r\n"), "a message of more than one line: \"%s\"", error.toRawUTF8());
        return 0;
    }

    // When help is asked for, none of the other fields are checked.
    if (options->showHelp)
        return 0;
    FUZZ_CHECK (options->blockSize >= 1, "block size %d", options->blockSize);
    // The program is optional, and it is checked only when it is set.
    FUZZ_CHECK (! options->program || (*options->program >= 0 && *options->program <= 9), "program %d", *options->program);
    for (const auto& [index, value] : options->parameterValues)
        FUZZ_CHECK (index >= 0 && index < ParameterStore::size() && std::isfinite (value) && value >= 0.0f && value <= 1.0f,
                    "parameter %d set to %g", index, (double) value);
    // Equal times may follow each other, but a later change may not come earlier in time.
    for (size_t i = 0; i < options->changes.size(); ++i)
    {
        const auto& change = options->changes[i];
        FUZZ_CHECK (std::isfinite (change.seconds) && change.seconds >= 0.0, "a change at %g s", change.seconds);
        FUZZ_CHECK (change.index >= 0 && change.index < ParameterStore::size() && std::isfinite (change.value)
                        && change.value >= 0.0f && change.value <= 1.0f,
                    "a change of parameter %d to %g", change.index, (double) change.value);
        FUZZ_CHECK (i == 0 || options->changes[i - 1].seconds <= change.seconds, "changes out of time order");
    }
    for (const auto& note : options->notes)
        FUZZ_CHECK (! note.containsAnyOf ("\r\n"), "a note of more than one line: \"%s\"", note.toRawUTF8());
    // Both paths must be absolute, which here means they begin with '/'.
    FUZZ_CHECK (options->input.startsWithChar ('/') && options->output.startsWithChar ('/'), "an input or output path that is not absolute");
    return 0;
}
