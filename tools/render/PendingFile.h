#pragma once

#include "ResolvedPath.h"

// A file written next to its destination and moved into place on commit; if
// never committed, it is deleted. That includes the process being stopped by
// a signal that ends it (Ctrl-C, kill, a closed terminal or pipe), once
// removeOnTerminationSignals() has been called.
//
// The destination is the file a path resolves to, so a symbolic link stays a
// link and its target gets the new content. A file that was there keeps its
// permissions (and, where the system allows, its owner and group); a new one
// gets 0666 less the umask, as any program's new file does. The temporary
// file has a short name of fixed length, so any destination name the system
// allows works.
class PendingFile
{
public:
    explicit PendingFile (const ResolvedPath& destination);
    ~PendingFile();

    // False if the temporary file could not be created (a missing or
    // unwritable folder).
    bool wasCreated() const { return created; }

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
    bool created = false, committed = false;

    JUCE_DECLARE_NON_COPYABLE (PendingFile)
};
