/*
 * Switching swaps the values in effect with the stored ones and flips the active letter; copying
 * only overwrites them.
 */
#include "state/ABComparison.h"

ABComparison::Values ABComparison::switchOver (const Values& inEffect)
{
    const Values next = state.other.value_or (inEffect);
    state.other = inEffect;
    state.bIsActive = ! state.bIsActive;
    return next;
}

void ABComparison::copyToOther (const Values& inEffect)
{
    state.other = inEffect;
}
