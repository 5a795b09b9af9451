/*
 * Fetches a manifest on a background thread and hands the result to a callback on the message
 * thread. The busy flag admits one fetch at a time, from start() until its result is delivered;
 * the lock guards the result between the threads.
 */
#include "update/FetchThread.h"

#include "platform/Network.h"

namespace orvane
{
JUCE_IMPLEMENT_SINGLETON (FetchThread)

FetchThread::FetchThread() : juce::Thread ("Update check")
{
}

FetchThread::~FetchThread()
{
    fetch.cancel();
    signalThreadShouldExit();
    waitForThreadToExit (-1); // a cancelled fetch returns at once
    // Only after the thread has ended, since until then run() could still post an update.
    cancelPendingUpdate();
    clearSingletonInstance();
}

bool FetchThread::start (const juce::String& url, Handler handler)
{
    if (busy)
        return false;

    busy = true;
    waitForThreadToExit (-1); // the last fetch has posted its result and is returning
    manifestUrl = url;
    resultHandler = handler;
    platform::prepareNetwork();
    startThread();
    return true;
}

void FetchThread::run()
{
    auto fetched = fetch.run (juce::URL (manifestUrl));
    {
        const juce::ScopedLock sl (lock);
        result = std::move (fetched);
    }
    triggerAsyncUpdate();
}

void FetchThread::handleAsyncUpdate()
{
    Manifest handled;
    {
        const juce::ScopedLock sl (lock);
        handled = result;
    }
    busy = false;
    resultHandler (handled);
}
} // namespace orvane
