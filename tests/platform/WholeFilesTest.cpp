#include "platform/FileLock.h"
#include "platform/WholeFiles.h"
#include "support/RunOrGiveUp.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#if ! JUCE_WINDOWS
 #include "support/SmallTmpfs.h"

 #include <sys/stat.h>
#endif

namespace
{
/** A folder under the test's HOME, emptied before and after each case. */
class WholeFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            result.add (f.getFileName()); // hidden temporary files included
        result.sort (false);
        return result;
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                  .getChildFile ("whole-files");
};

TEST_F (WholeFiles, ReadsOnlyRegularFilesWithinTheCap)
{
    const auto small = folder.getChildFile ("small.txt");
    ASSERT_TRUE (small.replaceWithText ("0123456789"));

    struct Case
    {
        juce::File file;
        juce::int64 cap;
        bool read;
    };
    std::vector<Case> cases {
        { small, 10, true },
        { small, 9, false },
        { folder, 1 << 20, false },
        { folder.getChildFile ("missing"), 1 << 20, false },
    };
#if ! JUCE_WINDOWS
    const auto link = folder.getChildFile ("link.txt");
    ASSERT_TRUE (small.createSymbolicLink (link, true));
    const auto fifo = folder.getChildFile ("fifo");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0); // no writer ever opens it
    const auto zero = folder.getChildFile ("zero");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    cases.insert (cases.end(), { { link, 10, true }, { fifo, 1 << 20, false }, { zero, 1 << 20, false } });
#endif

    for (const auto& c : cases)
    {
        std::optional<juce::MemoryBlock> bytes;
        orvane::test::runOrGiveUp ([&] { bytes = orvane::readRegularFile (c.file, c.cap); });
        ASSERT_EQ (bytes.has_value(), c.read) << c.file.getFileName() << " cap " << c.cap;
        if (c.read)
        {
            EXPECT_EQ (bytes->toString(), "0123456789");
        }
    }
}

TEST_F (WholeFiles, WritesWholeOrLeavesTheTargetAsItWas)
{
    const auto target = folder.getChildFile ("target.txt");
    ASSERT_TRUE (orvane::writeWholeFile (target, "first"));
    ASSERT_TRUE (orvane::writeWholeFile (target, "second, longer"));
    EXPECT_EQ (target.loadFileAsString(), "second, longer");

    EXPECT_FALSE (orvane::writeWholeFile (folder.getChildFile ("no folder/target.txt"), "text"));
    EXPECT_FALSE (orvane::writeWholeFile (folder, "a folder is never replaced"));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (names(), juce::StringArray ("target.txt")); // no temporary file left
}

TEST_F (WholeFiles, ATargetItCannotReplaceStaysAsItWas)
{
    // Windows refuses to replace a file another program holds open or one marked read-only.
    // Whichever way the write goes, it goes whole, and it goes once the obstacle is gone.
    const auto target = folder.getChildFile ("target.txt");
    for (const bool readOnly : { false, true })
    {
        ASSERT_TRUE (orvane::writeWholeFile (target, "before"));
        std::unique_ptr<juce::FileInputStream> reader;
        if (readOnly)
            ASSERT_TRUE (target.setReadOnly (true));
        else
            ASSERT_TRUE ((reader = std::make_unique<juce::FileInputStream> (target))->openedOk());

        const bool written = orvane::writeWholeFile (target, "after, longer");
        reader.reset();
        target.setReadOnly (false);

        const auto obstacle = readOnly ? "read-only" : "held open";
        EXPECT_EQ (target.loadFileAsString(), written ? "after, longer" : "before") << obstacle;
        EXPECT_EQ (names(), juce::StringArray ("target.txt")) << obstacle;
        EXPECT_TRUE (orvane::writeWholeFile (target, "later")) << obstacle;
        EXPECT_EQ (target.loadFileAsString(), "later") << obstacle;
    }
}

TEST_F (WholeFiles, NamesBeyondAsciiInTheFolderAndTheFile)
{
    const auto inner = folder.getChildFile (juce::CharPointer_UTF8 (
        "Kl\xc3\xa4nge \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xd0\x97\xd0\xb2\xd1\x83\xd0\xba"));
    ASSERT_TRUE (inner.createDirectory());
    const auto target = inner.getChildFile (juce::CharPointer_UTF8 ("r\xc3\xa9glages \xe2\x99\xaa.settings"));

    {
        const orvane::platform::FileLock lock (target, 0);
        EXPECT_TRUE (lock.isHeld());
        EXPECT_TRUE (orvane::writeWholeFile (target, "first"));
        EXPECT_TRUE (orvane::writeWholeFile (target, "second"));
    }

    EXPECT_TRUE (orvane::isRegularFile (target));
    const auto bytes = orvane::readRegularFile (target, 100);
    ASSERT_TRUE (bytes.has_value());
    EXPECT_EQ (bytes->toString(), "second");
    // Listed under the name it was given, not one the system made of it.
    EXPECT_TRUE (inner.findChildFiles (juce::File::findFiles, false).contains (target));
}

#if ! JUCE_WINDOWS
TEST_F (WholeFiles, AShortWriteOnAFullDiskKeepsThePreviousFile)
{
    const orvane::test::SmallTmpfs disk (folder, 64);
    if (! disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";

    const auto target = folder.getChildFile ("target.bin");
    const juce::String previous ("the previous contents, whole");
    ASSERT_TRUE (orvane::writeWholeFile (target, previous));
    ASSERT_TRUE (disk.leaveFree (8 * 1024));

    const std::vector<char> large (32 * 1024, 'x');
    EXPECT_FALSE (orvane::writeWholeFile (target, large.data(), large.size()));
    EXPECT_EQ (target.loadFileAsString(), previous);
    EXPECT_EQ (names(), juce::StringArray ({ "filler", "target.bin" }));

    disk.freeSpace();
    EXPECT_TRUE (orvane::writeWholeFile (target, large.data(), large.size()));
    EXPECT_EQ (target.getSize(), (juce::int64) large.size());
}
#endif
} // namespace
