#pragma once

#include "state/ProgramBank.h"

#include <optional>
#include <utility>
#include <vector>

// The saved state: a "MYPLUGINSETTINGS" element with one attribute per
// parameter (the current program's values) and "current_program", holding
// ten "PROGRAM" elements, one per program in order, each with a "name" and
// one attribute per parameter; in the framework's binary XML block.
//
// Builds from before the ten programs were saved wrote the element without
// children. Their reader, which takes the element's own attributes and
// nothing else, still reads a block written now exactly as it read its own:
// the current program's values and its index.
namespace StateBlock
{
    void write (const ProgramBank::Contents& contents, juce::MemoryBlock& destination);

    struct Contents
    {
        std::optional<int> currentProgram;
        // Known parameters in attribute order: (index, value).
        std::vector<std::pair<int, double>> values;
        // The values outside 0 to 1, as the block wrote them and as
        // limited, for a caller that tells the user: those of the element
        // itself (the values in effect) and those of the ten programs.
        struct LimitedValue
        {
            int index;
            juce::String text;
            double used;
            std::optional<int> program; // nothing for the values in effect
        };
        std::vector<LimitedValue> limited;

        // All ten programs, when the block holds them (blocks written before
        // they were saved do not).
        std::optional<ProgramBank::StoredPrograms> programs;
    };

    // Reads a block back. Returns nothing when the block is not exactly in
    // the saved form: wrong magic number, a length field that does not fit
    // the data, text far longer than any block we write, with more than a
    // handful of tags, with a document type declaration (nested elements
    // and self-referring entities would make the XML parser recurse without
    // bound) or with a processing instruction after the XML declaration (the
    // parser can loop on one for ever), text that is not valid UTF-8, text
    // that is not XML, another tag, a parameter value that is not a finite
    // number, a program index outside 0 to 9, or program elements that are
    // not exactly ten each with all forty values (so that a damaged program
    // never half replaces the ten).
    // Unknown attributes and other child elements are skipped. Values outside
    // 0 to 1 come back limited to 0 or 1, as a host hands values over, and
    // are listed in `limited`, those of the programs with their number; names
    // longer than ProgramBank::maximumNameLength come back cut to it.
    std::optional<Contents> read (const void* data, int sizeInBytes);

    // The same element as readable XML text, with the forty values and
    // nothing else: the form builds wrote before the programs were saved,
    // which every build reads. A preset file holds exactly this.
    juce::String settingsText (const std::array<double, ProgramBank::numValues>& values);

    // Reads such text (or a whole saved state's text) with every refusal of
    // read() after the block's own binary header: `text` is UTF-8 of
    // `sizeInBytes` bytes, no terminating zero needed.
    std::optional<Contents> readText (const char* text, int sizeInBytes);
}
