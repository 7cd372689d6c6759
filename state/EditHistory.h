#pragma once

#include "state/ABComparison.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

// The editor's own edits, for undo and redo: one step per gesture (a knob
// drag, a handle drag, a menu choice, a typed value, a reset, a preset load,
// an A/B switch or copy). A step holds, for each parameter the gesture
// changed, its value before and after, and for an A/B switch or copy the
// comparison's state before and after.
//
// Only what the editor writes is recorded: host automation and the host's
// own edits are not steps. The host's changes win: undoing (or redoing) a
// step sets a parameter back only where it still holds the value the step
// left it at (or, for redo, the value it had before the step); a parameter
// the host has changed since keeps the host's value. So an undo never throws
// away automation.
//
// Kept for the life of the processor, not of its editor, until the settings
// it was made from are replaced: the processor clears it at a program change
// or a restored state, since a step would otherwise be replayed into other
// settings wherever a value merely coincides. Message thread only.
class EditHistory
{
public:
    struct Change
    {
        int index;
        double before, after;
    };

    struct Step
    {
        std::vector<Change> changes;
        std::optional<ABComparison::State> comparisonBefore, comparisonAfter;
    };

    // The most steps kept; the oldest go first.
    static constexpr std::size_t maximumSteps = 256;

    // Opens a step; changes noted until endStep belong to it. Opening one
    // while one is open continues the open one.
    void beginStep();
    bool isStepOpen() const noexcept { return open.has_value(); }
    // A parameter the open step changed; its first `before` and last
    // `after` are kept. Ignored with no step open.
    void noteChange (int index, double before, double after);
    // An A/B switch or copy inside the open step.
    void noteComparison (const ABComparison::State& before, const ABComparison::State& after);
    // Closes the step. A step that changed nothing in the end is dropped;
    // any other becomes the newest and ends every redo.
    void endStep();

    bool canUndo() const noexcept { return undone < steps.size(); }
    bool canRedo() const noexcept { return undone > 0; }
    // The step to undo (then counted as undone), or nothing.
    const Step* takeUndo();
    // The step to redo (then counted as done again), or nothing.
    const Step* takeRedo();

    std::size_t size() const noexcept { return steps.size(); }
    void clear();

private:
    std::deque<Step> steps;
    // How many of the newest steps are undone (and can be redone).
    std::size_t undone = 0;
    std::optional<Step> open;
};
