/*
 * Keeps each parameter's value and its untouched-integer flag as separate atomics, seeded from the
 * table's defaults. Any write of a value clears the flag, and getText chooses the integer or the
 * decimal form by that flag.
 */
#include "state/ParameterStore.h"

ParameterStore::ParameterStore()
{
    for (int i = 0; i < size(); ++i)
    {
        entries[(size_t) i].value.store (ParameterTable::defaultValue (i), std::memory_order_relaxed);
        entries[(size_t) i].untouchedInteger.store (ParameterTable::defaultIsInteger (i), std::memory_order_relaxed);
    }
}

int ParameterStore::indexOf (const juce::String& id)
{
    for (int i = 0; i < size(); ++i)
        if (getName (i).toString() == id)
            return i;
    // A linear search comparing the text of each id. It returns -1 when none matches, so a caller
    // must check before indexing.
    return -1;
}

double ParameterStore::getValue (int index) const
{
    return entries[(size_t) index].value.load (std::memory_order_acquire);
}

bool ParameterStore::holdsUntouchedInteger (int index) const
{
    return entries[(size_t) index].untouchedInteger.load (std::memory_order_acquire);
}

juce::String ParameterStore::getText (int index) const
{
    // The value first: setValue clears the flag before it stores a value, so
    // a new value is never paired with the flag of the untouched integer.
    const double value = getValue (index);
    if (holdsUntouchedInteger (index))
        return juce::var ((int) value).toString();
    return juce::var (value).toString();
}

void ParameterStore::setValue (int index, double value)
{
    auto& entry = entries[(size_t) index];
    // Because the flag is cleared before the release store of the value, a reader whose acquire
    // load sees the new value also sees the flag cleared.
    entry.untouchedInteger.store (false, std::memory_order_release);
    entry.value.store (value, std::memory_order_release);
}

void ParameterStore::copyFrom (const ParameterStore& other)
{
    for (int i = 0; i < size(); ++i)
    {
        auto& entry = entries[(size_t) i];
        const double value = other.getValue (i);
        // The flag is stored before the value here too, which keeps the pairing getText relies on.
        entry.untouchedInteger.store (other.holdsUntouchedInteger (i), std::memory_order_release);
        entry.value.store (value, std::memory_order_release);
    }
}
