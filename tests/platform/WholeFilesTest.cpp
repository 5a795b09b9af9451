#include "platform/WholeFiles.h"
#include "support/RunOrGiveUp.h"
#include "support/SmallTmpfs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

    const juce::File folder = juce::File ("~/whole-files");
};

TEST_F (WholeFiles, ReadsOnlyRegularFilesWithinTheCap)
{
    const auto small = folder.getChildFile ("small.txt");
    ASSERT_TRUE (small.replaceWithText ("0123456789"));
    const auto link = folder.getChildFile ("link.txt");
    ASSERT_TRUE (small.createSymbolicLink (link, true));
    const auto fifo = folder.getChildFile ("fifo");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0); // no writer ever opens it
    const auto zero = folder.getChildFile ("zero");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));

    const struct
    {
        juce::File file;
        juce::int64 cap;
        bool read;
    } cases[] = {
        { small, 10, true },
        { small, 9, false },
        { link, 10, true },
        { fifo, 1 << 20, false },
        { zero, 1 << 20, false },
        { folder, 1 << 20, false },
        { folder.getChildFile ("missing"), 1 << 20, false },
    };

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
} // namespace
