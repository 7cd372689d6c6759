#include "plugin/DeferredChangeMessages.h"

DeferredChangeMessages::DeferredChangeMessages (juce::ChangeBroadcaster& ownerToNotify)
    : owner (&ownerToNotify),
      timerRuns (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
{
    ++alive;
    if (! timerRuns)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    startTimer (intervalMs);
}

DeferredChangeMessages::~DeferredChangeMessages()
{
    stopTimer();
    --alive;
}

void DeferredChangeMessages::sendOrDefer()
{
    if (onMessageThread())
        owner->sendChangeMessage();
    else
        pending.store (true, std::memory_order_release);
}

// The framework calls timers on the message thread without holding its own
// lock, so a timer stopped and deleted on another thread (an LV2 host unloads
// the plug-in on its own thread while the framework's thread runs the
// timers) may be in its callback at that moment. So the owner is let go under
// this object's lock, after which no callback touches it, and the object
// itself is deleted on the message thread, or with the message that would
// have deleted it if the queue drops it.
void DeferredChangeMessages::dispose (std::unique_ptr<DeferredChangeMessages> messages)
{
    if (messages == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> lock (messages->ownerLock);
        messages->owner = nullptr;
    }
    // On the message thread, or holding its lock (the VST3 wrapper destroys
    // the processor so), no callback can be under way.
    if (! messages->timerRuns || juce::MessageManager::existsAndIsLockedByCurrentThread())
        return;
    messages->stopTimer();
    std::shared_ptr<DeferredChangeMessages> owned (messages.release());
    if (juce::MessageManager::callAsync ([owned] {}))
        return;
    // No more messages are taken (the application is quitting), but one
    // already queued may still call the timer back: it is left undeleted.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        new std::shared_ptr<DeferredChangeMessages> (std::move (owned));
}

// The framework's own answer takes a lock, and parameter writes arrive on the
// audio thread too; so the thread last seen delivering (from construction,
// where hosts usually create the processor, and from every tick) rules every
// other thread out without one. A match is confirmed with the framework: a
// message thread that ended (hosts' run loops take over from the framework's
// own thread) may have left its id to a new thread, which then forgets the id
// so that it asks the framework only once.
bool DeferredChangeMessages::onMessageThread() noexcept
{
    // Without the timer nothing else would deliver: ask every time.
    if (! timerRuns)
        return juce::MessageManager::existsAndIsCurrentThread();
    auto thread = messageThread.load (std::memory_order_relaxed);
    if (thread == nullptr || thread != juce::Thread::getCurrentThreadId())
        return false;
    if (juce::MessageManager::existsAndIsCurrentThread())
        return true;
    messageThread.compare_exchange_strong (thread, nullptr, std::memory_order_relaxed);
    return false;
}

void DeferredChangeMessages::timerCallback()
{
    messageThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    const std::lock_guard<std::mutex> lock (ownerLock);
    if (owner != nullptr && pending.exchange (false, std::memory_order_acq_rel))
        owner->sendChangeMessage();
}
