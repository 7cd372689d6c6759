#include "state/ProgramBank.h"

#include <thread>

int ProgramBank::getCurrentProgram() const noexcept
{
    return currentProgram.load (std::memory_order_acquire);
}

void ProgramBank::selectProgram (int index) noexcept
{
    if ((unsigned) index < (unsigned) numPrograms)
    {
        currentProgram.store (index, std::memory_order_release);
        countWrite();
    }
}

void ProgramBank::countWrite() noexcept
{
    writesFinished.fetch_add (1, std::memory_order_release);
}

const ParameterStore& ProgramBank::currentValues() const noexcept
{
    return slots[(size_t) getCurrentProgram()].values;
}

double ProgramBank::getValue (int index) const noexcept
{
    return currentValues().getValue (index);
}

juce::String ProgramBank::getText (int index) const
{
    return currentValues().getText (index);
}

void ProgramBank::setValue (int index, double value) noexcept
{
    slots[(size_t) getCurrentProgram()].values.setValue (index, value);
    countWrite();
}

// A sequence lock for several writers: a publication counts itself in before
// its first store and out after its last, and bumps the finished count in
// between. A reader that saw no publication underway before copying, and
// sees none underway and the same finished count after, copied values that
// no publication touched meanwhile. Sequentially consistent operations keep
// the reasoning plain; a few per block cost nothing measurable.
void ProgramBank::publish (std::optional<int> program, const std::vector<std::pair<int, double>>& values,
                           const StoredPrograms* allPrograms)
{
    publicationsUnderway.fetch_add (1);

    if (allPrograms != nullptr)
    {
        for (size_t slot = 0; slot < slots.size(); ++slot)
            for (int i = 0; i < numValues; ++i)
                slots[slot].values.setValue (i, (*allPrograms)[slot].values[(size_t) i]);

        const std::lock_guard<std::mutex> names (namesLock);
        for (size_t slot = 0; slot < slots.size(); ++slot)
            slots[slot].name = (*allPrograms)[slot].name.substring (0, maximumNameLength);
    }

    if (program && (unsigned) *program < (unsigned) numPrograms && *program != getCurrentProgram())
    {
        if (allPrograms == nullptr)
            slots[(size_t) *program].values.copyFrom (currentValues());
        selectProgram (*program);
    }
    auto& destination = slots[(size_t) getCurrentProgram()].values;
    for (const auto& [index, value] : values)
        destination.setValue (index, value);

    publicationsFinished.fetch_add (1);
    publicationsUnderway.fetch_sub (1);
    countWrite();
}

void ProgramBank::takeContents (Contents& destination) const
{
    // The same check as tryTakeSnapshot, over all ten slots.
    for (;;)
    {
        const auto finishedBefore = publicationsFinished.load();
        if (publicationsUnderway.load() == 0)
        {
            destination.program = getCurrentProgram();
            for (size_t slot = 0; slot < slots.size(); ++slot)
                for (int i = 0; i < numValues; ++i)
                    destination.programs[slot].values[(size_t) i] = slots[slot].values.getValue (i);

            {
                // Inside the check: a restore replaces names and values in
                // one publication, so a copy never pairs one state's values
                // with another's names.
                const std::lock_guard<std::mutex> names (namesLock);
                for (size_t slot = 0; slot < slots.size(); ++slot)
                    destination.programs[slot].name = slots[slot].name;
            }

            if (publicationsUnderway.load() == 0 && publicationsFinished.load() == finishedBefore)
                break;
        }
        std::this_thread::yield();
    }
}

void ProgramBank::setName (int index, const juce::String& name)
{
    if ((unsigned) index >= (unsigned) numPrograms)
        return;
    const std::lock_guard<std::mutex> names (namesLock);
    slots[(size_t) index].name = name.substring (0, maximumNameLength);
}

juce::String ProgramBank::getName (int index) const
{
    if ((unsigned) index >= (unsigned) numPrograms)
        return {};
    const std::lock_guard<std::mutex> names (namesLock);
    return slots[(size_t) index].name;
}

juce::String ProgramBank::getDisplayName (int index) const
{
    if ((unsigned) index >= (unsigned) numPrograms)
        return {};
    const std::lock_guard<std::mutex> names (namesLock);
    return slots[(size_t) index].getDisplayName (index);
}

bool ProgramBank::tryTakeSnapshot (Snapshot& destination) const noexcept
{
    const auto finishedBefore = publicationsFinished.load();
    if (publicationsUnderway.load() != 0)
        return false;

    destination.program = getCurrentProgram();
    const auto& source = slots[(size_t) destination.program].values;
    for (int i = 0; i < numValues; ++i)
        destination.values[(size_t) i] = source.getValue (i);

    return publicationsUnderway.load() == 0 && publicationsFinished.load() == finishedBefore;
}

bool ProgramBank::tryTakeChangedSnapshot (Snapshot& destination, juce::uint32& writesSeen) const noexcept
{
    // Read before copying: a write that the copy misses is counted after
    // this, so the next block sees a different count and copies again.
    const auto writes = writesFinished.load (std::memory_order_acquire);
    if (writes == writesSeen || ! tryTakeSnapshot (destination))
        return false;
    writesSeen = writes;
    return true;
}

void ProgramBank::takeSnapshot (Snapshot& destination) const
{
    while (! tryTakeSnapshot (destination))
        std::this_thread::yield();
}
