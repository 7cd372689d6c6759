#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// UTF-8 as RFC 3629 defines it: the shortest form of each character, none
// beyond U+10FFFF and no surrogate halves. Bytes from outside (arguments,
// file names, environment variables, saved states) pass this before they
// become a framework string: the framework's own check lets through overlong
// forms and five-byte sequences, and its conversions from a bare pointer
// check nothing; its strings then measure such text by its characters and
// copy it by its bytes, writing past the end of what they allocated.
namespace WellFormedUtf8
{
    bool check (const char* text, std::size_t length);

    // The bytes as a string when they pass check (and fit a string's
    // length); nothing otherwise.
    std::optional<juce::String> toString (const char* text, std::size_t length);
}
