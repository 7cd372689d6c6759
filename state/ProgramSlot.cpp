/*
 * Gives a slot the name hosts list, falling back to its number.
 */
#include "state/ProgramSlot.h"

juce::String ProgramSlot::getDisplayName (int slotIndex) const
{
    // An unnamed slot at index 0 shows as "Program 1".
    return name.isEmpty() ? "Program " + juce::String (slotIndex + 1) : name;
}
