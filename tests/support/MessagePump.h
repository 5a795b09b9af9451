#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// Defined by JUCE's message loop on every platform but declared in no header.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace orvane::test
{
/** Runs the message loop until done() holds or timeoutMs pass; returns done(). Stands in
    for runDispatchLoopUntil, which does not exist with modal loops off.
    JUCE hands over messages in batches (on Linux, all that are queued at once), and done() is
    checked between batches: wait for states that last, since one that comes and goes within a
    batch (a counter a timer moves on) can be missed. The default bound only ends a wait that
    would never end: a loaded machine may take many times longer than an idle one. */
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 120000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! done() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

    return done();
}

/** Runs the message loop for about timeoutMs milliseconds. */
inline void pumpMessagesFor (int timeoutMs)
{
    pumpMessagesUntil ([] { return false; }, timeoutMs);
}
} // namespace orvane::test
