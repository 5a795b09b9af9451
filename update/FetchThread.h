#pragma once

#include "update/ManifestFetch.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace orvane
{
/** The one thread that fetches the update manifest, shared by every checker of the process, and
    the time of the process's last completed check. It is deleted no later than JUCE's shutdown
    in the module: its destructor cancels a running fetch, which returns at once, and waits for
    the thread. A result reaches the message thread through this object and dies with it. */
class FetchThread : private juce::Thread,
                    private juce::AsyncUpdater,
                    public juce::DeletedAtShutdown
{
public:
    using Handler = void (*) (const Manifest&);

    ~FetchThread() override;

    /** Starts fetching url unless a fetch is running; returns whether it started. handler gets
        the result on the message thread, unless this object is deleted first. Message thread. */
    bool start (const juce::String& url, Handler handler);

    /** When the last completed check was handled (ms since 1970), 0 for never: kept for the
        process, as the state file may not be writable. */
    void rememberCheck (juce::int64 checkedMs) noexcept { lastCheckMs = checkedMs; }
    juce::int64 lastCheck() const noexcept { return lastCheckMs; }

    JUCE_DECLARE_SINGLETON (FetchThread, false)

private:
    FetchThread();

    void run() override;
    void handleAsyncUpdate() override;

    ManifestFetch fetch;
    juce::CriticalSection lock;
    juce::String manifestUrl; // set before the thread starts (text: copying a URL trips UBSan in JUCE 7.0.5)
    Handler resultHandler = nullptr;
    Manifest result;   // under lock
    bool busy = false; // message thread: from start until the result is handled
    std::atomic<juce::int64> lastCheckMs { 0 };

    JUCE_DECLARE_NON_COPYABLE (FetchThread)
};
} // namespace orvane
