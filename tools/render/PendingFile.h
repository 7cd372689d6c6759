#pragma once

#include <juce_core/juce_core.h>

// A file written next to its destination and moved into place on commit; if
// never committed, it is deleted. That includes the process being stopped by
// a signal that ends it (Ctrl-C, kill, a closed terminal or pipe), once
// removeOnTerminationSignals() has been called.
class PendingFile
{
public:
    explicit PendingFile (const juce::File& finalFile);
    ~PendingFile();

    const juce::File& file() const { return temporary; }

    bool commit();

    // Installs handlers for SIGHUP, SIGINT, SIGPIPE and SIGTERM that delete
    // every uncommitted pending file and then let the signal end the process
    // as it would have. A signal the process was started with ignored stays
    // ignored. Call once, before any pending file exists.
    static void removeOnTerminationSignals();

private:
    juce::File destination, temporary;
    int slot = -1;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (PendingFile)
};
