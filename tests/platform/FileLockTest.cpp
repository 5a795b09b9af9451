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
    bool secondHeld = true;
    std::thread other ([&] { secondHeld = orvane::platform::FileLock (target, 50).isHeld(); });
    other.join();
    EXPECT_FALSE (secondHeld);

    first.reset();
    EXPECT_TRUE (orvane::platform::FileLock (target, 0).isHeld());
}

TEST (FileLock, IsNotHeldWhereNoLockFileCanBeMade)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_FALSE (orvane::platform::FileLock (home.getChildFile ("no-such-folder/x.settings"), 0).isHeld());
}
} // namespace
