/*
 * Checks that callers share one object for as long as somebody holds it, and that a new one is
 * built once the last holder lets go. One test follows a real settings object through release, the
 * other lets threads race for a type that counts its constructions.
 */
#include "platform/SharedInstance.h"

#include "library/AppSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct Counted
{
    Counted() { ++built; }
    static inline std::atomic<int> built { 0 };
};

TEST (SharedInstance, OneObjectWhileHeldAndANewOneAfterRelease)
{
    auto first = orvane::AppSettings::getShared();
    EXPECT_EQ (orvane::AppSettings::getShared(), first);

    // A weak pointer doesn't keep the object alive, so its expiry proves that nothing but first
    // still owned it. Comparing addresses would prove less, as a new object may reuse the old
    // one's memory.
    const std::weak_ptr<orvane::AppSettings> old = first;
    first.reset();
    EXPECT_TRUE (old.expired());

    const auto next = orvane::AppSettings::getShared();
    EXPECT_NE (next, nullptr);
    EXPECT_TRUE (old.expired()); // not the old one brought back
}

TEST (SharedInstance, RacingThreadsBuildOne)
{
    constexpr int threadCount = 8;
    Counted::built = 0; // a repeated run starts again from none
    std::atomic<int> waiting { threadCount };
    std::vector<std::shared_ptr<Counted>> got (threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back (
            [&, i]
            {
                // A starting gate: each thread counts itself off, then yields until the last has
                // arrived, so the calls below fall close together.
                for (--waiting; waiting > 0;)
                    std::this_thread::yield();
                // Each thread writes its own slot and needs no lock. The slot also keeps the
                // object alive, so a late thread can't find it released and build a second.
                got[(size_t) i] = orvane::getSharedInstance<Counted>();
            });
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (Counted::built, 1);
    for (const auto& p : got)
        EXPECT_EQ (p, got[0]);
}

} // namespace
