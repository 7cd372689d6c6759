#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>

// Delivers a broadcaster's change messages for writes made on any thread.
// Sending one takes the message queue's lock, so only a write on the message
// thread sends it at once; writes from other threads (automation on the
// audio thread) raise a flag that a 20 ms timer turns into a message.
class DeferredChangeMessages : private juce::Timer
{
public:
    explicit DeferredChangeMessages (juce::ChangeBroadcaster& ownerToNotify);
    ~DeferredChangeMessages() override;

    // Sends the owner's change message now on the message thread, or asks
    // the timer for it; takes no lock on any other thread.
    void sendOrDefer();

    // Lets the owner go and deletes this where no timer callback can be
    // under way (see the definition). For the owner's destructor.
    static void dispose (std::unique_ptr<DeferredChangeMessages> messages);

    // How many exist: one destroyed off the message thread is deleted later
    // on the message thread.
    static int live() noexcept { return alive.load(); }

private:
    bool onMessageThread() noexcept;
    void timerCallback() override;

    static constexpr int intervalMs = 20;
    static inline std::atomic<int> alive { 0 };
    std::mutex ownerLock;
    juce::ChangeBroadcaster* owner; // null once let go (see dispose)
    // Whether a message manager existed when this was made (so the timer runs).
    const bool timerRuns;
    std::atomic<bool> pending { false };
    std::atomic<juce::Thread::ThreadID> messageThread { nullptr };
};
