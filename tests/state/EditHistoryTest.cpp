// The editor's history on its own: what makes a step, what undo and redo hand
// back, and what a new step does to the redo list.
#include "state/EditHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One gesture: the (index, before, after) changes it notes, in order.
using Gesture = std::vector<EditHistory::Change>;

struct HistoryCase
{
    const char* what;
    std::vector<Gesture> gestures;
    int undos, redos;
    // After the gestures, undos and redos: how many steps, and which
    // (index, before -> after) the next undo would hand back.
    size_t expectedSteps;
    bool expectedCanUndo, expectedCanRedo;
    std::vector<EditHistory::Change> expectedNextUndo;
};

void run (EditHistory& history, const Gesture& gesture)
{
    history.beginStep();
    for (const auto& c : gesture)
        history.noteChange (c.index, c.before, c.after);
    history.endStep();
}

TEST (EditHistory, StepsUndoAndRedo)
{
    const HistoryCase cases[] = {
        { "nothing done", {}, 0, 0, 0, false, false, {} },
        { "one knob drag", { { { 3, 0.5, 0.7 } } }, 0, 0, 1, true, false, { { 3, 0.5, 0.7 } } },
        { "a drag noted at every step keeps its first before and last after",
          { { { 3, 0.5, 0.6 }, { 3, 0.6, 0.65 }, { 3, 0.65, 0.7 } } }, 0, 0, 1, true, false, { { 3, 0.5, 0.7 } } },
        { "a drag back to where it started is no step", { { { 3, 0.5, 0.6 }, { 3, 0.6, 0.5 } } }, 0, 0, 0, false, false, {} },
        { "a gesture without change is no step", { {} }, 0, 0, 0, false, false, {} },
        { "a handle drag writing two parameters is one step",
          { { { 1, 0.1, 0.2 }, { 3, 0.1, 0.4 } } }, 0, 0, 1, true, false, { { 1, 0.1, 0.2 }, { 3, 0.1, 0.4 } } },
        { "of two parameters, only the one that changed in the end stays",
          { { { 1, 0.1, 0.2 }, { 3, 0.1, 0.1 } } }, 0, 0, 1, true, false, { { 1, 0.1, 0.2 } } },
        { "undo hands back the newest step first",
          { { { 1, 0.1, 0.2 } }, { { 2, 0.3, 0.4 } } }, 1, 0, 2, true, true, { { 1, 0.1, 0.2 } } },
        { "undo all, redo one", { { { 1, 0.1, 0.2 } }, { { 2, 0.3, 0.4 } } }, 2, 1, 2, true, true, { { 1, 0.1, 0.2 } } },
        { "more undos than steps stop at the oldest", { { { 1, 0.1, 0.2 } } }, 5, 0, 1, false, true, {} },
        { "more redos than undone steps stop at the newest", { { { 1, 0.1, 0.2 } } }, 1, 4, 1, true, false, { { 1, 0.1, 0.2 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditHistory history;
        for (const auto& g : c.gestures)
            run (history, g);
        for (int i = 0; i < c.undos; ++i)
            history.takeUndo();
        for (int i = 0; i < c.redos; ++i)
            history.takeRedo();

        EXPECT_EQ (history.size(), c.expectedSteps);
        EXPECT_EQ (history.canUndo(), c.expectedCanUndo);
        EXPECT_EQ (history.canRedo(), c.expectedCanRedo);
        if (const auto* step = history.takeUndo())
        {
            ASSERT_EQ (step->changes.size(), c.expectedNextUndo.size());
            for (size_t i = 0; i < step->changes.size(); ++i)
            {
                EXPECT_EQ (step->changes[i].index, c.expectedNextUndo[i].index);
                EXPECT_EQ (step->changes[i].before, c.expectedNextUndo[i].before);
                EXPECT_EQ (step->changes[i].after, c.expectedNextUndo[i].after);
            }
        }
        else
        {
            EXPECT_TRUE (c.expectedNextUndo.empty());
        }
    }
}

TEST (EditHistory, ANewStepAfterUndoEndsTheRedos)
{
    EditHistory history;
    run (history, { { 1, 0.1, 0.2 } });
    run (history, { { 2, 0.3, 0.4 } });
    history.takeUndo();
    run (history, { { 5, 0.0, 1.0 } });

    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (history.size(), 2u);
    EXPECT_EQ (history.takeUndo()->changes[0].index, 5);
    EXPECT_EQ (history.takeUndo()->changes[0].index, 1);
}

TEST (EditHistory, NestedGesturesAreOneStepAndNotesOutsideAStepAreIgnored)
{
    EditHistory history;
    history.noteChange (4, 0.1, 0.9); // the host's edit: no step open
    history.beginStep();
    history.noteChange (1, 0.1, 0.2);
    history.beginStep(); // a second gesture opened while the first is open
    history.noteChange (2, 0.3, 0.4);
    history.endStep();
    EXPECT_FALSE (history.isStepOpen());
    EXPECT_EQ (history.size(), 1u);
    EXPECT_EQ (history.takeUndo()->changes.size(), 2u);
}

TEST (EditHistory, KeepsTheNewestStepsUpToItsLimit)
{
    EditHistory history;
    const int total = (int) EditHistory::maximumSteps + 10;
    for (int i = 0; i < total; ++i)
        run (history, { { 0, i / 1000.0, (i + 1) / 1000.0 } });

    EXPECT_EQ (history.size(), EditHistory::maximumSteps);
    const EditHistory::Step* oldest = nullptr;
    while (const auto* step = history.takeUndo())
        oldest = step;
    ASSERT_NE (oldest, nullptr);
    EXPECT_EQ (oldest->changes[0].before, 10 / 1000.0);
}

TEST (EditHistory, AnABStepWithoutValueChangesIsKept)
{
    ABComparison::State before, after;
    after.other = ABComparison::Values {};

    EditHistory history;
    history.beginStep();
    history.noteComparison (before, after);
    history.endStep();
    ASSERT_TRUE (history.canUndo());
    const auto* step = history.takeUndo();
    EXPECT_TRUE (step->comparisonBefore == before);
    EXPECT_TRUE (step->comparisonAfter == after);

    // A switch there and back inside one step changed nothing.
    history.beginStep();
    history.noteComparison (before, after);
    history.noteComparison (after, before);
    history.endStep();
    EXPECT_EQ (history.size(), 1u);
}

TEST (ABComparison, FirstSwitchCopiesThenSwitchesSwap)
{
    ABComparison::Values a {}, b {};
    a.fill (0.25);
    b.fill (0.75);

    ABComparison comparison;
    EXPECT_EQ (comparison.activeName(), 'A');
    // B starts as A: the first switch changes nothing.
    EXPECT_EQ (comparison.switchOver (a), a);
    EXPECT_EQ (comparison.activeName(), 'B');
    // B is shaped to b; switching gives back A's values, then B's.
    EXPECT_EQ (comparison.switchOver (b), a);
    EXPECT_EQ (comparison.activeName(), 'A');
    EXPECT_EQ (comparison.switchOver (a), b);

    // Copying B (in effect) to A: switching then gives B's values again.
    comparison.copyToOther (b);
    EXPECT_EQ (comparison.switchOver (b), b);
    EXPECT_EQ (comparison.activeName(), 'A');
}
} // namespace
