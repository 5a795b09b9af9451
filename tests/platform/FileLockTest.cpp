#include "platform/FileLock.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
TEST (FileLock, KeepsASecondHolderOutUntilReleasedAndGivesUpInTime)
{
    const auto target = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("locked.settings");
    auto first = std::make_unique<orvane::platform::FileLock> (target, 0);
    ASSERT_TRUE (first->isHeld());
    EXPECT_TRUE (target.getSiblingFile ("locked.settings.lock").existsAsFile());

    // From another thread, as the index's thread beside the message thread.
    bool secondHeld = true, secondBusy = false;
    std::thread other (
        [&]
        {
            const orvane::platform::FileLock second (target, 50);
            secondHeld = second.isHeld();
            secondBusy = second.wasBusy();
        });
    other.join();
    EXPECT_FALSE (secondHeld);
    EXPECT_TRUE (secondBusy);

    first.reset();
    EXPECT_TRUE (orvane::platform::FileLock (target, 0).isHeld());
}

TEST (FileLock, IsNotHeldWhereNoLockFileCanBeMade)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const orvane::platform::FileLock lock (home.getChildFile ("no-such-folder/x.settings"), 0);
    EXPECT_FALSE (lock.isHeld());
    EXPECT_FALSE (lock.wasBusy());
}
} // namespace
