// PendingFile on Windows (the Linux version is ../PendingFile.cpp): Ctrl-C,
// Ctrl-Break and a closed console reach the process as console events, on a
// thread of their own, instead of signals. The temporary file is written
// through one handle that shares deletion, so that the handler can delete it
// while it is being written (the framework's file stream shares reading
// only, and a file open that way cannot be deleted). A file is moved into
// place with MoveFileEx, which replaces a file and refuses a folder. A file
// that was there keeps its attributes (read-only, hidden, system, archive,
// not indexed); a new one gets the permissions its folder gives.
#include "../PendingFile.h"

#include "../PrintableText.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>

namespace
{
// Everything the console handler reads, in fixed storage (see the Linux
// version): a slot is filled before its file is created.
constexpr std::size_t longestPath = 32768;

struct Slot
{
    wchar_t path[longestPath];
    std::atomic<bool> pending { false };
};

static_assert (std::atomic<bool>::is_always_lock_free, "the console handler reads these flags");

Slot slots[8];
int slotsUsed = 0; // claimed on the main thread only

// The attributes a replaced file keeps; the others (compressed, encrypted,
// sparse...) are the volume's business and go with the new content.
constexpr DWORD keptAttributeMask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                                  | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A read-only file cannot be deleted or replaced until the attribute is off.
bool deleteEvenIfReadOnly (const wchar_t* path)
{
    SetFileAttributesW (path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW (path) != 0;
}

BOOL WINAPI removePendingFiles (DWORD)
{
    // Deleted while still open: the name goes at once or, at the latest,
    // when the process ends and its handles close.
    for (auto& slot : slots)
        if (slot.pending.load (std::memory_order_acquire))
            deleteEvenIfReadOnly (slot.path);
    return FALSE; // the next handler, in the end the system's, ends the process
}

int claimSlot (const juce::File& file)
{
    // Sized in UTF-16 units, not characters: a character beyond the Basic
    // Multilingual Plane (an emoji, say) takes two, and a path cut short
    // would have the handler delete some other name.
    const auto path = file.getFullPathName();
    const auto bytes = juce::CharPointer_UTF16::getBytesRequiredFor (path.getCharPointer())
                     + sizeof (juce::CharPointer_UTF16::CharType);
    if (bytes > sizeof (Slot::path))
        return -1; // too long to keep: not removed on Ctrl-C, rather than the wrong name removed

    const int index = slotsUsed++;
    if (index >= (int) std::size (slots))
    {
        jassertfalse; // more pending files than slots: this one is not removed on Ctrl-C
        return -1;
    }
    path.copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (slots[index].path), bytes);
    slots[index].pending.store (true, std::memory_order_release);
    return index;
}

void releaseSlot (int index)
{
    if (index >= 0)
        slots[index].pending.store (false, std::memory_order_release);
}

// A name of fixed length (34 characters) whatever the destination's, within
// any volume's limit of 255.
juce::String temporaryName()
{
    static std::random_device source;
    const auto random = ((juce::uint64) source() << 32) | (juce::uint64) source();
    return ".trelvane-" + juce::String::toHexString ((juce::int64) random).paddedLeft ('0', 16) + ".partial";
}

juce::String messageFor (DWORD error)
{
    wchar_t* text = nullptr;
    const auto length = FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
    juce::String message = length > 0 ? juce::String (text, (size_t) length).trim() : juce::String();
    if (text != nullptr)
        LocalFree (text);
    // One line, without the system's closing full stop, as strerror() words it.
    message = message.replaceCharacters ("\r\n", "  ").trimCharactersAtEnd (".");
    return message.isNotEmpty() ? message : "system error " + juce::String ((juce::int64) error);
}
} // namespace

PendingFile::PendingFile (const ResolvedPath& finalFile)
    : destination (finalFile.file()), kept (finalFile.existingStatus())
{
    if (kept)
    {
        const auto attributes = GetFileAttributesW (destination.getFullPathName().toWideCharPointer());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            keptAttributes = attributes & keptAttributeMask;
    }

    for (int attempt = 0; attempt < 3 && ! created; ++attempt)
    {
        temporary = destination.getSiblingFile (temporaryName());
        // Claimed before the file exists, so that Ctrl-C in between still removes it.
        slot = claimSlot (temporary);

        const HANDLE file = CreateFileW (temporary.getFullPathName().toWideCharPointer(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
        {
            const auto error = GetLastError();
            releaseSlot (std::exchange (slot, -1)); // someone else's file, or none: not ours to remove
            if (error == ERROR_FILE_EXISTS)
                continue;
            lastProblem = messageFor (error);
            if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)
                lastProblem << " (the folder " << PrintableText::of (destination.getParentDirectory().getFullPathName())
                            << " is not writable)";
            break;
        }
        handle = file;
        created = true;
    }
}

PendingFile::~PendingFile()
{
    if (handle != nullptr)
        CloseHandle ((HANDLE) handle);
    if (created && ! committed)
        deleteEvenIfReadOnly (temporary.getFullPathName().toWideCharPointer());
    releaseSlot (slot);
}

std::unique_ptr<PendingFile::Stream> PendingFile::openStream()
{
    return std::make_unique<Stream> (handle);
}

void PendingFile::fail (int errorNumber)
{
    lastProblem = messageFor ((DWORD) errorNumber);
}

bool PendingFile::finish()
{
    if (! created)
        return false;
    if (! FlushFileBuffers ((HANDLE) handle))
    {
        fail ((int) GetLastError());
        return false;
    }
    // The file is closed here: a file open for writing may not be renamed
    // by others' rules on every volume, and nothing more is written.
    CloseHandle ((HANDLE) std::exchange (handle, nullptr));
    if (kept && keptAttributes != 0
        && ! SetFileAttributesW (temporary.getFullPathName().toWideCharPointer(), keptAttributes))
    {
        fail ((int) GetLastError());
        return false;
    }
    return true;
}

bool PendingFile::commit()
{
    if (! created)
        return false;
    const auto from = temporary.getFullPathName(), to = destination.getFullPathName();

    // MoveFileEx refuses to replace a read-only file: the attribute is taken
    // off just before, and given back if the move fails (the new content
    // carries it, from finish()).
    const auto destinationAttributes = GetFileAttributesW (to.toWideCharPointer());
    const bool readOnly = destinationAttributes != INVALID_FILE_ATTRIBUTES
                       && (destinationAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0
                       && (destinationAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly)
        SetFileAttributesW (to.toWideCharPointer(), destinationAttributes & ~(DWORD) FILE_ATTRIBUTE_READONLY);

    committed = MoveFileExW (from.toWideCharPointer(), to.toWideCharPointer(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (! committed)
    {
        fail ((int) GetLastError());
        if (readOnly)
            SetFileAttributesW (to.toWideCharPointer(), destinationAttributes);
    }

    // Only now: Ctrl-C before the move must still remove the file, after it
    // finds nothing left to remove.
    if (committed)
        releaseSlot (std::exchange (slot, -1));
    return committed;
}

void PendingFile::removeOnTerminationSignals()
{
    SetConsoleCtrlHandler (removePendingFiles, TRUE);
}

//==============================================================================
PendingFile::Stream::Stream (void* fileHandle) : handle (fileHandle)
{
    if (handle == nullptr)
        status = juce::Result::fail ("the pending file is not open");
}

bool PendingFile::Stream::setPosition (juce::int64 newPosition)
{
    LARGE_INTEGER distance {};
    distance.QuadPart = newPosition;
    if (! status.wasOk() || ! SetFilePointerEx ((HANDLE) handle, distance, nullptr, FILE_BEGIN))
    {
        if (status.wasOk())
            status = juce::Result::fail (messageFor (GetLastError()));
        return false;
    }
    position = newPosition;
    return true;
}

bool PendingFile::Stream::write (const void* data, size_t numberOfBytes)
{
    auto bytes = static_cast<const char*> (data);
    while (status.wasOk() && numberOfBytes > 0)
    {
        const auto chunk = (DWORD) juce::jmin (numberOfBytes, (size_t) (1u << 30));
        DWORD written = 0;
        if (! WriteFile ((HANDLE) handle, bytes, chunk, &written, nullptr) || written == 0)
        {
            status = juce::Result::fail (messageFor (GetLastError()));
            return false;
        }
        bytes += written;
        numberOfBytes -= written;
        position += written;
    }
    return status.wasOk();
}
