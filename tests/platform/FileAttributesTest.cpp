/*
 * Runs the platform's file queries on real files in a temporary folder and checks the drive list
 * against what the system itself shows. The fixture makes the folder before a test and removes it
 * afterwards, and its helper fills it with one-character files that differ in name, place or
 * attribute. Windows and the other systems compile different cases where their rules differ, as
 * hiding is an attribute on the one and a leading dot on the others.
 */
#include "platform/Drives.h"
#include "platform/FileAttributes.h"

#include <gtest/gtest.h>

#include <algorithm>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
#endif

namespace
{
namespace platform = orvane::platform;

class FileAttributes : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // Makes missing parent folders first, so one call can build a nested path. A failed write is
    // only recorded, not fatal, because gtest's ASSERT macros need a function that returns
    // nothing.
    juce::File make (const juce::String& relativePath)
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("x"));
        return file;
    }

    // Must stay above folder: members are initialised in the order of declaration, and folder
    // takes its path from this one.
    const juce::TemporaryFile temporary;
    const juce::File folder = temporary.getFile();
};

#if JUCE_WINDOWS
TEST_F (FileAttributes, HiddenByItsAttributeOrUnreadable)
{
    const auto hidden = make (juce::CharPointer_UTF8 ("Kl\xc3\xa4nge/disk.img"));
    ASSERT_TRUE (SetFileAttributesW (hidden.getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_HIDDEN));

    EXPECT_TRUE (platform::isHiddenOrUnreadable (hidden));
    EXPECT_FALSE (platform::isHiddenOrUnreadable (make ("disk.img")));
    // The attribute belongs to the file alone; the folder around it must still count as visible.
    EXPECT_FALSE (platform::isHiddenOrUnreadable (hidden.getParentDirectory()));
    EXPECT_TRUE (platform::isHiddenOrUnreadable (folder.getChildFile ("missing.img")));
}
#else
TEST_F (FileAttributes, HiddenByItsOwnNameOrUnreadable)
{
    EXPECT_FALSE (platform::isHiddenOrUnreadable (make ("disk.img")));
    EXPECT_TRUE (platform::isHiddenOrUnreadable (make (".disk.img")));
    // The reverse case: a plain name inside a dot folder is not hidden, so only the last part of
    // the path counts.
    EXPECT_FALSE (platform::isHiddenOrUnreadable (make (".hidden/disk.img")));
    EXPECT_TRUE (platform::isHiddenOrUnreadable (folder.getChildFile ("missing.img")));
}
#endif

TEST_F (FileAttributes, LastWriteTimeKeepsMilliseconds)
{
    const auto file = make (juce::CharPointer_UTF8 ("\xd0\x97\xd0\xb2\xd1\x83\xd0\xba/disk.img"));
#if JUCE_WINDOWS
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (1700000000456)));
#else
    // The two times differ in their milliseconds, so reading the access time would give 123. The
    // write time's 456.789 ms must come out cut to 456, not rounded to 457.
    const timespec times[2] = { { 1700000000, 123000000 }, { 1700000000, 456789000 } }; // access, write
    ASSERT_EQ (utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
#endif

    EXPECT_EQ (platform::lastWriteTimeMs (file), 1700000000456);
    EXPECT_EQ (platform::lastWriteTimeMs (folder.getChildFile ("missing.img")), 0);
}

TEST_F (FileAttributes, AFolderHasAnIdentityOfItsOwn)
{
    const auto inner = make (juce::CharPointer_UTF8 ("\xce\x97\xcf\x87\xce\xbf\xce\xb9/disk.img")).getParentDirectory();
    const auto identity = platform::folderIdentity (inner);
    // Required before the comparison, so that two empty identities can't be what is compared.
    ASSERT_TRUE (identity.has_value());
    EXPECT_NE (platform::folderIdentity (folder), identity);
    EXPECT_FALSE (platform::folderIdentity (folder.getChildFile ("missing")).has_value());
}

#if JUCE_WINDOWS
TEST (Drives, EveryDriveWithItsLabel)
{
    // Wine names a drive after the ".windows-label" file at its root; tools/build-windows.sh maps
    // one with a name beyond ASCII.
    const auto drives = platform::listDrives();
    bool labelled = false;
    for (const auto& drive : drives)
    {
        EXPECT_TRUE (drive.root.isDirectory()) << drive.root.getFullPathName();
        const auto labelFile = drive.root.getChildFile (".windows-label");
        if (labelFile.existsAsFile())
        {
            EXPECT_EQ (drive.label, labelFile.loadFileAsString().trim()) << drive.root.getFullPathName();
            labelled = true;
        }
    }
    // The first three characters are the root: "C:\Windows\System32" gives "C:\".
    const auto systemRoot = juce::File::getSpecialLocation (juce::File::windowsSystemDirectory)
                                .getFullPathName()
                                .substring (0, 3);
    EXPECT_TRUE (
        std::any_of (drives.begin(), drives.end(), [&] (const auto& d) { return d.root == juce::File (systemRoot); }))
        << "the system's drive " << systemRoot;
    // Comes last, so the checks on the roots have run even where no label could be compared.
    if (! labelled)
        GTEST_SKIP() << "no drive has a label file";
}
#else
TEST (Drives, TheRootWithoutALabel)
{
    const auto drives = platform::listDrives();
    ASSERT_EQ (drives.size(), 1);
    EXPECT_EQ (drives[0].root, juce::File ("/"));
    EXPECT_EQ (drives[0].label, "");
}
#endif

} // namespace
