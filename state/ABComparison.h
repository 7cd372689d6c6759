#pragma once

#include "state/ParameterTable.h"

#include <array>
#include <optional>

// Two complete settings to compare, A and B. The one active is the values in
// effect (the processor's current program); this holds the other one. Until
// the first switch there is no other one: switching then starts it as a copy
// of the values in effect, so the first switch changes nothing audible and
// the user shapes B from A.
//
// Never saved: the saved state holds the values in effect, as before. The
// processor starts it afresh (setState ({})) at a program change or a
// restored state, so the setting aside never reaches other settings.
// Message thread only.
class ABComparison
{
public:
    using Values = std::array<double, ParameterTable::numParameters>;

    struct State
    {
        bool bIsActive = false;
        std::optional<Values> other;

        bool operator== (const State& s) const { return bIsActive == s.bIsActive && other == s.other; }
        bool operator!= (const State& s) const { return ! operator== (s); }
    };

    bool isBActive() const noexcept { return state.bIsActive; }
    // "A" or "B".
    char activeName() const noexcept { return state.bIsActive ? 'B' : 'A'; }
    char otherName() const noexcept { return state.bIsActive ? 'A' : 'B'; }

    // Makes the other setting active: keeps `inEffect` as the one now inactive
    // and returns the values to put in effect.
    Values switchOver (const Values& inEffect);
    // The inactive setting becomes a copy of the values in effect.
    void copyToOther (const Values& inEffect);

    const State& getState() const noexcept { return state; }
    void setState (const State& newState) { state = newState; }

private:
    State state;
};
