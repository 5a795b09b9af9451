/*
 * Saves and reads real files and checks that a save either replaces the whole target or leaves it
 * as it was. A save goes through a temporary file beside the target, so most tests compare the
 * folder's full listing afterwards to show that nothing was left behind. The cases put obstacles,
 * links, other holders, a full disk or a killed process in the way. Calls that could block for
 * good on a FIFO run inside a helper that gives up. Tests that need POSIX calls are compiled only
 * off Windows.
 */
#include "platform/FileLock.h"
#include "platform/WholeFiles.h"
#include "support/RunOrGiveUp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include "support/SmallTmpfs.h"

 #include <fcntl.h>
 #include <signal.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>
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

    // Sorted with case, so expected lists must be in that order too: names with a leading dot come
    // first, and capitals come before small letters.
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

#if ! JUCE_WINDOWS
// Follows links, and keeps the permission bits with setuid, setgid and sticky while dropping the
// file type. A file that can't be examined gives 0, as the structure starts zeroed.
mode_t modeOf (const juce::File& file)
{
    struct stat info
    {
    };
    stat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mode & 07777;
}
#endif

/** As the file says, whoever asks (root may write to any file). */
bool isReadOnly (const juce::File& file)
{
#if JUCE_WINDOWS
    return (GetFileAttributesW (file.getFullPathName().toWideCharPointer()) & FILE_ATTRIBUTE_READONLY) != 0;
#else
    // Read-only means that no write bit is set for owner, group or others: 0444 counts, 0644
    // doesn't.
    return (modeOf (file) & 0222) == 0;
#endif
}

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
    // The cap is inclusive: the ten bytes are read with a cap of 10 and refused with 9, not cut
    // short.
    std::vector<Case> cases {
        { small, 10, true },
        { small, 9, false },
        { folder, 1 << 20, false },
        { folder.getChildFile ("missing"), 1 << 20, false },
    };
#if ! JUCE_WINDOWS
    // What a link leads to decides: this one reaches a regular file and is read, while the one to
    // /dev/zero reaches a device without end and is refused.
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
        // Opening a FIFO for reading normally waits for a writer, and none comes here, so a wrong
        // open would hang the whole run.
        orvane::test::runOrGiveUp ([&] { bytes = orvane::readRegularFile (c.file, c.cap); });
        // Fatal on a mismatch, because the text below is taken from the result and needs it to be
        // there.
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

    // A missing parent folder makes the save fail; it isn't created on the way.
    EXPECT_FALSE (orvane::writeWholeFile (folder.getChildFile ("no folder/target.txt"), "text"));
    EXPECT_FALSE (orvane::writeWholeFile (folder, "a folder is never replaced"));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (names(), juce::StringArray ("target.txt")); // no temporary file left
}

TEST_F (WholeFiles, AReadOnlyTargetIsReplacedAndStaysReadOnly)
{
    // As on Linux, where the rename replaces it and the mode goes with the new contents.
    const auto target = folder.getChildFile ("target.txt");
    ASSERT_TRUE (orvane::writeWholeFile (target, "before"));
    ASSERT_TRUE (target.setReadOnly (true));

    EXPECT_TRUE (orvane::writeWholeFile (target, "after, longer"));
    EXPECT_EQ (target.loadFileAsString(), "after, longer");
    EXPECT_TRUE (isReadOnly (target));
    EXPECT_EQ (names(), juce::StringArray ("target.txt"));
    // Windows refuses to delete a read-only file, so the attribute is cleared before the folder is
    // removed.
    target.setReadOnly (false);
}

TEST_F (WholeFiles, ATargetAnotherProgramHoldsOpenIsWrittenWholeOrSaidToBeInUse)
{
    // Windows may refuse to replace a file another program holds open, for as long as it does.
    const auto target = folder.getChildFile ("target.txt");
    ASSERT_TRUE (orvane::writeWholeFile (target, "before"));
    // Kept behind a pointer so that the file can be closed in mid-test, before the contents are
    // checked and the last save is made.
    auto reader = std::make_unique<juce::FileInputStream> (target);
    ASSERT_TRUE (reader->openedOk());

    const auto written = orvane::writeWholeFile (target, "after, longer");
    reader.reset();
    EXPECT_TRUE (written || written.failure == orvane::WriteResult::Failure::inUse);
#if ! JUCE_WINDOWS
    EXPECT_TRUE (written);
#endif
    // Either outcome is accepted, but the contents must match the one reported: all of the new
    // text or all of the old.
    EXPECT_EQ (target.loadFileAsString(), written ? "after, longer" : "before");
    EXPECT_EQ (names(), juce::StringArray ("target.txt"));
    // With the reader gone nothing holds the file, so this save has no excuse to fail.
    EXPECT_TRUE (orvane::writeWholeFile (target, "later"));
    EXPECT_EQ (target.loadFileAsString(), "later");
}

TEST_F (WholeFiles, TakesBackTheTemporaryNameFromWhatIsNoSaveOrNamesItInTheWay)
{
    const auto target = folder.getChildFile ("target.txt");
    // The name a save uses for its temporary file: a dot, the target's name and ".tmp", in the
    // same folder. The cases occupy it before the save starts.
    const auto temporary = folder.getChildFile (".target.txt.tmp");
    const auto elsewhere = folder.getSiblingFile ("elsewhere.txt");

    struct Case
    {
        const char* name;
        std::function<bool()> make;
        // False also means that the result must name the obstacle, so that a caller can tell the
        // user what to move.
        bool written;
    };
    std::vector<Case> cases {
        { "empty folder", [&] { return temporary.createDirectory().wasOk(); }, true },
        { "folder with contents", [&] { return temporary.getChildFile ("x").create().wasOk(); }, false },
    };
#if ! JUCE_WINDOWS
    cases.insert (cases.end(),
                  { { "link to a file elsewhere", [&] { return elsewhere.createSymbolicLink (temporary, true); },
                      true },
                    { "FIFO", [&] { return mkfifo (temporary.getFullPathName().toRawUTF8(), 0600) == 0; }, true } });
#endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The framework calls this once per test, not per case; calling it again clears away what
        // the case before left. The file elsewhere lies outside the folder and is renewed
        // separately.
        SetUp();
        ASSERT_TRUE (elsewhere.replaceWithText ("not ours"));
        ASSERT_TRUE (orvane::writeWholeFile (target, "before"));
        ASSERT_TRUE (c.make());

        std::optional<orvane::WriteResult> written;
        orvane::test::runOrGiveUp ([&] { written = orvane::writeWholeFile (target, "after"); });
        EXPECT_EQ ((bool) *written, c.written);
        EXPECT_EQ (target.loadFileAsString(), c.written ? "after" : "before");
        // A save that opened the temporary name through the link would have overwritten this file.
        EXPECT_EQ (elsewhere.loadFileAsString(), "not ours");
        if (c.written)
        {
            EXPECT_EQ (names(), juce::StringArray ("target.txt"));
        }
        else
        {
            EXPECT_EQ (written->failure, orvane::WriteResult::Failure::inTheWay);
            EXPECT_EQ (written->obstacle, temporary);
        }
    }
    elsewhere.deleteFile();
}

TEST_F (WholeFiles, NamesBeyondAsciiInTheFolderAndTheFile)
{
    // Mixes accented Latin, Greek and Cyrillic letters, so a conversion made for a single script
    // would lose some of them.
    const auto inner = folder.getChildFile (juce::CharPointer_UTF8 (
        "Kl\xc3\xa4nge \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xd0\x97\xd0\xb2\xd1\x83\xd0\xba"));
    ASSERT_TRUE (inner.createDirectory());
    const auto target = inner.getChildFile (juce::CharPointer_UTF8 ("r\xc3\xa9glages \xe2\x99\xaa.settings"));

    {
        // Held across both saves: the lock's own file stands beside the target and must not get in
        // the way of writing it. The first save creates the target, the second replaces it.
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

#if JUCE_WINDOWS
TEST_F (WholeFiles, AReplacedFileKeepsItsAttributesAndCreationTime)
{
    // As the Linux side keeps the mode: a hidden settings file stays hidden.
    const auto target = folder.getChildFile ("settings.xml");
    ASSERT_TRUE (orvane::writeWholeFile (target, "before"));
    const auto path = target.getFullPathName();
    ASSERT_TRUE (SetFileAttributesW (path.toWideCharPointer(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // JUCE counts months from 0, so this is noon on 1 January 2001, far from the time at which any
    // file here is made.
    const juce::Time longAgo (2001, 0, 1, 12, 0);
    ASSERT_TRUE (target.setCreationTime (longAgo));
    // Wine keeps no creation time on Linux file systems: there each file's is its birth.
    const bool timeKept = target.getCreationTime() == longAgo;

    ASSERT_TRUE (orvane::writeWholeFile (target, "after"));
    EXPECT_EQ (target.loadFileAsString(), "after");
    EXPECT_NE (GetFileAttributesW (path.toWideCharPointer()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    if (timeKept)
    {
        EXPECT_EQ (target.getCreationTime(), longAgo);
    }
    EXPECT_EQ (names(), juce::StringArray ("settings.xml"));
}
#else
TEST_F (WholeFiles, AShortWriteOnAFullDiskKeepsThePreviousFile)
{
    // The small file system is mounted on the test's folder itself, so target and temporary file
    // share its limited space.
    const orvane::test::SmallTmpfs disk (folder, 64);
    if (! disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";

    const auto target = folder.getChildFile ("target.bin");
    const juce::String previous ("the previous contents, whole");
    ASSERT_TRUE (orvane::writeWholeFile (target, previous));
    ASSERT_TRUE (disk.leaveFree (8 * 1024));

    // 32 KiB against 8 KiB free: the new contents can't fit, while the previous file is still
    // whole beside them.
    const std::vector<char> large (32 * 1024, 'x');
    EXPECT_FALSE (orvane::writeWholeFile (target, large.data(), large.size()));
    EXPECT_EQ (target.loadFileAsString(), previous);
    // The failed save has removed its partial file; left behind, it would go on filling the disk.
    EXPECT_EQ (names(), juce::StringArray ({ "filler", "target.bin" }));

    disk.freeSpace();
    // The same save succeeds once there is room, so the failure before came from the space alone.
    EXPECT_TRUE (orvane::writeWholeFile (target, large.data(), large.size()));
    EXPECT_EQ (target.getSize(), (juce::int64) large.size());
}

TEST_F (WholeFiles, ReadsNoFileSwappedForAFifoAfterItsCheck)
{
    const auto regular = folder.getChildFile ("regular");
    ASSERT_TRUE (regular.replaceWithText ("0123456789"));
    const auto fifo = folder.getChildFile ("fifo");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0); // no writer ever opens it
    const auto swapped = folder.getChildFile ("swapped");
    const auto next = folder.getChildFile ("next");

    // The name stands for the file and the FIFO in turn: a check of the name, then an open of
    // it, meet the FIFO sooner or later, and that open never returns.
    std::atomic<bool> stop { false };
    // A hard link can't be made over an existing name, so it's made as next and then renamed over
    // swapped, which replaces that name in one step. Taking turns matters: renaming between two
    // links to the same file does nothing and would leave next in the way.
    std::thread swapper (
        [&]
        {
            for (int i = 0; ! stop; ++i)
            {
                link ((i % 2 == 0 ? regular : fifo).getFullPathName().toRawUTF8(), next.getFullPathName().toRawUTF8());
                rename (next.getFullPathName().toRawUTF8(), swapped.getFullPathName().toRawUTF8());
            }
        });

    int read = 0;
    orvane::test::runOrGiveUp (
        [&]
        {
            for (int i = 0; i < 20000; ++i)
                if (const auto bytes = orvane::readRegularFile (swapped, 1 << 20))
                {
                    // A read may be refused when it meets the FIFO, but one that succeeds must
                    // bring the regular file's whole text.
                    EXPECT_EQ (bytes->toString(), "0123456789");
                    ++read;
                }
        });
    stop = true;
    swapper.join();
    // Without this the test would pass even if every read had been refused.
    EXPECT_GT (read, 0);
}

TEST_F (WholeFiles, ASaveKilledHalfWayLeavesNothingOnceTheNextSaveIsDone)
{
    const auto target = folder.getChildFile ("index.json");
    // 4 MiB, so that a save lasts long enough to be caught while it runs.
    const std::vector<char> large (4 << 20, 'x');
    // True when the folder holds more than the finished target. Before the first save is done, one
    // entry is enough (1 > 0); later it takes two (2 > 1).
    const auto saving = [&] { return names().size() > (target.exists() ? 1 : 0); };

    const auto child = fork();
    ASSERT_GE (child, 0);
    // The child saves without end and never leaves this loop, so it can't run on into the rest of
    // the tests.
    if (child == 0)
        for (;;)
            orvane::writeWholeFile (target, large.data(), large.size());

    // Stopped while its temporary file is there, then killed: what a host killed mid-save leaves.
    bool caught = false;
    for (int i = 0; i < 10000 && ! caught; ++i)
    {
        if (saving())
        {
            // The signal takes effect a little later, so wait until the child has really stopped
            // and then look again: the save may have finished in between. If it has, the child
            // goes on and the search is repeated.
            kill (child, SIGSTOP);
            waitpid (child, nullptr, WUNTRACED);
            caught = saving();
            if (! caught)
                kill (child, SIGCONT);
        }
        else
        {
            juce::Thread::sleep (1);
        }
    }
    // A stopped process can be killed too. This and the wait come before the assertion, which
    // leaves the test when it fails and would otherwise leave the child behind.
    kill (child, SIGKILL);
    waitpid (child, nullptr, 0);
    ASSERT_TRUE (caught) << "no save was caught half-way";

    ASSERT_TRUE (orvane::writeWholeFile (target, "after"));
    EXPECT_EQ (names(), juce::StringArray ("index.json"));
    EXPECT_EQ (target.loadFileAsString(), "after");
}

TEST_F (WholeFiles, ASecondSaveWhileOneRunsFailsAndLeavesItsFileAlone)
{
    const auto target = folder.getChildFile ("target.txt");
    ASSERT_TRUE (orvane::writeWholeFile (target, "first"));

    // The temporary file as a save running in another process holds it.
    const auto temporary = folder.getChildFile (".target.txt.tmp");
    // A flock lock belongs to the opened file, not to the process, so a second open within this
    // same process meets it just as another process would.
    const int running = open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE (running, 0);
    ASSERT_EQ (flock (running, LOCK_EX), 0);

    EXPECT_FALSE (orvane::writeWholeFile (target, "second"));
    EXPECT_EQ (target.loadFileAsString(), "first");
    EXPECT_TRUE (temporary.existsAsFile());

    // Closing the only descriptor releases the lock but leaves the file, which is the state a
    // killed save leaves behind.
    close (running); // that save was killed: its file is taken over
    EXPECT_TRUE (orvane::writeWholeFile (target, "third"));
    EXPECT_EQ (target.loadFileAsString(), "third");
    EXPECT_EQ (names(), juce::StringArray ("target.txt"));
}

TEST_F (WholeFiles, ASaveRemovesTheTemporaryFilesEarlierVersionsLeft)
{
    const auto target = folder.getChildFile ("OrvanePlayer.settings");
    // The assertions inside leave only this lambda, not the test.
    const auto make = [this] (const char* name, juce::RelativeTime age)
    {
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (file.replaceWithText ("left"));
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - age));
    };
    make (".OrvanePlayer_temp1a2b3c4d.settings", juce::RelativeTime::hours (2));
    // Two minutes old is removed and brand new is kept, so the age limit lies between them. One
    // hexadecimal digit after "_temp" is enough for a match, while "notours" below is not
    // hexadecimal and stays.
    make (".OrvanePlayer_temp7.settings", juce::RelativeTime::minutes (2));
    make (".OrvanePlayer_tempdeadbeef.settings", juce::RelativeTime()); // an earlier version may be writing it now
    make (".OrvanePlayer_tempnotours.settings", juce::RelativeTime::hours (2));
    make (".index_temp1a2b3c4d.json", juce::RelativeTime::hours (2)); // another file's

    ASSERT_TRUE (orvane::writeWholeFile (target, "saved"));
    EXPECT_EQ (names(),
               juce::StringArray ({ ".OrvanePlayer_tempdeadbeef.settings", ".OrvanePlayer_tempnotours.settings",
                                    ".index_temp1a2b3c4d.json", "OrvanePlayer.settings" }));
}

TEST_F (WholeFiles, ALinkToAFileStaysALinkAndTheFileIsWritten)
{
    const auto synced = folder.getChildFile ("synced");
    ASSERT_TRUE (synced.createDirectory());
    const auto file = synced.getChildFile ("settings.xml");
    ASSERT_TRUE (file.replaceWithText ("old"));
    // The link's text is relative and counts from the link's own folder, so it reaches the
    // settings file in synced.
    ASSERT_TRUE (juce::File::createSymbolicLink (file.getSiblingFile ("hop"), "settings.xml", true));
    const auto fifo = synced.getChildFile ("fifo");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        const char* name;
        juce::String linkTo;
        juce::File written; // the link itself when it must not be written through
    } cases[] = {
        { "absolute", file.getFullPathName(), file },
        { "relative, through a second link", "synced/hop", file },
        { "to a file not there yet", "synced/new.xml", synced.getChildFile ("new.xml") },
        { "to a FIFO", fifo.getFullPathName(), folder.getChildFile ("to a FIFO") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case has a link of its own, named after the case; the same name serves as the text
        // to be saved.
        const auto link = folder.getChildFile (c.name);
        ASSERT_TRUE (juce::File::createSymbolicLink (link, c.linkTo, true));

        std::optional<bool> written;
        orvane::test::runOrGiveUp ([&] { written = orvane::writeWholeFile (link, c.name); });
        ASSERT_TRUE (*written);
        EXPECT_EQ (c.written.loadFileAsString(), c.name);
        // Where the save must not go through the link, a regular file takes the link's place; in
        // the other cases the link remains.
        EXPECT_EQ (link.isSymbolicLink(), c.written != link);
    }

    // The four are settings.xml, hop, fifo and the new.xml that the third case created.
    EXPECT_EQ (synced.findChildFiles (juce::File::findFiles, false).size(), 4) << "no temporary file left";
    struct stat info
    {
    };
    // Examined without following links, to show that the FIFO itself is still there and wasn't
    // replaced by a file.
    EXPECT_TRUE (lstat (fifo.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode));
}

TEST_F (WholeFiles, ASaveKeepsTheFilesPermissions)
{
    // The mask can only be read by setting another, so it's put back at once.
    const auto mask = umask (022);
    umask (mask);

    const auto target = folder.getChildFile ("settings");
    ASSERT_TRUE (orvane::writeWholeFile (target, "new"));
    // A new file gets the usual mode: with a mask of 022, 0666 becomes 0644.
    EXPECT_EQ (modeOf (target), (mode_t) (0666 & ~mask));

    // Narrower than the 0644 that such a mask would give, so a replacement that didn't take over
    // the old file's mode would show.
    ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (orvane::writeWholeFile (target, "private"));
    EXPECT_EQ (modeOf (target), (mode_t) 0600);
}
#endif
} // namespace
