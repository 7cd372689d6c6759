#pragma once

#include "RenderOptions.h"

// Runs the plug-in's processor over an input file into an output file. The
// files are resolved first: one to write that is also one to read (or the
// other one to write), or that is there and is not a plain file, is refused
// before anything is read. The output appears only when the whole render
// succeeded: it is written to a temporary file beside the file it resolves
// to and moved onto it at the end.
class Renderer
{
public:
    explicit Renderer (const RenderOptions& optionsToRun) : options (optionsToRun) {}

    // Returns an empty string on success, otherwise a one-line description
    // of the problem.
    juce::String run();

private:
    const RenderOptions& options;
};
