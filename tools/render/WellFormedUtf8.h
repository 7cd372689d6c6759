#pragma once

#include <cstddef>

// UTF-8 as RFC 3629 defines it: the shortest form of each character, none
// beyond U+10FFFF and no surrogate halves. Text from outside (arguments, the
// names links lead to) passes this before it becomes a framework string: the
// framework's own check lets through overlong forms and five-byte sequences,
// which its strings then measure by their characters and copy by their
// bytes, writing past the end of what they allocated.
namespace WellFormedUtf8
{
    bool check (const char* text, std::size_t length);
}
