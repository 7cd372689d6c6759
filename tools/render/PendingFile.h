#pragma once

#include "ResolvedPath.h"

#include <memory>

// A file written next to its destination and moved into place on commit; if
// never committed, it is deleted. That includes the process being stopped by
// a signal that ends it (Ctrl-C, kill, a closed terminal or pipe), once
// removeOnTerminationSignals() has been called.
//
// The destination is the file a path resolves to, so a symbolic link stays a
// link and its target gets the new content. A file that was there keeps its
// permissions (and, where the system allows, its owner and group), given to
// the temporary file only once it is written: a read-only file stays read-only
// and is still replaced, as by an editor. A new one gets 0666 less the umask,
// as any program's new file does. The temporary file has a short name of
// fixed length, so any destination name the system allows works.
class PendingFile
{
public:
    // What the content is written through. On Windows a stream of the
    // pending file's own handle, which lets the file be deleted while it is
    // open (the framework's file stream does not, so Ctrl-C could not remove
    // a file being written); elsewhere the framework's file stream.
#if JUCE_WINDOWS
    class Stream;
#else
    using Stream = juce::FileOutputStream;
#endif

    explicit PendingFile (const ResolvedPath& destination);
    ~PendingFile();

    // False if the temporary file could not be created (a missing or
    // unwritable folder); problem() says why.
    bool wasCreated() const { return created; }

    const juce::File& file() const { return temporary; }

    // A stream that writes the temporary file from its start; check
    // openedOk(). The pending file must outlive it.
    std::unique_ptr<Stream> openStream();

    // Once the content is written: makes it durable (fsync) and gives the
    // file the kept permissions and owner. False on a failure, which
    // problem() describes.
    bool finish();

    // Moves the finished file onto the destination in one step.
    bool commit();

    // Why the last step failed: the system's reason, and for a file that
    // could not be created in a folder the user may not write, that folder.
    const juce::String& problem() const { return lastProblem; }

    // Installs handlers for SIGHUP, SIGINT, SIGPIPE and SIGTERM that delete
    // every uncommitted pending file and then let the signal end the process
    // as it would have. A signal the process was started with ignored stays
    // ignored. Call once, before any pending file exists.
    static void removeOnTerminationSignals();

private:
    void fail (int errorNumber);

    juce::File destination, temporary;
    std::optional<struct stat> kept; // the destination's status when it was there
    juce::String lastProblem;
    int descriptor = -1, slot = -1;
    bool created = false, committed = false;
#if JUCE_WINDOWS
    void* handle = nullptr;              // the temporary file, shared for reading, writing and deletion
    unsigned long keptAttributes = 0;    // read-only, hidden, system... of the destination that was there
#endif

    JUCE_DECLARE_NON_COPYABLE (PendingFile)
};

#if JUCE_WINDOWS
// Writes through the pending file's handle, which it does not own.
class PendingFile::Stream : public juce::OutputStream
{
public:
    explicit Stream (void* fileHandle);

    bool openedOk() const { return status.wasOk(); }
    const juce::Result& getStatus() const { return status; }

    void flush() override {}
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* data, size_t numberOfBytes) override;

private:
    void* handle;
    juce::int64 position = 0;
    juce::Result status = juce::Result::ok();
};
#endif
