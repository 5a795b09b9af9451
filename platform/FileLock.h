#pragma once

#include <cstdint>

#include <juce_core/juce_core.h>

namespace orvane::platform
{

/** An exclusive lock between processes (two hosts open at once) and between threads, held
    while a per-user file is re-read, merged and written, so neither writes over the other's
    change. It lies on "<file>.lock" beside the file; every process of ours honours it. A link,
    FIFO or empty folder at that name is removed first, never followed. Waits at most
    timeoutMs: a caller that does not get it keeps its change for later. */
class FileLock
{
public:
    FileLock (const juce::File& target, int timeoutMs);
    ~FileLock();

    bool isHeld() const { return held; }
    /** Not had because another holder kept it past the wait, not because it could not be made. */
    bool wasBusy() const { return busy; }
    /** Not had because something at the lock's name could not be removed (a folder with contents). */
    bool wasBlocked() const { return blocked; }
    /** "<file>.lock". */
    juce::File getLockFile() const { return lockFile; }

    /** Long enough for another host's read, merge and write; short enough for the message thread. */
    static constexpr int defaultTimeoutMs = 2000;

private:
    const juce::File lockFile;
    std::intptr_t handle;
    bool held = false;
    bool busy = false;
    bool blocked = false;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};

} // namespace orvane::platform
