/*
 * Takes locks on a target file and checks which of three outcomes is reported: held, busy because
 * another holder has it, or blocked because something occupies the lock's name. The lock is a file
 * beside the target, named after it with ".lock" added, and it is given up when its object is
 * destroyed. The tests therefore steer it by scope and by resetting a pointer, and they work under
 * the user's home folder.
 */
#include "platform/FileLock.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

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
    // Both flags start as the opposite of what is expected, so a thread that did nothing would
    // fail the test. They are plain bools, which is sound because they are read only after the
    // join.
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
    // The parent folder doesn't exist, so no lock file can be made. That must not be reported as
    // busy, which would suggest that waiting helps.
    const orvane::platform::FileLock lock (home.getChildFile ("no-such-folder/x.settings"), 0);
    EXPECT_FALSE (lock.isHeld());
    EXPECT_FALSE (lock.wasBusy());
}
TEST (FileLock, TakesBackItsNameFromWhatIsNoLockOrNamesItInTheWay)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("taken");
    const auto target = folder.getChildFile ("x.settings");
    const auto lockFile = folder.getChildFile ("x.settings.lock");
    const auto elsewhere = folder.getSiblingFile ("elsewhere.txt");

    struct Case
    {
        const char* name;
        std::function<bool()> make;
        bool held;
    };
    std::vector<Case> cases {
        { "empty folder", [&] { return lockFile.createDirectory().wasOk(); }, true },
        { "folder with contents", [&] { return lockFile.getChildFile ("x").create().wasOk(); }, false },
    };
#if ! JUCE_WINDOWS
    cases.insert (cases.end(),
                  { { "link to a file elsewhere", [&] { return elsewhere.createSymbolicLink (lockFile, true); }, true },
                    { "dangling link", [&] { return folder.getChildFile ("none").createSymbolicLink (lockFile, true); },
                      true },
                    { "FIFO", [&] { return mkfifo (lockFile.getFullPathName().toRawUTF8(), 0600) == 0; }, true } });
#endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty folder, since the lock file of the case before may still
        // be there. That case's lock went out of scope at the end of its pass.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory() && elsewhere.replaceWithText ("not ours"));
        ASSERT_TRUE (c.make());

        const orvane::platform::FileLock lock (target, 0);
        EXPECT_EQ (lock.isHeld(), c.held);
        EXPECT_EQ (lock.wasBlocked(), ! c.held);
        EXPECT_FALSE (lock.wasBusy());
        EXPECT_EQ (lock.getLockFile(), lockFile);
        // existsAsFile follows links, so a link to a file would pass it; the second test demands a
        // real file in the link's place.
        EXPECT_EQ (lockFile.existsAsFile() && ! lockFile.isSymbolicLink(), c.held);
        // Shows that a link was replaced and not written through.
        EXPECT_EQ (elsewhere.loadFileAsString(), "not ours");
    }
    folder.deleteRecursively();
    elsewhere.deleteFile();
}
} // namespace
