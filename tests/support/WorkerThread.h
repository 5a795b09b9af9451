#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace orvane::test
{
/** A host's thread in a test. A failed assertion leaves the test's scope early: the thread is then
    told to stop and joined, where a bare std::thread still joinable would end the whole run. */
class WorkerThread
{
public:
    /** work runs at once on the new thread and should return soon after stopRequested() turns true. */
    explicit WorkerThread (std::function<void (const std::atomic<bool>& stopRequested)> work)
        : thread ([this, w = std::move (work)] { w (stopping); })
    {
    }

    ~WorkerThread() { stop(); }

    /** Asks the work to stop and waits until it has. */
    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    WorkerThread (const WorkerThread&) = delete;
    WorkerThread& operator= (const WorkerThread&) = delete;

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};
} // namespace orvane::test
