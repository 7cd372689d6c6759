// The program bank's whole snapshots, checked against a publisher that keeps
// replacing every value: a snapshot that is taken must hold one publication,
// never parts of two.
#include "state/ProgramBank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Every publication writes each value many times over, so that it lasts long
// enough for snapshot attempts to overlap it.
std::vector<std::pair<int, double>> publicationOf (double value)
{
    std::vector<std::pair<int, double>> values;
    for (int pass = 0; pass < 50; ++pass)
        for (int i = 0; i < ProgramBank::numValues; ++i)
            values.emplace_back (i, value);
    return values;
}

TEST (ProgramBankSnapshots, NeverMixTwoPublications)
{
    ProgramBank bank;
    bank.publish (std::nullopt, publicationOf (0.0));

    std::atomic<bool> running { true };
    std::thread publisher ([&]
    {
        for (int round = 1; running.load(); ++round)
        {
            bank.publish (std::nullopt, publicationOf (round / 1.0e6));
            for (volatile int pause = 0; pause < 2000; ++pause) {}
        }
    });

    long taken = 0, refused = 0, mixed = 0;
    ProgramBank::Snapshot snapshot;
    // At least half a second, and on until both outcomes have been seen (at
    // most five seconds, for a slow sanitizer build).
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    while (elapsed() < std::chrono::milliseconds (500)
           || ((taken == 0 || refused == 0) && elapsed() < std::chrono::seconds (5)))
    {
        if (! bank.tryTakeSnapshot (snapshot))
        {
            ++refused;
            continue;
        }
        ++taken;
        for (double v : snapshot.values)
            if (v != snapshot.values[0])
            {
                ++mixed;
                break;
            }
    }
    running.store (false);
    publisher.join();

    EXPECT_EQ (mixed, 0) << "of " << taken << " snapshots";
    EXPECT_GT (refused, 0) << "attempts did overlap publications";
}

TEST (ProgramBankSnapshots, ARestoreIntoAnotherProgramKeepsTheValuesItLacks)
{
    ProgramBank bank;
    bank.setValue (1, 0.6);
    bank.getSlot (2).values.setValue (1, 0.9);
    bank.publish (2, { { 0, 0.25 } });

    EXPECT_EQ (bank.getCurrentProgram(), 2);
    EXPECT_EQ (bank.getValue (0), 0.25);
    EXPECT_EQ (bank.getValue (1), 0.6) << "the value in effect stays in effect";
    ProgramBank::Snapshot snapshot;
    bank.takeSnapshot (snapshot);
    EXPECT_EQ (snapshot.program, 2);
    EXPECT_EQ (snapshot.values[1], 0.6);
}
// The audio thread's per-block attempt copies only after a write: each kind
// of write makes the next attempt take a snapshot that holds it, and an
// attempt with nothing new takes none.
TEST (ProgramBankSnapshots, TheAudioThreadCopiesOnlyAfterAWrite)
{
    struct Write
    {
        const char* what;
        void (*apply) (ProgramBank&);
        int program;
        int index;
        double value;
    };
    const Write writes[] = {
        { "a value", [] (ProgramBank& b) { b.setValue (7, 0.125); }, 0, 7, 0.125 },
        { "a program", [] (ProgramBank& b) { b.selectProgram (3); }, 3, 7, 0.0 },
        { "a publication", [] (ProgramBank& b) { b.publish (5, { { 9, 0.75 } }); }, 5, 9, 0.75 },
        { "a value after a program", [] (ProgramBank& b) { b.selectProgram (4); b.setValue (2, 0.5); }, 4, 2, 0.5 },
    };
    for (const auto& write : writes)
    {
        ProgramBank bank;
        ProgramBank::Snapshot snapshot;
        juce::uint32 seen = ProgramBank::noWritesSeen;
        ASSERT_TRUE (bank.tryTakeChangedSnapshot (snapshot, seen)) << "the first attempt always copies";
        EXPECT_FALSE (bank.tryTakeChangedSnapshot (snapshot, seen)) << write.what << ": nothing new yet";

        write.apply (bank);
        ASSERT_TRUE (bank.tryTakeChangedSnapshot (snapshot, seen)) << write.what;
        EXPECT_EQ (snapshot.program, write.program) << write.what;
        EXPECT_EQ (snapshot.values[(size_t) write.index], write.value) << write.what;
        EXPECT_FALSE (bank.tryTakeChangedSnapshot (snapshot, seen)) << write.what << ": nothing new since";
    }
}
} // namespace
