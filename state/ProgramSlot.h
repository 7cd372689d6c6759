#pragma once

#include "state/ParameterStore.h"

// One of the ten program memories: a name and a full set of forty values.
// Whatever is set while the slot is current is recorded in it.
class ProgramSlot
{
public:
    // The slot's own name, or "Program N" (N counted from 1) while it has
    // none, so that hosts can always list it.
    juce::String getDisplayName (int slotIndex) const;

    // Read and written through the bank only, under its lock: the host may
    // save the state on one thread while the message thread renames.
    juce::String name;
    ParameterStore values;
};
