#include "platform/Drives.h"
#include "platform/FileAttributes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
namespace platform = orvane::platform;

class FileAttributes : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File make (const juce::String& relativePath)
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("x"));
        return file;
    }

    const juce::TemporaryFile temporary;
    const juce::File folder = temporary.getFile();
};

TEST_F (FileAttributes, HiddenByItsOwnNameOrUnreadable)
{
    EXPECT_FALSE (platform::isHiddenOrUnreadable (make ("disk.img")));
    EXPECT_TRUE (platform::isHiddenOrUnreadable (make (".disk.img")));
    EXPECT_FALSE (platform::isHiddenOrUnreadable (make (".hidden/disk.img")));
    EXPECT_TRUE (platform::isHiddenOrUnreadable (folder.getChildFile ("missing.img")));
}

TEST_F (FileAttributes, LastWriteTimeKeepsMilliseconds)
{
    const auto file = make ("disk.img");
    const timespec times[2] = { { 1700000000, 123000000 }, { 1700000000, 456789000 } }; // access, write
    ASSERT_EQ (utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);

    EXPECT_EQ (platform::lastWriteTimeMs (file), 1700000000456);
    EXPECT_EQ (platform::lastWriteTimeMs (folder.getChildFile ("missing.img")), 0);
}

TEST (Drives, TheRootWithoutALabel)
{
    const auto drives = platform::listDrives();
    ASSERT_EQ (drives.size(), 1);
    EXPECT_EQ (drives[0].root, juce::File ("/"));
    EXPECT_EQ (drives[0].label, "");
}

} // namespace
