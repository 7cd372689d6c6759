// The processor's memory of the editor's edits: undo and redo one gesture at
// a time, A/B, putting a preset in effect, what the host hears of each, and
// what happens when the host changed a value a step also touches.
#include "plugin/TrelvaneAudioProcessor.h"
#include "state/ParameterTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using namespace ParameterTable;

// What a host hears: each parameter change, and the gestures around them.
struct HostEar : juce::AudioProcessorListener
{
    std::map<int, float> lastValue;
    int changes = 0, begins = 0, ends = 0, openGestures = 0;
    int changesOutsideGestures = 0;
    std::set<int> open;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        ++changes;
        lastValue[index] = value;
        if (open.count (index) == 0)
            ++changesOutsideGestures;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begins;
        open.insert (index);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++ends;
        open.erase (index);
    }
    void reset() { *this = HostEar(); }
};

// The editor's ways to write, as it calls them.
void knobDrag (TrelvaneAudioProcessor& p, int index, std::initializer_list<float> positions)
{
    p.beginParameterChangeGesture (index);
    for (float v : positions)
        p.setParameterNotifyingHost (index, v);
    p.endParameterChangeGesture (index);
}

void handleDrag (TrelvaneAudioProcessor& p, int band, float freqValue, float angleValue)
{
    const int f = indexOf (band, freq), a = indexOf (band, angle);
    p.beginParameterChangeGesture (f);
    p.setParameterNotifyingHost (f, freqValue);
    p.beginParameterChangeGesture (a);
    p.setParameterNotifyingHost (a, angleValue);
    p.endParameterChangeGesture (f);
    p.endParameterChangeGesture (a);
}

double value (TrelvaneAudioProcessor& p, int index) { return p.getStoredParameterValue (index); }

TEST (EditorMemory, UndoAndRedoGoOneGestureAtATime)
{
    TrelvaneAudioProcessor p;
    const int gain2 = indexOf (1, gain), type3 = indexOf (2, type);
    const auto defaults = p.getValuesInEffect();

    knobDrag (p, gain2, { 0.55f, 0.6f, 0.7f });           // a knob drag
    handleDrag (p, 3, 0.2f, 0.8f);                        // a map handle drag, two parameters
    knobDrag (p, type3, { 1.0f / 9.0f });                 // a menu choice
    knobDrag (p, gain2, { (float) defaultValue (gain2) }); // a reset by double-click
    ASSERT_TRUE (p.canUndoEdit());

    const struct
    {
        bool undo;
        double gain2, freq4, angle4, type3;
    } sequence[] = {
        { true, 0.7f, 0.2f, 0.8f, 1.0f / 9.0f },                          // the reset undone
        { true, 0.7f, 0.2f, 0.8f, defaults[(size_t) type3] },             // the menu choice undone
        { true, 0.7f, defaults[(size_t) indexOf (3, freq)], defaults[(size_t) indexOf (3, angle)], defaults[(size_t) type3] }, // the handle
        { true, defaults[(size_t) gain2], defaults[(size_t) indexOf (3, freq)], defaults[(size_t) indexOf (3, angle)], defaults[(size_t) type3] },
        { false, 0.7f, defaults[(size_t) indexOf (3, freq)], defaults[(size_t) indexOf (3, angle)], defaults[(size_t) type3] },
        { false, 0.7f, 0.2f, 0.8f, defaults[(size_t) type3] },
    };
    for (size_t i = 0; i < std::size (sequence); ++i)
    {
        SCOPED_TRACE ("step " + std::to_string (i));
        const auto& s = sequence[i];
        EXPECT_TRUE (s.undo ? p.undoEdit() : p.redoEdit());
        EXPECT_EQ ((float) value (p, gain2), (float) s.gain2);
        EXPECT_EQ ((float) value (p, indexOf (3, freq)), (float) s.freq4);
        EXPECT_EQ ((float) value (p, indexOf (3, angle)), (float) s.angle4);
        EXPECT_EQ ((float) value (p, type3), (float) s.type3);
    }
    // Undone to the start, the values are exactly the defaults again.
    while (p.undoEdit()) {}
    EXPECT_EQ (p.getValuesInEffect(), defaults);
    EXPECT_FALSE (p.canUndoEdit());
}

TEST (EditorMemory, EachUndoReachesTheHostAsOneGesture)
{
    TrelvaneAudioProcessor p;
    HostEar host;
    handleDrag (p, 2, 0.25f, 0.75f);
    p.addListener (&host);

    ASSERT_TRUE (p.undoEdit());
    EXPECT_EQ (host.changes, 2);
    EXPECT_EQ (host.begins, 2);
    EXPECT_EQ (host.ends, 2);
    EXPECT_EQ (host.changesOutsideGestures, 0);
    EXPECT_EQ (host.lastValue[indexOf (2, freq)], (float) defaultValue (indexOf (2, freq)));
    p.removeListener (&host);
}

TEST (EditorMemory, HostEditsAreNoStepsAndTheHostsChangesWin)
{
    TrelvaneAudioProcessor p;
    const int gain1 = indexOf (0, gain), level1 = indexOf (0, level);

    // Automation and the host's generic view: no step.
    p.setParameter (gain1, 0.9f);
    EXPECT_FALSE (p.canUndoEdit());

    // The editor changes two parameters in one gesture; then the host moves
    // one of them. Undo returns the other and leaves the host's value.
    p.beginParameterChangeGesture (gain1);
    p.beginParameterChangeGesture (level1);
    p.setParameterNotifyingHost (gain1, 0.2f);
    p.setParameterNotifyingHost (level1, 0.3f);
    p.endParameterChangeGesture (gain1);
    p.endParameterChangeGesture (level1);
    p.setParameter (level1, 0.8f);

    ASSERT_TRUE (p.undoEdit());
    EXPECT_EQ ((float) value (p, gain1), 0.9f);
    EXPECT_EQ ((float) value (p, level1), 0.8f);

    // Redo: gain1 holds the step's before value again, so it is redone;
    // level1 still holds the host's value, which stays.
    ASSERT_TRUE (p.redoEdit());
    EXPECT_EQ ((float) value (p, gain1), 0.2f);
    EXPECT_EQ ((float) value (p, level1), 0.8f);
}

TEST (EditorMemory, AProgramChangeIsTheHostsAndUndoLeavesTheNewProgramAlone)
{
    TrelvaneAudioProcessor p;
    const int gain1 = indexOf (0, gain);
    knobDrag (p, gain1, { 0.8f });
    p.setCurrentProgram (3);
    p.setParameter (gain1, 0.3f); // the host's own setting in program 4

    // The program change started a fresh history: nothing to undo.
    EXPECT_FALSE (p.canUndoEdit());
    EXPECT_FALSE (p.undoEdit());
    EXPECT_EQ ((float) value (p, gain1), 0.3f);
    p.setCurrentProgram (0);
    EXPECT_EQ ((float) value (p, gain1), 0.8f);
}

TEST (EditorMemory, NoUndoWhileAGestureIsOpen)
{
    TrelvaneAudioProcessor p;
    const int gain1 = indexOf (0, gain);
    knobDrag (p, gain1, { 0.8f });
    p.beginParameterChangeGesture (gain1);
    p.setParameterNotifyingHost (gain1, 0.6f);
    EXPECT_FALSE (p.undoEdit());
    p.endParameterChangeGesture (gain1);
    ASSERT_TRUE (p.undoEdit());
    EXPECT_EQ ((float) value (p, gain1), 0.8f);
}

TEST (EditorMemory, ABSwitchIsOneHostChangePerDifferingParameterInOneGesture)
{
    TrelvaneAudioProcessor p;
    const auto a = p.getValuesInEffect();

    // The first switch starts B as a copy of A: nothing changes, nothing heard.
    HostEar host;
    p.addListener (&host);
    p.switchComparison();
    EXPECT_EQ (p.getComparison().activeName(), 'B');
    EXPECT_EQ (p.getValuesInEffect(), a);
    EXPECT_EQ (host.changes, 0);

    // B gets three changes.
    knobDrag (p, indexOf (0, gain), { 0.9f });
    knobDrag (p, indexOf (4, freq), { 0.6f });
    knobDrag (p, indexOf (2, type), { 1.0f / 8.0f });
    const auto b = p.getValuesInEffect();

    host.reset();
    p.switchComparison();
    EXPECT_EQ (p.getComparison().activeName(), 'A');
    EXPECT_EQ (p.getValuesInEffect(), a); // exactly, not as 32-bit values
    EXPECT_EQ (host.changes, 3);
    EXPECT_EQ (host.begins, 3);
    EXPECT_EQ (host.ends, 3);
    EXPECT_EQ (host.changesOutsideGestures, 0);

    p.switchComparison();
    EXPECT_EQ (p.getValuesInEffect(), b);

    // Copying B to A: switching then changes nothing audible.
    p.copyComparisonToOther();
    host.reset();
    p.switchComparison();
    EXPECT_EQ (p.getComparison().activeName(), 'A');
    EXPECT_EQ (p.getValuesInEffect(), b);
    EXPECT_EQ (host.changes, 0);
    p.removeListener (&host);

    // Each switch and the copy are steps: undo walks back through them.
    ASSERT_TRUE (p.undoEdit()); // the last switch
    EXPECT_EQ (p.getComparison().activeName(), 'B');
    ASSERT_TRUE (p.undoEdit()); // the copy
    ASSERT_TRUE (p.undoEdit()); // the switch to B
    EXPECT_EQ (p.getComparison().activeName(), 'A');
    EXPECT_EQ (p.getValuesInEffect(), a);
    ASSERT_TRUE (p.redoEdit());
    EXPECT_EQ (p.getComparison().activeName(), 'B');
    EXPECT_EQ (p.getValuesInEffect(), b);
}

TEST (EditorMemory, TheSavedStateHoldsTheValuesInEffectAsBefore)
{
    // A/B is not saved: the block after a switch is the block a session with
    // those values in effect always wrote, so older builds read it as ever.
    TrelvaneAudioProcessor p, q;
    p.switchComparison();
    knobDrag (p, indexOf (1, gain), { 0.25f });
    q.setParameter (indexOf (1, gain), 0.25f);

    juce::MemoryBlock fromP, fromQ;
    p.getStateInformation (fromP);
    q.getStateInformation (fromQ);
    EXPECT_EQ (fromP, fromQ);
}

TEST (EditorMemory, APresetIsOneStepOfOneGesture)
{
    TrelvaneAudioProcessor p;
    const auto before = p.getValuesInEffect();
    auto preset = before;
    preset[(size_t) indexOf (0, gain)] = 0.30971240504228026;
    preset[(size_t) indexOf (3, type)] = 1.0 / 9.0;

    HostEar host;
    p.addListener (&host);
    p.putValuesInEffect (preset);
    p.removeListener (&host);
    EXPECT_EQ (p.getValuesInEffect(), preset);
    EXPECT_EQ (host.changes, 2);
    EXPECT_EQ (host.begins, 2);
    EXPECT_EQ (host.changesOutsideGestures, 0);

    ASSERT_TRUE (p.undoEdit());
    EXPECT_EQ (p.getValuesInEffect(), before);
    EXPECT_FALSE (p.canUndoEdit());
}

// Every program starts at the same defaults, so a step or the setting aside
// from one program would fit another where a value merely coincides. A
// program change or a restored state starts a fresh history and A/B.
TEST (EditorMemory, RedoAfterAProgramChangeLeavesTheNewProgramAlone)
{
    TrelvaneAudioProcessor p;
    const int gain1 = indexOf (0, gain);
    knobDrag (p, gain1, { 0.8f });
    ASSERT_TRUE (p.undoEdit());
    p.setCurrentProgram (3);
    const float programFour = (float) value (p, gain1);
    EXPECT_FALSE (p.canRedoEdit());
    p.redoEdit();
    EXPECT_EQ ((float) value (p, gain1), programFour) << "redo wrote program 1's edit into program 4";
}

TEST (EditorMemory, ABAfterAProgramChange)
{
    TrelvaneAudioProcessor p;
    const int gain1 = indexOf (0, gain);
    p.switchComparison();                 // to B (a copy of program 1's A)
    knobDrag (p, gain1, { 0.9f });        // B differs
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getComparison().activeName(), 'A');
    p.setParameter (gain1, 0.2f);         // the host's setting in program 4
    p.switchComparison();                 // B starts as a copy of program 4
    EXPECT_EQ ((float) value (p, gain1), 0.2f) << "program 4 now holds program 1's settings";
    p.switchComparison();
    EXPECT_EQ ((float) value (p, gain1), 0.2f);
    p.setCurrentProgram (0);
    EXPECT_EQ ((float) value (p, gain1), 0.9f) << "program 1 keeps what was in effect when it was left";
}

TEST (EditorMemory, ADragHeldThroughAProgramChangeIsAStepOfTheNewProgram)
{
    TrelvaneAudioProcessor p;
    const int gain1 = indexOf (0, gain);
    p.setCurrentProgram (3);
    p.setParameter (gain1, 0.3f); // the host's setting in program 4
    p.setCurrentProgram (0);

    p.beginParameterChangeGesture (gain1);
    p.setParameterNotifyingHost (gain1, 0.6f);
    p.setCurrentProgram (3);
    p.setParameterNotifyingHost (gain1, 0.7f);
    p.endParameterChangeGesture (gain1);

    ASSERT_TRUE (p.undoEdit());
    EXPECT_EQ ((float) value (p, gain1), 0.3f) << "undo put program 1's value into program 4";
    EXPECT_FALSE (p.canUndoEdit());
    p.setCurrentProgram (0);
    EXPECT_EQ ((float) value (p, gain1), 0.6f);
}

TEST (EditorMemory, ARestoredStateStartsAFreshHistoryAndAB)
{
    // A session saved with gain1 at 0.2, and one at the defaults.
    juce::MemoryBlock session, defaults;
    {
        TrelvaneAudioProcessor saved, fresh;
        saved.setParameter (indexOf (0, gain), 0.2f);
        saved.getStateInformation (session);
        fresh.getStateInformation (defaults);
    }
    const int gain1 = indexOf (0, gain);

    // Redo after restoring the defaults: the edit belongs to what was before.
    TrelvaneAudioProcessor p;
    const float untouched = (float) value (p, gain1);
    knobDrag (p, gain1, { 0.8f });
    ASSERT_TRUE (p.undoEdit());
    p.setStateInformation (defaults.getData(), (int) defaults.getSize());
    EXPECT_FALSE (p.canRedoEdit());
    p.redoEdit();
    EXPECT_EQ ((float) value (p, gain1), untouched) << "redo wrote into the restored session";

    // A/B after restoring a session: both hold the session's settings.
    p.switchComparison();
    knobDrag (p, gain1, { 0.9f });
    p.setStateInformation (session.getData(), (int) session.getSize());
    EXPECT_EQ (p.getComparison().activeName(), 'A');
    EXPECT_FALSE (p.canUndoEdit());
    p.switchComparison();
    EXPECT_EQ ((float) value (p, gain1), 0.2f) << "the settings from before the restore replaced the session's";

    // A block that cannot be read changes nothing, history included.
    ASSERT_TRUE (p.canUndoEdit());
    const char junk[] = "not a state";
    p.setStateInformation (junk, (int) sizeof (junk));
    EXPECT_TRUE (p.canUndoEdit());
    EXPECT_EQ (p.getComparison().activeName(), 'B');
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
