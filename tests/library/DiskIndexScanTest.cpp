#include "library/DiskIndex.h"

#include "library/AppSettings.h"
#include "platform/FileAttributes.h"
#include "platform/FileLock.h"
#include "platform/FileNames.h"
#include "platform/WholeFiles.h"
#include "support/DiskTree.h"
#include "support/MemoryImageBuilder.h"
#include "support/MessagePump.h"
#include "support/RunOrGiveUp.h"
#include "support/SmallTmpfs.h"
#include "support/VolumeImageBuilder.h"

#include <gtest/gtest.h>

#include <limits>

#include <sys/mount.h>
#include <sys/stat.h>

namespace
{
using orvane::DiskIndex;
using orvane::test::MemoryImageBuilder;
using orvane::test::VolumeImageBuilder;
using Bytes = std::vector<uint8_t>;

Bytes floppy (const std::string& patchName, const std::string& toneName)
{
    return orvane::test::namedFloppy ({ toneName }, { patchName });
}

/** No tone with samples: a system disk, which does not decode as a sound disk. */
Bytes systemDisk()
{
    return MemoryImageBuilder().build();
}

/** A CD image of areaCount areas named "AREA n", all on one data block except area 1,
    which holds a system disk. */
Bytes cdImage (int areaCount)
{
    constexpr auto soundData = VolumeImageBuilder::firstDataSector;
    constexpr auto systemData = soundData + VolumeImageBuilder::areaSectors;
    VolumeImageBuilder v;
    v.volumeName (0, "SET");
    for (int a = 0; a < areaCount; ++a)
        v.area (a, { "AREA " + std::to_string (a), "", a == 1 ? systemData : soundData });
    v.areaData (soundData, orvane::test::areaDataFromImage (floppy ("CD PATCH", "CD TONE")));
    v.areaData (systemData, orvane::test::areaDataFromImage (systemDisk()));
    return v.build();
}

/** A folder tree under the test's HOME, and the index file beside the settings. */
class DiskIndexScan : public ::testing::Test,
                      protected orvane::test::DiskTree
{
protected:
    void SetUp() override { indexFile.deleteFile(); }
    void TearDown() override { indexFile.deleteFile(); }

    orvane::IndexEntries saved() const { return orvane::indexfile::readFile (indexFile).entries; }

    const juce::File indexFile = juce::File ("~/OrvanePlayer/OrvanePlayer-index.json");
};

/** Counts the index's change messages and notes whether it still said "scanning" at each. */
struct ChangeRecorder : juce::ChangeListener
{
    explicit ChangeRecorder (DiskIndex& i) : index (i) { index.broadcaster.addChangeListener (this); }
    ~ChangeRecorder() override { index.broadcaster.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++messages;
        scanningAtMessage = index.isScanning();
    }

    DiskIndex& index;
    int messages = 0;
    bool scanningAtMessage = true;
};

juce::StringArray namesUnder (const juce::File& tree, const orvane::IndexEntries& entries)
{
    juce::StringArray names;
    for (const auto& [path, entry] : entries)
        names.add (juce::File (path).getRelativePathFrom (tree));
    return names;
}

TEST_F (DiskIndexScan, StoresOnlyAreasThatDecode)
{
    write ("a.img", floppy ("LEAD", "SINE"));
    write ("sys.img", systemDisk());
    write ("junk.img", Bytes (5000, 0xA5));
    write ("notes.txt", floppy ("TEXT", "TEXT"));
    write ("sub/deeper/cd.iso", cdImage (300));

    DiskIndex index;
    ChangeRecorder recorder (index);
    index.startScan (tree);
    EXPECT_TRUE (index.isScanning());
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return recorder.messages > 0; }));

    EXPECT_FALSE (recorder.scanningAtMessage); // the overlay must not stay on "INDEXING DISKS..."
    EXPECT_EQ (index.getFilesDone(), 4);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (indexFile.loadFileAsData (bytes) && bytes.getSize() > 2);
    EXPECT_EQ (bytes[0], '{');                   // no byte-order mark
    EXPECT_EQ (bytes[bytes.getSize() - 1], '}'); // no final line break

    const auto entries = saved();
    EXPECT_EQ (namesUnder (tree, entries), juce::StringArray ({ "a.img", "junk.img", "sub/deeper/cd.iso", "sys.img" }));

    const auto& a = entries.at (tree.getChildFile ("a.img").getFullPathName());
    EXPECT_EQ (a.size, 737280);
    EXPECT_EQ (a.modified, orvane::platform::lastWriteTimeMs (tree.getChildFile ("a.img")));
    ASSERT_EQ (a.volumes.size(), 1u);
    EXPECT_EQ (a.volumes[0].volume, 0);
    EXPECT_EQ (a.volumes[0].name(), "a.img");
    EXPECT_EQ (a.volumes[0].patch (0), "LEAD");
    EXPECT_EQ (a.volumes[0].patch (1), ""); // unused patch
    EXPECT_EQ (a.volumes[0].tone (0), "SINE");
    EXPECT_EQ (a.volumes[0].tone (1), ""); // missing tone

    EXPECT_TRUE (entries.at (tree.getChildFile ("sys.img").getFullPathName()).volumes.empty());
    EXPECT_TRUE (entries.at (tree.getChildFile ("junk.img").getFullPathName()).volumes.empty());

    const auto& cd = entries.at (tree.getChildFile ("sub/deeper/cd.iso").getFullPathName()).volumes;
    ASSERT_EQ (cd.size(), 299u); // area 1 holds a system disk
    EXPECT_EQ (cd[0].name(), "AREA 0");
    EXPECT_EQ (cd[1].volume, 2);
    EXPECT_EQ (cd[298].name(), "AREA 299");
    EXPECT_EQ (cd[298].patch (0), "CD PATCH");

    EXPECT_EQ (index.search ("cd patch", tree.getFullPathName()).size(), 299u);
}

TEST_F (DiskIndexScan, RootThatIsNotAFolderStartsNothing)
{
    const auto file = write ("a.img", floppy ("LEAD", "SINE"));
    DiskIndex index;
    for (const auto& root : { tree.getChildFile ("missing"), file, juce::File() })
    {
        index.startScan (root);
        EXPECT_FALSE (index.isScanning());
        EXPECT_FALSE (index.isThreadRunning());
    }
}

TEST_F (DiskIndexScan, WalkSkipsHiddenFilesEntersHiddenFoldersAndEndsOnLinksAndFifos)
{
    write ("a.img", floppy ("A", "A"));
    write (".hidden.img", floppy ("H", "H"));
    write (".folder/b.img", floppy ("B", "B"));
    write ("sub/c.img", floppy ("C", "C"));
    ASSERT_TRUE (tree.createSymbolicLink (tree.getChildFile ("sub/up"), false));
    ASSERT_TRUE (tree.createSymbolicLink (tree.getChildFile (".folder/again"), false));
    ASSERT_TRUE (tree.getChildFile ("sub").createSymbolicLink (tree.getChildFile ("twice"), false));
    // Links into the system's own folders: /proc's task folders loop through their fd links.
    for (const auto* system : { "/proc/self", "/sys", "/dev", "/run" })
        ASSERT_TRUE (
            juce::File (system).createSymbolicLink (tree.getChildFile (juce::File (system).getFileName()), false));
    ASSERT_EQ (mkfifo (tree.getChildFile ("fifo.img").getFullPathName().toRawUTF8(), 0600), 0);

    DiskIndex index;
    std::optional<juce::Array<juce::File>> files;
    orvane::test::runOrGiveUp ([&] { files = index.walk (tree); });
    ASSERT_TRUE (files.has_value());
    juce::StringArray names;
    for (const auto& f : *files)
        names.add (f.getRelativePathFrom (tree).replace ("twice/", "sub/")); // one of two ways to one folder
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ ".folder/b.img", "a.img", "sub/c.img" }));

    // The whole scan ends too, the FIFO never opened.
    ChangeRecorder recorder (index);
    index.startScan (tree);
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return recorder.messages > 0; }));
    EXPECT_EQ (saved().size(), 3u);
}

TEST_F (DiskIndexScan, WalkEntersABindMountedFolderOnce)
{
    write ("sub/c.img", floppy ("C", "C"));
    const auto bind = tree.getChildFile ("sub/loop");
    ASSERT_TRUE (bind.createDirectory());
    // The tree mounted inside itself: no link to tell, only the folder's device and inode.
    if (mount (tree.getFullPathName().toRawUTF8(), bind.getFullPathName().toRawUTF8(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not permitted here";

    DiskIndex index;
    std::optional<juce::Array<juce::File>> files;
    orvane::test::runOrGiveUp ([&] { files = index.walk (tree); });
    umount2 (bind.getFullPathName().toRawUTF8(), MNT_DETACH);
    ASSERT_TRUE (files.has_value());
    ASSERT_EQ (files->size(), 1);
    EXPECT_EQ ((*files)[0], tree.getChildFile ("sub/c.img"));
}

TEST_F (DiskIndexScan, SameTimeAndSizeKeepTheNamesAndANewTimeDecodesAgain)
{
    // JUCE sets times in whole seconds on Linux, so the test works with whole seconds.
    const juce::Time time (juce::int64 { 1700000000000 });
    const auto file = write ("a.img", floppy ("LEAD", "SINE"));
    ASSERT_TRUE (file.setLastModificationTime (time));

    DiskIndex index;
    index.checkFile (file);
    ASSERT_EQ (index.search ("lead", "").size(), 1u);

    write ("a.img", Bytes (737280, 0)); // same size, no longer a sound disk
    ASSERT_TRUE (file.setLastModificationTime (time));
    index.checkFile (file);
    EXPECT_EQ (index.search ("lead", "").size(), 1u); // not opened again

    ASSERT_TRUE (file.setLastModificationTime (time + juce::RelativeTime::seconds (2)));
    index.checkFile (file);
    EXPECT_TRUE (index.search ("lead", "").empty());
}

TEST_F (DiskIndexScan, FileGoneAtItsCheckKeepsItsEntry)
{
    const auto file = write ("a.img", floppy ("LEAD", "SINE"));
    DiskIndex index;
    index.checkFile (file);

    const auto files = index.walk (tree);
    ASSERT_TRUE (files.has_value() && files->size() == 1);
    ASSERT_TRUE (file.deleteFile());
    index.checkFile ((*files)[0]);
    index.save();

    EXPECT_EQ (index.search ("lead", "").size(), 1u);
    DiskIndex again;
    again.load();
    EXPECT_EQ (again.search ("lead", "").size(), 1u);
}

TEST_F (DiskIndexScan, AStopEndsTheWalkWithNothingAndAFileWithNoEntry)
{
    orvane::IndexEntries old;
    old["/gone/old.img"] = { "/gone/old.img", 1, 2, {} };
    indexFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (indexFile.replaceWithText (orvane::indexfile::write (old)));

    const auto a = write ("a.img", floppy ("LEAD", "SINE"));
    const auto cd = write ("cd.iso", cdImage (8));

    DiskIndex index;
    index.load();
    index.checkFile (a);
    index.signalThreadShouldExit(); // as the destructor does, in the middle of the checks
    EXPECT_FALSE (index.walk (tree).has_value());
    index.checkFile (cd);
    index.save();

    juce::StringArray paths;
    for (const auto& [path, entry] : saved())
        paths.add (path);
    juce::StringArray expected ("/gone/old.img");
    expected.add (a.getFullPathName());
    EXPECT_EQ (paths, expected);
}

juce::StringArray searchNames (DiskIndex& index)
{
    juce::StringArray names;
    for (const auto& hit : index.search ("img", ""))
        names.add (hit.volumeName);
    return names;
}

TEST_F (DiskIndexScan, TwoIndexesSavingOneFileKeepEachOthersEntries)
{
    // Two hosts, each with its own index of one file.
    DiskIndex first, second;
    first.load();
    second.load();
    first.checkFile (write ("a.img", floppy ("A", "A")));
    second.checkFile (write ("b.img", floppy ("B", "B")));
    second.checkFile (write ("c.img", floppy ("C", "C")));
    ASSERT_TRUE (first.save());
    ASSERT_TRUE (second.save());
    EXPECT_EQ (namesUnder (tree, saved()), juce::StringArray ({ "a.img", "b.img", "c.img" }));
    EXPECT_EQ (searchNames (second), juce::StringArray ({ "a.img", "b.img", "c.img" })); // took the other's in

    // A file dropped by one stays dropped, and the other's older copy does not bring it back.
    ASSERT_TRUE (tree.getChildFile ("b.img").deleteFile());
    second.prune (tree, *second.walk (tree));
    ASSERT_TRUE (second.save());
    first.checkFile (write ("d.img", floppy ("D", "D")));
    ASSERT_TRUE (first.save());
    EXPECT_EQ (namesUnder (tree, saved()), juce::StringArray ({ "a.img", "c.img", "d.img" }));
    EXPECT_EQ (searchNames (first), juce::StringArray ({ "a.img", "c.img", "d.img" }));
}

TEST_F (DiskIndexScan, AScanDropsTheEntriesOfFilesGoneFromItsFolderOnly)
{
    write ("a.img", floppy ("A", "A"));
    write ("sub/b.img", floppy ("B", "B"));
    write ("sub/hidden/.c.img", floppy ("C", "C"));
    orvane::IndexEntries old;
    for (const auto& path : { tree.getFullPathName() + "X/gone.img", juce::String ("/elsewhere/gone.img"),
                              tree.getChildFile ("sub/.c.img").getFullPathName(),
                              tree.getChildFile ("sub/hidden/.c.img").getFullPathName() })
        old[path] = { path, 1, 2, {} };
    indexFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (orvane::writeWholeFile (indexFile, orvane::indexfile::write (old)));

    DiskIndex index;
    ChangeRecorder recorder (index);
    index.startScan (tree);
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return recorder.messages == 1; }));
    ASSERT_TRUE (tree.getChildFile ("sub/b.img").deleteFile());
    index.startScan (tree.getChildFile ("sub"));
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return recorder.messages == 2; }));

    // Outside the folder, or a file still there though the walk passes it by: kept.
    juce::StringArray paths;
    for (const auto& [path, entry] : saved())
        paths.add (path);
    const juce::String kept[] = { "/elsewhere/gone.img", tree.getChildFile ("a.img").getFullPathName(),
                                  tree.getChildFile ("sub/hidden/.c.img").getFullPathName(),
                                  tree.getFullPathName() + "X/gone.img" };
    EXPECT_EQ (paths, juce::StringArray (kept, 4));
}

TEST_F (DiskIndexScan, AnUnchangedScanWritesNothing)
{
    write ("a.img", floppy ("A", "A"));
    DiskIndex index;
    ChangeRecorder recorder (index);
    index.startScan (tree);
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return recorder.messages == 1; }));
    const juce::Time longAgo (2001, 0, 1, 0, 0);
    ASSERT_TRUE (indexFile.setLastModificationTime (longAgo));

    index.startScan (tree);
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return recorder.messages == 2; }));
    EXPECT_EQ (indexFile.getLastModificationTime(), longAgo);
}

/** An index whose read waits at its tenth file until its thread is asked to end, counting
    the times the read asked whether to go on. */
class ReadHeldDiskIndex : public DiskIndex
{
public:
    class ReadHeldWork : public Work
    {
    public:
        std::atomic<int> asked { 0 };
        juce::WaitableEvent held { true };
        juce::WaitableEvent let { true }; // the read goes on, even with the index gone

    protected:
        bool readShouldStop() override
        {
            if (++asked == holdAt)
            {
                held.signal();
                while (! let.wait (10))
                    if (exitAsked() && letOnExit)
                        break;
            }
            return Work::readShouldStop();
        }

    public:
        bool letOnExit = true;
    };

public:
    static constexpr int holdAt = 10;

    ReadHeldDiskIndex() : ReadHeldDiskIndex (std::make_shared<ReadHeldWork>()) {}

    /** The read waits for let, not for a stop: a network folder that does not answer. */
    void holdThroughAStop() { work->letOnExit = false; }

    /** What the thread uses, kept past the index; the thread's own share is gone when it ended. */
    const std::shared_ptr<ReadHeldWork> work;

private:
    explicit ReadHeldDiskIndex (const std::shared_ptr<ReadHeldWork>& w) : DiskIndex (w), work (w) {}
};

void writeEntriesOf200Files (const juce::File& tree, const juce::File& indexFile)
{
    orvane::IndexEntries entries;
    for (int i = 0; i < 200; ++i)
    {
        const auto path = tree.getChildFile ("gone " + juce::String (i) + ".img").getFullPathName();
        entries[path] = { path, 1, 1, { { 0, "V", {}, {} } } };
    }
    indexFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (orvane::writeWholeFile (indexFile, orvane::indexfile::write (entries)));
}

/** An index whose file holds at most the given bytes, for writer and reader alike. */
class LimitedDiskIndex : public DiskIndex
{
public:
    explicit LimitedDiskIndex (juce::int64 maxFileBytes) : DiskIndex (std::make_shared<Work> (maxFileBytes)) {}
};

TEST_F (DiskIndexScan, AFileThatCannotBeReadIsSetAsideNeverWrittenOver)
{
    const auto a = write ("a.img", floppy ("LEAD", "SINE"));
    const auto aside = indexFile.getSiblingFile ("OrvanePlayer-index.json.unreadable-1");
    juce::String big = orvane::indexfile::write ({ { "/d/a.img", { "/d/a.img", 1, 2, {} } } });
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "over the limit", big.toStdString() + std::string (5000, ' ') },
        { "not UTF-8", "{\"version\":1,\"files\":[{\"path\":\"/d/Kl\xe4nge.img\"}]}" },
        { "damaged JSON", "{\"version\":1,\"files\":[{\"path\":\"/d/a.img\"}]" },
    };
    for (const auto& c : cases)
    {
        indexFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (indexFile.replaceWithData (c.bytes.data(), c.bytes.size())) << c.what;
        LimitedDiskIndex index (4096);
        index.load();
        EXPECT_TRUE (index.isLoaded()) << c.what;
        EXPECT_EQ (index.takeNotice(), "DISK INDEX UNREADABLE: MOVED TO ORVANEPLAYER-INDEX.JSON.UNREADABLE-1")
            << c.what;
        EXPECT_EQ (index.takeNotice(), "") << c.what; // once

        index.checkFile (a);
        EXPECT_TRUE (index.save()) << c.what;
        juce::MemoryBlock kept;
        ASSERT_TRUE (aside.loadFileAsData (kept)) << c.what;
        EXPECT_EQ (kept.toString().toStdString(), c.bytes) << c.what;
        EXPECT_EQ (namesUnder (tree, saved()), juce::StringArray ("a.img")) << c.what;
        ASSERT_TRUE (aside.deleteFile());
    }
}

TEST_F (DiskIndexScan, AFileAnotherHostLeftUnreadableIsSetAsideAtTheSave)
{
    DiskIndex index;
    index.load();
    index.checkFile (write ("a.img", floppy ("LEAD", "SINE")));
    ASSERT_TRUE (index.save());
    ASSERT_TRUE (indexFile.replaceWithText ("{\"files\":[")); // as an older version cut short
    index.checkFile (write ("b.img", floppy ("PAD", "SINE")));
    ASSERT_TRUE (index.save());

    EXPECT_EQ (indexFile.getSiblingFile ("OrvanePlayer-index.json.unreadable-1").loadFileAsString(), "{\"files\":[");
    EXPECT_EQ (index.takeNotice(), "DISK INDEX UNREADABLE: MOVED TO ORVANEPLAYER-INDEX.JSON.UNREADABLE-1");
    EXPECT_EQ (namesUnder (tree, saved()), juce::StringArray ({ "a.img", "b.img" }));
}

TEST_F (DiskIndexScan, AtItsLimitTheIndexKeepsWhatItHasRefusesNewEntriesAndSaysSoOnce)
{
    const auto entryBytes = orvane::indexfile::bytesOf (
        DiskIndex().scanFile (write ("a.img", floppy ("A", "A"))).value());
    LimitedDiskIndex index (orvane::indexfile::emptyFileBytes + 2 * entryBytes);
    index.load();
    for (const auto* name : { "a.img", "b.img", "c.img", "d.img" })
        index.checkFile (write (name, floppy ("A", "A")));
    EXPECT_EQ (index.takeNotice(), "DISK INDEX FULL: DISKS NOT YET IN IT ARE NOT ADDED");
    EXPECT_EQ (index.takeNotice(), "");
    ASSERT_TRUE (index.save());
    EXPECT_EQ (namesUnder (tree, saved()), juce::StringArray ({ "a.img", "b.img" }));
    EXPECT_LE (indexFile.getSize(), orvane::indexfile::emptyFileBytes + 2 * entryBytes);

    // The next session reads it back whole, with the same limit.
    LimitedDiskIndex next (orvane::indexfile::emptyFileBytes + 2 * entryBytes);
    next.load();
    EXPECT_EQ (next.takeNotice(), "");
    EXPECT_EQ (next.search ("a.img", "").size(), 1u);

    // A file gone makes room again.
    ASSERT_TRUE (tree.getChildFile ("a.img").deleteFile());
    next.prune (tree, *next.walk (tree));
    next.checkFile (tree.getChildFile ("c.img"));
    ASSERT_TRUE (next.save());
    EXPECT_EQ (namesUnder (tree, saved()), juce::StringArray ({ "b.img", "c.img" }));
}

TEST_F (DiskIndexScan, AMergeWithAnotherHostsFileStaysWithinTheLimit)
{
    const auto entryBytes = orvane::indexfile::bytesOf (
        DiskIndex().scanFile (write ("a.img", floppy ("A", "A"))).value());
    const auto limit = orvane::indexfile::emptyFileBytes + 2 * entryBytes;
    LimitedDiskIndex first (limit), second (limit);
    first.load();
    second.load();
    first.checkFile (write ("a.img", floppy ("A", "A")));
    first.checkFile (write ("b.img", floppy ("A", "A")));
    second.checkFile (write ("c.img", floppy ("A", "A")));
    ASSERT_TRUE (first.save());
    ASSERT_TRUE (second.save());
    EXPECT_EQ (namesUnder (tree, saved()), juce::StringArray ({ "a.img", "b.img" }));
    EXPECT_EQ (second.search ("img", "").size(), 2u); // it took the file's side
}

/** Entries of files on a drive that is not there: beside the tree, in a folder the tree
    holds empty (a mount point with nothing mounted) and in one it does not hold at all. */
TEST_F (DiskIndexScan, AnAbsentDriveKeepsItsEntriesAndAFileDeletedFromAPresentFolderGoes)
{
    const auto kept = write ("present/kept.img", floppy ("A", "A"));
    const auto deleted = write ("present/deleted.img", floppy ("B", "B"));
    const auto alone = write ("alone/only.img", floppy ("C", "C"));
    ASSERT_TRUE (tree.getChildFile ("mnt/usb").createDirectory());
    DiskIndex first;
    first.load();
    for (const auto& file : { kept, deleted, alone })
        first.checkFile (file);
    // Found on another drive than the one now under these folders.
    const auto elsewhere = [&] (const juce::String& path)
    {
        auto entry = *first.scanFile (kept);
        entry.path = tree.getChildFile (path).getFullPathName();
        entry.device += 1;
        return entry;
    };
    ASSERT_TRUE (first.save());
    auto entries = saved();
    for (const auto* path : { "mnt/usb/disk.img", "mnt/usb/set/deep.img", "missing/disk.img" })
        entries[tree.getChildFile (path).getFullPathName()] = elsewhere (path);
    ASSERT_TRUE (orvane::writeWholeFile (indexFile, orvane::indexfile::write (entries)));

    ASSERT_TRUE (deleted.deleteFile());
    ASSERT_TRUE (alone.deleteFile()); // its folder now empty, on the drive it was found on
    DiskIndex index;
    ChangeRecorder recorder (index);
    for (const auto* root : { "mnt/usb", "mnt", "" })
    {
        index.startScan (tree.getChildFile (root));
        ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return recorder.messages > 0; })) << root;
        recorder.messages = 0;
    }
    EXPECT_EQ (namesUnder (tree, saved()), juce::StringArray ({ "missing/disk.img", "mnt/usb/disk.img",
                                                                "mnt/usb/set/deep.img", "present/kept.img" }));
}

constexpr int processRounds = 50;
constexpr auto childFolderVariable = "ORVANE_INDEX_TEST_FOLDER";
constexpr auto childHomeVariable = "ORVANE_INDEX_TEST_HOME";

/** The other host of the test below, run by this test binary in a process of its own: a new
    disk in its folder each round, checked and saved at once. */
TEST (DiskIndexOtherProcess, DISABLED_ScansItsFolderRoundByRound)
{
    const auto* folder = std::getenv (childFolderVariable);
    const auto* home = std::getenv (childHomeVariable);
    ASSERT_TRUE (folder != nullptr && home != nullptr);
    setenv ("HOME", home, 1); // the parent's, before the settings are first asked for

    DiskIndex index;
    ASSERT_EQ (orvane::AppSettings::getShared()->getIndexFile(),
               juce::File (home).getChildFile ("OrvanePlayer/OrvanePlayer-index.json"));
    index.load();
    for (int round = 0; round < processRounds; ++round)
    {
        const auto disk = juce::File (folder).getChildFile ("disk " + juce::String (round) + ".img");
        orvane::test::writeFile (disk, Bytes (5000, (uint8_t) round));
        index.checkFile (disk);
        index.save(); // one that did not get the lock keeps its change for the next
    }
    int tries = 0;
    while (! index.save() && ++tries < 20)
        ;
    EXPECT_LT (tries, 20);
}

TEST_F (DiskIndexScan, ScansOfTwoFoldersInTwoProcessesAtOnceKeepBoth)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    setenv (childHomeVariable, juce::File ("~").getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess hosts[2];
    for (int i = 0; i < 2; ++i)
    {
        const auto folder = tree.getChildFile ("host " + juce::String (i));
        ASSERT_TRUE (folder.createDirectory());
        setenv (childFolderVariable, folder.getFullPathName().toRawUTF8(), 1);
        juce::StringArray command;
        command.addArray (
            { self.getFullPathName(), "--gtest_also_run_disabled_tests", "--gtest_filter=DiskIndexOtherProcess.*" });
        ASSERT_TRUE (hosts[i].start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    }
    for (auto& host : hosts)
    {
        const auto output = host.readAllProcessOutput();
        EXPECT_EQ (host.getExitCode(), 0u) << output;
    }

    const auto names = namesUnder (tree, saved());
    for (int i = 0; i < 2; ++i)
        for (int round = 0; round < processRounds; ++round)
            EXPECT_TRUE (names.contains ("host " + juce::String (i) + "/disk " + juce::String (round) + ".img"))
                << "host " << i << ", round " << round;
}

/** Waits until the index's thread has let its share of the work go. */
void waitForTheThreadToEnd (const std::shared_ptr<ReadHeldDiskIndex::ReadHeldWork>& work)
{
    orvane::test::runOrGiveUp (
        [&]
        {
            while (work.use_count() > 1)
                juce::Thread::sleep (5);
        });
}

TEST_F (DiskIndexScan, AnIndexDestroyedWhileReadingStopsThereAndWritesNothing)
{
    writeEntriesOf200Files (tree, indexFile);
    const auto before = indexFile.loadFileAsString();
    write ("a.img", floppy ("A", "A")); // a scan would save

    auto index = std::make_unique<ReadHeldDiskIndex>();
    const auto work = index->work;
    index->startScan (tree);
    ASSERT_TRUE (work->held.wait (120000));
    EXPECT_FALSE (index->isLoaded());
    // The bytes are read and parsed outside the lock: another host can save meanwhile.
    EXPECT_TRUE (orvane::platform::FileLock (indexFile, 0).isHeld());
    orvane::test::runOrGiveUp ([&] { index.reset(); });
    waitForTheThreadToEnd (work);

    EXPECT_EQ (work->asked, ReadHeldDiskIndex::holdAt); // the read went no further
    EXPECT_EQ (indexFile.loadFileAsString(), before);
}

TEST_F (DiskIndexScan, AnIndexDestroyedWhileItsReadHangsLeavesTheReadBehind)
{
    writeEntriesOf200Files (tree, indexFile);
    const auto before = indexFile.loadFileAsString();
    write ("a.img", floppy ("A", "A"));

    auto index = std::make_unique<ReadHeldDiskIndex>();
    index->holdThroughAStop();
    const auto work = index->work;
    index->startScan (tree);
    ASSERT_TRUE (work->held.wait (120000));

    // The host's unload goes on while the read still hangs: it was not waited for.
    orvane::test::runOrGiveUp ([&] { index.reset(); });
    EXPECT_EQ (work->asked, ReadHeldDiskIndex::holdAt);
    EXPECT_GT (work.use_count(), 1); // the thread still holds what it uses

    // The read, answered at last, ends on what the thread kept, and writes nothing.
    work->let.signal();
    waitForTheThreadToEnd (work);
    EXPECT_EQ (work->asked, ReadHeldDiskIndex::holdAt);
    EXPECT_EQ (indexFile.loadFileAsString(), before);
}

/** A 64 KB file system mounted over the settings folder, or a skip where mounting is not permitted. */
class DiskIndexOnAFullDisk : public DiskIndexScan
{
protected:
    void SetUp() override
    {
        DiskIndexScan::SetUp();
        ASSERT_TRUE (folder.createDirectory());
        if (mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
        mounted = true;
    }
    void TearDown() override
    {
        if (mounted)
            umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        DiskIndexScan::TearDown();
    }

    const juce::File folder = indexFile.getParentDirectory();
    bool mounted = false;
};

TEST_F (DiskIndexOnAFullDisk, AFailedSaveKeepsTheOldFileAndTheEntriesAndSaysSo)
{
    const auto a = write ("a.img", floppy ("LEAD", "SINE"));
    DiskIndex index;
    index.load();
    index.checkFile (a);
    ASSERT_TRUE (index.save());
    const auto before = saved();
    ASSERT_EQ (before.size(), 1u);

    // 299 volumes of names take more than the disk has left.
    index.checkFile (write ("cd.iso", cdImage (300)));
    EXPECT_FALSE (index.save());
    EXPECT_TRUE (index.lastSaveFailed());
    EXPECT_EQ (saved().size(), 1u);
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, ".*").isEmpty()) << "a temporary file was left";
    EXPECT_EQ (index.search ("cd patch", "").size(), 299u); // the session goes on with them

    // The next save with room writes them.
    ASSERT_TRUE (tree.getChildFile ("cd.iso").deleteFile());
    index.prune (tree, *index.walk (tree));
    EXPECT_TRUE (index.save());
    EXPECT_FALSE (index.lastSaveFailed());
}

/** An index whose saves try the lock once and again soon after, on a clock of the test's own. */
class PacedDiskIndex : public DiskIndex
{
public:
    explicit PacedDiskIndex (SavePace pace)
        : DiskIndex (std::make_shared<Work> (orvane::indexfile::maxFileBytes, std::move (pace)))
    {
    }

    static SavePace quick (int retries)
    {
        SavePace pace;
        pace.lockWaitMs = 0;
        pace.retryAfterMs = 2;
        pace.retries = retries;
        pace.clock = [] { return 0u; }; // standing still: only files checked bring a save during a scan
        return pace;
    }
};

/** Also notes whether the index said its save failed at the last change message: what the
    library's status line shows. */
struct SaveRecorder : ChangeRecorder
{
    using ChangeRecorder::ChangeRecorder;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        ChangeRecorder::changeListenerCallback (source);
        failedAtMessage = index.lastSaveFailed();
    }

    bool failedAtMessage = false;
};

TEST_F (DiskIndexScan, ASaveThatMeetsAnotherHostsLockIsTriedAgainAndLandsWhenItIsFreed)
{
    write ("a.img", floppy ("A", "A"));
    ASSERT_TRUE (indexFile.getParentDirectory().createDirectory());
    auto otherHost = std::make_unique<orvane::platform::FileLock> (indexFile, 0);
    ASSERT_TRUE (otherHost->isHeld());

    PacedDiskIndex index (PacedDiskIndex::quick (std::numeric_limits<int>::max()));
    SaveRecorder recorder (index);
    index.startScan (tree);
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return recorder.messages == 1; }));
    EXPECT_FALSE (indexFile.exists());
    EXPECT_FALSE (recorder.failedAtMessage); // not yet: it tries again
    EXPECT_EQ (index.search ("a.img", "").size(), 1u);

    otherHost.reset();
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return recorder.messages == 2; }));
    EXPECT_FALSE (recorder.failedAtMessage);
    EXPECT_EQ (namesUnder (tree, saved()), juce::StringArray ("a.img"));
}

TEST_F (DiskIndexScan, ASaveThatCannotBeMadeSaysSoAndKeepsTheEntries)
{
    write ("a.img", floppy ("A", "A"));
    const auto folder = indexFile.getParentDirectory();
    std::unique_ptr<orvane::platform::FileLock> otherHost;
    std::unique_ptr<orvane::test::SmallTmpfs> disk;
    const struct
    {
        const char* what;
        std::function<bool()> arrange; // false: not possible here
    } cases[] = {
        { "a lock another host never frees",
          [&]
          {
              otherHost = std::make_unique<orvane::platform::FileLock> (indexFile, 0);
              return otherHost->isHeld();
          } },
        { "the lock's name taken by a folder",
          [&] { return folder.getChildFile ("OrvanePlayer-index.json.lock/kept").createDirectory().wasOk(); } },
        { "a read-only settings folder",
          [&]
          {
              disk = std::make_unique<orvane::test::SmallTmpfs> (folder, 64);
              return disk->mounted() && disk->makeReadOnly();
          } },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (folder.createDirectory());
        if (! c.arrange())
        {
            std::cout << "skipped, not possible here: " << c.what << std::endl;
            continue;
        }
        {
            PacedDiskIndex index (PacedDiskIndex::quick (3));
            SaveRecorder recorder (index);
            index.startScan (tree);
            ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return recorder.failedAtMessage; })) << c.what;
            EXPECT_FALSE (indexFile.exists()) << c.what;
            EXPECT_EQ (index.search ("a.img", "").size(), 1u) << c.what;
        }
        otherHost.reset();
        disk.reset();
        ASSERT_TRUE (folder.deleteRecursively()) << c.what;
    }
}

TEST_F (DiskIndexScan, AScanSavesAsItGoesSoAQuitMidwayKeepsAllButTheLastStretch)
{
    for (int i = 0; i < 10; ++i)
        write ("disk " + juce::String (i) + ".img", floppy ("A", "A"));
    const auto walked = DiskIndex().walk (tree).value();
    juce::StringArray firstSix;
    for (int i = 0; i < 6; ++i)
        firstSix.add (walked[i].getFileName());
    firstSix.sort (false);

    const struct
    {
        const char* what;
        int saveEveryFiles;
        juce::uint32 saveEveryMs, msPerFile;
    } cases[] = {
        { "every 3 files", 3, 5000, 0 },
        { "every second, at 400 ms a file", std::numeric_limits<int>::max(), 1000, 400 },
    };
    for (const auto& c : cases)
    {
        indexFile.deleteFile();
        juce::WaitableEvent atTheSeventh, goOn;
        const DiskIndex* seen = nullptr;
        bool stopped = false;
        auto pace = PacedDiskIndex::quick (3);
        pace.saveEveryFiles = c.saveEveryFiles;
        pace.saveEveryMs = c.saveEveryMs;
        // The clock is asked after each file checked: the scan stands there after its seventh.
        pace.clock = [&]
        {
            const auto done = seen->getFilesDone();
            if (done == 7 && ! std::exchange (stopped, true))
            {
                atTheSeventh.signal();
                goOn.wait (-1);
            }
            return (juce::uint32) done * c.msPerFile;
        };
        PacedDiskIndex index (pace);
        seen = &index;
        ChangeRecorder recorder (index);
        index.startScan (tree);
        ASSERT_TRUE (atTheSeventh.wait (120000)) << c.what;

        // What a host quitting now would leave: the six files checked up to the last save.
        auto names = namesUnder (tree, saved());
        names.sort (false);
        EXPECT_EQ (names, firstSix) << c.what;

        goOn.signal();
        ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return recorder.messages == 1; })) << c.what;
        EXPECT_EQ (saved().size(), 10u) << c.what;
    }
}

TEST_F (DiskIndexScan, AFileAnotherHostReplacesWhileItIsReadIsNotSetAside)
{
    // Damaged past the tenth file, where the read is held.
    orvane::IndexEntries entries;
    for (int i = 0; i < 20; ++i)
    {
        const auto path = "/d/disk " + juce::String (i) + ".img";
        entries[path] = { path, 1, 1, {} };
    }
    auto damaged = orvane::indexfile::write (entries);
    damaged = damaged.dropLastCharacters (2) + ",{\"path\":\"/d/x.img\",\"volumes\":[[[[[[[]]]]]]]}]}";
    ASSERT_TRUE (indexFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (orvane::writeWholeFile (indexFile, damaged));
    ASSERT_FALSE (orvane::indexfile::read (damaged).has_value());
    write ("a.img", floppy ("A", "A"));

    auto index = std::make_unique<ReadHeldDiskIndex>();
    ChangeRecorder recorder (*index);
    index->startScan (tree);
    ASSERT_TRUE (index->work->held.wait (120000));
    const juce::String theirs ("/other/host.img");
    ASSERT_TRUE (orvane::writeWholeFile (indexFile, orvane::indexfile::write ({ { theirs, { theirs, 1, 1, {} } } })));
    index->work->let.signal();
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return recorder.messages == 1; }));

    EXPECT_EQ (index->takeNotice(), "");
    EXPECT_FALSE (indexFile.getSiblingFile ("OrvanePlayer-index.json.unreadable-1").exists());
    juce::StringArray paths;
    for (const auto& [path, entry] : saved())
        paths.add (path);
    const juce::String expected[] = { theirs, tree.getChildFile ("a.img").getFullPathName() };
    EXPECT_EQ (paths, juce::StringArray (expected, 2));
}

} // namespace

// A name with a byte that is not UTF-8 (Latin-1 from an old system) is indexed, found and opened:
// the index file keeps a path that still names the file, and the volume shows the byte as U+FFFD.
TEST_F (DiskIndexScan, IndexesAnImageWhoseNameIsNotUtf8)
{
    writeNamed ("caf\xE9.img", floppy ("LATIN", "SINE"));

    DiskIndex index;
    ChangeRecorder recorder (index);
    index.startScan (tree);
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return recorder.messages > 0; }));

    const auto entries = saved();
    ASSERT_EQ (entries.size(), 1u);
    const auto& [path, entry] = *entries.begin();
    EXPECT_TRUE (orvane::platform::nativeFile (juce::File (path)).existsAsFile()) << "read back, it names the file";
    EXPECT_EQ (entry.size, 737280);
    ASSERT_EQ (entry.volumes.size(), 1u);
    EXPECT_EQ (entry.volumes[0].name(), juce::String::fromUTF8 ("caf\xEF\xBF\xBD.img"));

    const auto hits = index.search ("latin", {});
    ASSERT_EQ (hits.size(), 1u);
    EXPECT_EQ (hits[0].path, path);
}
