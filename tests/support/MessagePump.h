#pragma once

#include <functional>

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own step of its message loop; declared in no header, defined per platform.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace orvane::test
{

/** Runs the message thread's queue until done() holds, for at most maxMessages messages and
    timeoutMs: the way to await asynchronous work (a change message, a background result)
    without sleeping a guessed time. Call on the message thread; true when done() held. */
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 20000, int maxMessages = 100000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (int dispatched = 0; dispatched < maxMessages && juce::Time::getMillisecondCounter() < end;)
    {
        if (done())
            return true;
        if (juce::dispatchNextMessageOnSystemQueue (true))
            ++dispatched;
        else
            juce::Thread::yield(); // nothing queued yet: the awaited work runs on another thread
    }
    return done();
}

} // namespace orvane::test
