/*
 * Collects each gesture's parameter and A/B changes into one open step. Closed steps go into a
 * bounded list, where a count of the undone newest steps separates undo from redo. Notes made with
 * no step open are dropped.
 */
#include "state/EditHistory.h"

#include <algorithm>

void EditHistory::beginStep()
{
    if (! open)
        open = Step();
}

void EditHistory::noteChange (int index, double before, double after)
{
    if (! open)
        return;
    auto& changes = open->changes;
    // A parameter already noted keeps its first before and takes the new after, so a drag through
    // 0.5, 0.6 and 0.7 stays one change from 0.5 to 0.7.
    const auto found = std::find_if (changes.begin(), changes.end(), [index] (const Change& c) { return c.index == index; });
    if (found == changes.end())
        changes.push_back ({ index, before, after });
    else
        found->after = after;
}

void EditHistory::noteComparison (const ABComparison::State& before, const ABComparison::State& after)
{
    if (! open)
        return;
    if (! open->comparisonBefore)
        open->comparisonBefore = before;
    open->comparisonAfter = after;
}

void EditHistory::endStep()
{
    if (! open)
        return;
    Step step = std::move (*open);
    open.reset();

    // A drag that came back to where it started, or a menu choice of the
    // item shown, leaves nothing to undo.
    step.changes.erase (std::remove_if (step.changes.begin(), step.changes.end(),
                                        [] (const Change& c) { return c.before == c.after; }),
                        step.changes.end());
    // Two switches in one gesture can bring the comparison back to where it started, and that
    // counts as no change.
    const bool comparisonChanged = step.comparisonBefore && *step.comparisonBefore != *step.comparisonAfter;
    if (step.changes.empty() && ! comparisonChanged)
        return;
    if (! comparisonChanged)
        step.comparisonBefore.reset(), step.comparisonAfter.reset();

    // The undone newest steps are discarded, so nothing can be redone once a new step is kept.
    steps.erase (steps.end() - (std::ptrdiff_t) undone, steps.end());
    undone = 0;
    steps.push_back (std::move (step));
    while (steps.size() > maximumSteps)
        steps.pop_front();
}

const EditHistory::Step* EditHistory::takeUndo()
{
    if (! canUndo())
        return nullptr;
    ++undone;
    // With 3 steps, the first undo returns index 2; takeRedo reads that same index before counting
    // down.
    return &steps[steps.size() - undone];
}

const EditHistory::Step* EditHistory::takeRedo()
{
    if (! canRedo())
        return nullptr;
    const auto* step = &steps[steps.size() - undone];
    --undone;
    return step;
}

void EditHistory::clear()
{
    steps.clear();
    undone = 0;
    open.reset();
}
