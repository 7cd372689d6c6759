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
void ProgramBank::publish (std::optional<int> program, const std::vector<std::pair<int, double>>& values) noexcept
{
    publicationsUnderway.fetch_add (1);

    if (program && (unsigned) *program < (unsigned) numPrograms && *program != getCurrentProgram())
    {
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
