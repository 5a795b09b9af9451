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
/** Runs the message loop until done() holds, at most maxMessages messages and
    timeoutMs milliseconds. Returns done(). Stands in for runDispatchLoopUntil,
    which does not exist with modal loops off. */
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 20000, int maxMessages = 100000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    for (int handled = 0; ! done() && handled < maxMessages && juce::Time::getMillisecondCounter() < end;)
    {
        if (juce::dispatchNextMessageOnSystemQueue (true))
            ++handled;
        else
            juce::Thread::sleep (1);
    }
    return done();
}

/** Runs the message loop for about timeoutMs milliseconds. */
inline void pumpMessagesFor (int timeoutMs)
{
    pumpMessagesUntil ([] { return false; }, timeoutMs);
}
} // namespace orvane::test
