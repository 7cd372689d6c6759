#pragma once

#include "RenderOptions.h"

// trelvane-render --analyse: where a stereo WAV file's sound is, by frequency
// and direction, averaged over the whole file (DirectionAnalyser), drawn on
// the editor's map with its axes and legend into a PNG and, if asked, listed
// in a CSV file. With --after, the file is first run through the processor
// with the settings given (--state, --program, --set) and the output is
// analysed.
//
// Refused with a one-line problem, and no file written: an input that is not
// there, not a WAV file, mono (a single channel has no direction) or more
// than stereo, or empty; an output that is a folder, a special file, the
// input or the other output. The outputs appear only when both are whole.
class FileAnalysis
{
public:
    explicit FileAnalysis (const RenderOptions& optionsToRun) : options (optionsToRun) {}

    // Returns an empty string on success, otherwise a one-line description
    // of the problem.
    juce::String run();

private:
    const RenderOptions& options;
};
