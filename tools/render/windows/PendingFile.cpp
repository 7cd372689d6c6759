// PendingFile on Windows (the Linux version is ../PendingFile.cpp): Ctrl-C,
// Ctrl-Break and a closed console reach the process as console events, on a
// thread of their own, instead of signals; a file is moved into place with
// MoveFileEx, which replaces a file and refuses a folder (and a read-only
// file). The file gets the permissions its folder gives.
#include "../PendingFile.h"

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
constexpr std::size_t longestPath = 4096;

struct Slot
{
    wchar_t path[longestPath];
    std::atomic<bool> pending { false };
};

Slot slots[8];
int slotsUsed = 0; // claimed on the main thread only

BOOL WINAPI removePendingFiles (DWORD)
{
    for (auto& slot : slots)
        if (slot.pending.load (std::memory_order_acquire))
            DeleteFileW (slot.path);
    return FALSE; // the default handler then ends the process
}

int claimSlot (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto characters = (size_t) path.length() + 1;
    if (characters > longestPath)
        return -1;

    const int index = slotsUsed++;
    if (index >= (int) std::size (slots))
    {
        jassertfalse; // more pending files than slots: this one is not removed on Ctrl-C
        return -1;
    }
    path.copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (slots[index].path),
                      characters * sizeof (wchar_t));
    slots[index].pending.store (true, std::memory_order_release);
    return index;
}

void releaseSlot (int index)
{
    if (index >= 0)
        slots[index].pending.store (false, std::memory_order_release);
}

juce::String temporaryName()
{
    static std::random_device source;
    const auto random = ((juce::uint64) source() << 32) | (juce::uint64) source();
    return ".trelvane-" + juce::String::toHexString ((juce::int64) random).paddedLeft ('0', 16) + ".partial";
}
} // namespace

PendingFile::PendingFile (const ResolvedPath& finalFile)
    : destination (finalFile.file())
{
    for (int attempt = 0; attempt < 3 && ! created; ++attempt)
    {
        temporary = destination.getSiblingFile (temporaryName());
        slot = claimSlot (temporary);

        const HANDLE file = CreateFileW (temporary.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr,
                                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
        {
            const bool taken = GetLastError() == ERROR_FILE_EXISTS;
            releaseSlot (std::exchange (slot, -1));
            if (taken)
                continue;
            break;
        }
        CloseHandle (file);
        created = true;
    }
}

PendingFile::~PendingFile()
{
    if (created && ! committed)
        temporary.deleteFile();
    releaseSlot (slot);
}

bool PendingFile::commit()
{
    committed = created
             && MoveFileExW (temporary.getFullPathName().toWideCharPointer(), destination.getFullPathName().toWideCharPointer(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (committed)
        releaseSlot (std::exchange (slot, -1));
    return committed;
}

void PendingFile::removeOnTerminationSignals()
{
    SetConsoleCtrlHandler (removePendingFiles, TRUE);
}
