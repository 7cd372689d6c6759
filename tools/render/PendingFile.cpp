#include "PendingFile.h"

#include "PrintableText.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Everything the signal handler reads: the paths of the pending files in
// fixed storage, as the handler may neither allocate nor take a lock. A slot
// is filled before its file is created and is never used for another path,
// so the handler, which may run on any thread at any moment, never sees a
// path half written.
struct Slot
{
    char path[PATH_MAX];
    std::atomic<bool> pending { false };
};

static_assert (std::atomic<bool>::is_always_lock_free, "the signal handler reads these flags");

// The renderer keeps at most two pending files, the audio and the state; a
// name already taken (a chance of one in 2^64) uses up another slot.
Slot slots[8];
int slotsUsed = 0; // claimed on the main thread only

constexpr int terminationSignals[] = { SIGHUP, SIGINT, SIGPIPE, SIGTERM };

extern "C" void removePendingFilesAndEnd (int signalNumber)
{
    for (auto& slot : slots)
        if (slot.pending.load (std::memory_order_acquire))
            ::unlink (slot.path);

    // The default action is back (SA_RESETHAND) and the signal is blocked
    // until this returns; then it ends the process, so that the parent sees
    // "killed by signal" rather than an exit code.
    ::raise (signalNumber);
}

int claimSlot (const juce::File& file)
{
    const char* path = file.getFullPathName().toRawUTF8();
    const auto size = std::strlen (path) + 1;
    if (size > sizeof (Slot::path))
        return -1; // too long for the system to create anyway

    const int index = slotsUsed++;
    if (index >= (int) std::size (slots))
    {
        jassertfalse; // more pending files than slots: this one is not removed on a signal
        return -1;
    }

    std::memcpy (slots[index].path, path, size);
    slots[index].pending.store (true, std::memory_order_release);
    return index;
}

void releaseSlot (int index)
{
    if (index >= 0)
        slots[index].pending.store (false, std::memory_order_release);
}

// A name of fixed length (34 bytes) whatever the destination's: a name built
// from the destination's could pass the system's limit of 255 bytes while
// the destination's own name is within it.
juce::String temporaryName()
{
    static std::random_device source;
    const auto random = ((juce::uint64) source() << 32) | (juce::uint64) source();
    return ".trelvane-" + juce::String::toHexString ((juce::int64) random).paddedLeft ('0', 16) + ".partial";
}

} // namespace

PendingFile::PendingFile (const ResolvedPath& finalFile)
    : destination (finalFile.file()), kept (finalFile.existingStatus())
{
    for (int attempt = 0; attempt < 3 && ! created; ++attempt)
    {
        temporary = destination.getSiblingFile (temporaryName());
        // Claimed before the file exists, so that a signal in between still removes it.
        slot = claimSlot (temporary);

        descriptor = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0)
        {
            const int errorNumber = errno;
            releaseSlot (std::exchange (slot, -1)); // someone else's file, or none: not ours to remove
            if (errorNumber == EEXIST)
                continue;
            fail (errorNumber);
            const auto folder = destination.getParentDirectory().getFullPathName();
            if ((errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS)
                && ::access (folder.toRawUTF8(), W_OK) != 0)
                lastProblem << " (the folder " << PrintableText::of (folder) << " is not writable)";
            break;
        }
        created = true;
    }
}

PendingFile::~PendingFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
    if (created && ! committed)
        temporary.deleteFile();
    releaseSlot (slot);
}

std::unique_ptr<PendingFile::Stream> PendingFile::openStream()
{
    return std::make_unique<Stream> (temporary);
}

void PendingFile::fail (int errorNumber)
{
    lastProblem = std::strerror (errorNumber);
}

bool PendingFile::finish()
{
    if (! created)
        return false;
    if (::fsync (descriptor) != 0)
    {
        fail (errno);
        return false;
    }
    if (kept)
    {
        // Only now that the content is written: a mode without write
        // permission, given before, made writing the content fail. Owner
        // first: changing it clears the set-user-id and set-group-id bits.
        // Only the superuser may give a file away, so a failure there just
        // leaves the file ours.
        if (kept->st_uid != ::geteuid() || kept->st_gid != ::getegid())
            juce::ignoreUnused (::fchown (descriptor, kept->st_uid, kept->st_gid));
        if (::fchmod (descriptor, kept->st_mode & 07777) != 0)
        {
            fail (errno);
            return false;
        }
    }
    return true;
}

bool PendingFile::commit()
{
    // rename() replaces a file in one step and refuses to replace a folder.
    committed = created && std::rename (temporary.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0;
    if (created && ! committed)
        fail (errno);

    // Only now: a signal before the rename must still remove the file, one
    // after it finds nothing left to remove.
    if (committed)
        releaseSlot (std::exchange (slot, -1));
    return committed;
}

void PendingFile::removeOnTerminationSignals()
{
    struct sigaction action {};
    action.sa_handler = removePendingFilesAndEnd;
    action.sa_flags = (int) SA_RESETHAND;
    sigemptyset (&action.sa_mask);
    for (const int signalNumber : terminationSignals)
        sigaddset (&action.sa_mask, signalNumber);

    for (const int signalNumber : terminationSignals)
    {
        // Started with the signal ignored (nohup, a background job of a
        // script), the process keeps ignoring it.
        struct sigaction current {};
        if (sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaction (signalNumber, &action, nullptr);
    }
}
