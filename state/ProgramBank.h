#pragma once

#include "state/ProgramSlot.h"

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// The ten program slots and which of them is current. The current slot's
// values are the values in effect: a parameter write goes into that slot and
// nowhere else, and selecting a program only changes which slot is current.
// So the value in effect and the selected program's memory are one entry and
// can never disagree, and a program change reaches every reader at once.
//
// Threads: every value is an atomic entry, so any thread may read or write a
// single value at any time. Replacing many values at once (a restored state)
// is one publication. Readers that need the whole set (the audio thread at
// the start of a block, a state save) take a snapshot, which never mixes
// values from before and after a publication. The audio thread's attempt
// never waits: when a publication overlaps it, the attempt fails and the
// caller keeps its previous snapshot.
class ProgramBank
{
public:
    static constexpr int numPrograms = 10;
    static constexpr int numValues = ParameterStore::size();

    struct Snapshot
    {
        int program = 0;
        std::array<double, numValues> values {};
    };

    // One program as the saved state holds it.
    struct StoredProgram
    {
        juce::String name;
        std::array<double, numValues> values {};
    };
    using StoredPrograms = std::array<StoredProgram, numPrograms>;

    // All ten programs and which is current, for the saved state.
    struct Contents
    {
        int program = 0;
        StoredPrograms programs;
    };

    int getCurrentProgram() const noexcept;
    // Makes slot `index` current; an index outside 0 to 9 is ignored.
    void selectProgram (int index) noexcept;

    double getValue (int index) const noexcept;
    juce::String getText (int index) const;
    void setValue (int index, double value) noexcept;

    // Names programs, from any thread but the audio thread. A name longer
    // than maximumNameLength characters is cut to that length, so that a
    // saved state with ten long names stays far within what its reader takes.
    static constexpr int maximumNameLength = 128;
    void setName (int index, const juce::String& name);
    juce::String getName (int index) const;
    // The name, or "Program N" (N counted from 1) while it has none.
    juce::String getDisplayName (int index) const;

    // When `allPrograms` is given, every slot takes its name and values from
    // it. Then `program` (when given) becomes current and `values` (index,
    // value) are written into the current slot, all as one publication.
    // Without `allPrograms`, selecting another program first carries the
    // values in effect over into it, so values that `values` lacks stay as
    // they were in effect, and the other slots stay as they are.
    // Publications are meant to come from one thread at a time (the host's
    // message thread).
    void publish (std::optional<int> program, const std::vector<std::pair<int, double>>& values,
                  const StoredPrograms* allPrograms = nullptr);

    // Every slot's name and values and the current program, never mixing
    // values from before and after a publication. Not for the audio thread.
    void takeContents (Contents& destination) const;

    // One attempt, for the audio thread: false (and `destination` partly
    // overwritten) when a publication overlapped it.
    bool tryTakeSnapshot (Snapshot& destination) const noexcept;
    // Tries until a snapshot is whole, yielding between attempts.
    void takeSnapshot (Snapshot& destination) const;

    // For the audio thread at the start of each block: false at once when no
    // value or program was written since the last snapshot this took
    // (`writesSeen` remembers that; start it at noWritesSeen), otherwise as
    // tryTakeSnapshot. Spares the copy of all the values in every block.
    static constexpr juce::uint32 noWritesSeen = ~(juce::uint32) 0;
    bool tryTakeChangedSnapshot (Snapshot& destination, juce::uint32& writesSeen) const noexcept;

    ProgramSlot& getSlot (int index) { return slots[(size_t) index]; }
    const ProgramSlot& getSlot (int index) const { return slots[(size_t) index]; }

private:
    const ParameterStore& currentValues() const noexcept;

    std::array<ProgramSlot, numPrograms> slots;
    mutable std::mutex namesLock;
    std::atomic<int> currentProgram { 0 };
    std::atomic<juce::uint32> publicationsUnderway { 0 };
    std::atomic<juce::uint32> publicationsFinished { 0 };
    // Counts every finished write (value, program, publication); bumped
    // after the write, so a reader that sees the count unchanged has seen
    // every write counted so far.
    std::atomic<juce::uint32> writesFinished { 0 };
    void countWrite() noexcept;
};
