#include "library/LibraryPanel.h"

#include "library/HeldDiskIndex.h"
#include "support/DiskTree.h"
#include "support/LcdTextReader.h"
#include "support/MemoryImageBuilder.h"
#include "support/MessagePump.h"
#include "support/VolumeImageBuilder.h"
#include "ui/PanelRig.h"

#include <gtest/gtest.h>

using orvane::test::namedFloppy;
using orvane::test::PanelRig;
using orvane::test::pumpMessagesUntil;
using orvane::test::VolumeImageBuilder;
using Bytes = std::vector<uint8_t>;
using BrowserMode = ui::LibraryPanel::Mode;
using RowType = ui::LibraryPanel::RowType;

namespace
{
/** areaCount areas "A<n>" in one volume, all on one decodable data block: scanning it
    decodes every area. */
Bytes manyAreas (int areaCount)
{
    constexpr auto data = VolumeImageBuilder::firstDataSector;
    VolumeImageBuilder v;
    v.volumeName (0, "MANY");
    for (int a = 0; a < areaCount; ++a)
        v.area (a, { "A" + std::to_string (a), "", data, VolumeImageBuilder::areaSectors, 0x41, 0 });
    v.areaData (data, orvane::test::areaDataFromImage (namedFloppy ({ "BIGTONE" })));
    return v.build();
}

Bytes orchestraImage()
{
    constexpr auto data = VolumeImageBuilder::firstDataSector;
    VolumeImageBuilder v;
    v.volumeName (0, "ORCHESTRA");
    v.area (0, { "VIOLINS  A", "", data, VolumeImageBuilder::areaSectors, 0x41, 0 });
    v.areaData (data, orvane::test::areaDataFromImage (namedFloppy ({ "BRASS" })));
    return v.build();
}

/** A name padded to the width of its column. */
juce::String column (const juce::String& text, int n)
{
    return text.paddedRight (' ', n);
}

std::vector<std::string> lines (std::initializer_list<juce::String> texts)
{
    std::vector<std::string> result;
    for (const auto& text : texts)
        result.push_back (text.toStdString());
    return result;
}

const auto accentedFolder = juce::String::fromUTF8 ("Se\xc3\xb1or");

/** An overlay on fresh settings and index files, with the real index thread, over a tree
    under the test's HOME. */
class LibrarySearch : public ::testing::Test,
                      protected orvane::test::DiskTree
{
protected:
    void SetUp() override
    {
        settingsFolder.deleteRecursively();
        orvane::DiskIndex::releaseShared(); // an index read from this case's file
        write ("DISKS/Strings.img", namedFloppy ({ "VIOLIN 1", "CELLO" }, { "WARM  PAD", "VIOLIN SECT" }));
        write ("DISKS/SET.IMG", orchestraImage());
        write ("DISKS/Sub/Deep.img", namedFloppy ({ "VIOLIN 2" }));
        write ("DISKS/" + accentedFolder + "/Tres.img", namedFloppy ({ "VIOLIN 3" }));
        write ("DISKS2/Sibling.img", namedFloppy ({ "VIOLIN 9" }));
        makeOverlay();
    }

    void TearDown() override
    {
        if (held != nullptr)
            held->release();
        waitForScan();
        rig.reset();
        settingsFolder.deleteRecursively();
    }

    void makeOverlay()
    {
        rig = std::make_unique<PanelRig>();
        overlay = &rig->panel.library;
        held = nullptr;
    }

    /** Scans wait at their start until release(). */
    void holdScans() { held = &orvane::test::HeldDiskIndex::installIn (*overlay); }

    void search (const juce::String& query)
    {
        overlay->searchBox.setText (query, false);
        overlay->startSearch();
    }

    /** Until the file is read, the scan is over and its change message (or the timer) has
        rebuilt the rows. */
    bool waitForScan()
    {
        if (overlay == nullptr)
            return true;
        const auto ended = pumpMessagesUntil (
            [this]
            { return overlay->diskIndex->isLoaded() && ! overlay->diskIndex->isScanning() && ! showsIndexing(); });
        // A change message the scan has already sent, which the loop has not handed over yet.
        overlay->diskIndex->broadcaster.dispatchPendingMessages();
        return ended;
    }

    bool showsIndexing() const
    {
        return overlay->mode == BrowserMode::search
               && (overlay->rows.back().text == "INDEXING DISKS..." || overlay->rows.back().text == readingText);
    }

    const juce::String readingText = "READING THE DISK INDEX...";

    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const auto& r : overlay->rows)
            result.push_back (r.text.toStdString());
        return result;
    }

    std::vector<std::string> header() const
    {
        ui::LcdCanvas canvas;
        canvas.resize (156, 20);
        overlay->drawBrowserHeader (canvas);
        const LcdTextReader reader (canvas);
        return { reader.readRow (1, 1).toStdString(), reader.readRow (1, 10).toStdString() };
    }

    juce::String statusLine1() const
    {
        PanelRig::rendersAfterPaint (overlay->statusLcd);
        return LcdTextReader (overlay->statusLcd.getCanvas()).readRow (2, 2);
    }

    const juce::File settingsFolder = juce::File ("~/OrvanePlayer");
    const juce::File disks = tree.getChildFile ("DISKS");
    std::unique_ptr<PanelRig> rig;
    ui::LibraryPanel* overlay = nullptr;
    orvane::test::HeldDiskIndex* held = nullptr;
};
} // namespace

TEST_F (LibrarySearch, TypedQuerySearchesAfterTheCountdownAndShowsTheHitsUnderTheFolderWhenTheScanEnds)
{
    holdScans();
    overlay->stopTimer(); // the test ticks it
    overlay->enterFolder (disks);
    overlay->searchBox.setText ("  Violin ", true);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return overlay->searchCountdown == 3; }));

    for (int tick = 0; tick < 2; ++tick)
    {
        overlay->timerCallback();
        EXPECT_EQ (overlay->mode, BrowserMode::folder) << "tick " << tick;
        EXPECT_FALSE (overlay->diskIndex->isScanning()) << "tick " << tick;
    }
    overlay->timerCallback();
    EXPECT_EQ (overlay->mode, BrowserMode::search);
    EXPECT_EQ (overlay->searchText, "Violin");
    EXPECT_EQ (texts(), lines ({ "../ (BACK)", "INDEXING DISKS..." }));
    EXPECT_EQ (overlay->rows[1].type, RowType::message);

    held->release();
    ASSERT_TRUE (waitForScan());
    // In index order, the accented folder's disk among them.
    const auto expected = lines ({
        "../ (BACK)",
        "D " + column ("VIOLINS A", 12) + " VIOLINS A",
        "T " + column ("VIOLIN 3", 12) + " Tres.img",
        "P " + column ("VIOLIN SECT", 12) + " Strings.img",
        "T " + column ("VIOLIN 1", 12) + " Strings.img",
        "T " + column ("VIOLIN 2", 12) + " Deep.img",
    });
    EXPECT_EQ (texts(), expected);
    EXPECT_EQ (header(), lines ({ "SEARCH: VIOLIN", "5 MATCHES IN DISKS" }));

    const auto& hit = overlay->rows[4];
    EXPECT_EQ (hit.type, RowType::searchHit);
    EXPECT_EQ (hit.path, disks.getChildFile ("Strings.img").getFullPathName());
    EXPECT_EQ (hit.index, 0);
    EXPECT_EQ (hit.kind, orvane::DiskIndex::HitKind::tone);
    EXPECT_EQ (hit.slot, 0);
    EXPECT_EQ (hit.name, "Strings.img");
    EXPECT_EQ (overlay->rows[3].kind, orvane::DiskIndex::HitKind::patch);
    EXPECT_EQ (overlay->rows[3].slot, 1);
    EXPECT_EQ (overlay->rows[1].kind, orvane::DiskIndex::HitKind::volume);
    EXPECT_EQ (overlay->rows[1].name, "VIOLINS  A");

    // Selecting a hit shows its disk with the hit's slot selected.
    overlay->browserList.setSelectedRow (3, true);
    overlay->browserRowSelected (3);
    EXPECT_EQ (overlay->diskName, "Strings.img");
    EXPECT_EQ (overlay->diskList.selectedRow, 1);
    overlay->browserList.setSelectedRow (2, true);
    overlay->browserRowSelected (2);
    EXPECT_EQ (overlay->diskName, "Tres.img");
}

TEST_F (LibrarySearch, StatusLineCountsTheScannedFilesWhileTheScanRunsThenShowsTheStoredMessageAgain)
{
    write ("DISKS/Many.img", manyAreas (8));
    holdScans();
    overlay->enterFolder (disks);
    overlay->setStatus ("STORED");

    overlay->searchBox.setText ("bigtone", false);
    overlay->searchCountdown = 1;
    overlay->timerCallback(); // starts the search, then shows the count at once
    ASSERT_TRUE (overlay->diskIndex->isScanning()) << "the scan ended before the tick";
    EXPECT_TRUE (statusLine1().startsWith ("INDEXING DISKS: ")) << statusLine1();
    EXPECT_TRUE (statusLine1().endsWith (" FILES...")) << statusLine1();
    EXPECT_EQ (overlay->statusMessage, "STORED");

    held->release();
    ASSERT_TRUE (waitForScan());
    EXPECT_EQ (statusLine1(), "STORED");
    EXPECT_EQ (overlay->rows.size(), 9u);
    EXPECT_EQ (overlay->rows[1].text, "T " + column ("BIGTONE", 12) + " A0");
}

TEST_F (LibrarySearch, DriveListStartsNoScanAndShowsStoredHitsOrNoMatches)
{
    overlay->enterFolder (juce::File());
    search ("violin");
    EXPECT_FALSE (overlay->diskIndex->isScanning());
    EXPECT_EQ (texts(), lines ({ "../ (BACK)", "NO MATCHES" }));

    // Index the tree from a folder, then search again from the drive list: every stored disk.
    overlay->enterFolder (tree);
    search ("violin 9");
    ASSERT_TRUE (waitForScan());
    overlay->enterFolder (juce::File());
    search ("violin 9");
    EXPECT_FALSE (overlay->diskIndex->isScanning());
    EXPECT_EQ (texts(), lines ({ "../ (BACK)", "T " + column ("VIOLIN 9", 12) + " Sibling.img" }));

    // DISKS2 begins with the path of DISKS but is not under it.
    overlay->enterFolder (disks);
    search ("violin 9");
    ASSERT_TRUE (waitForScan());
    EXPECT_EQ (texts(), lines ({ "../ (BACK)", "NO MATCHES" }));

    overlay->enterFolder (juce::File());
    search ("nothing like it");
    EXPECT_EQ (texts(), lines ({ "../ (BACK)", "NO MATCHES" }));
}

TEST_F (LibrarySearch, QueryDuringAScanOfAnotherFolderScansThisOneAndAFreshIndexShowsStoredHits)
{
    write ("BIG/Many.img", manyAreas (8));
    holdScans();
    overlay->enterFolder (tree.getChildFile ("BIG"));
    search ("bigtone");
    overlay->enterFolder (disks);
    ASSERT_TRUE (overlay->diskIndex->isScanning());
    search ("violin");
    EXPECT_EQ (overlay->diskIndex->getScanRoot(), disks);
    EXPECT_EQ (texts(), lines ({ "../ (BACK)", "INDEXING DISKS..." }));
    held->release();
    ASSERT_TRUE (waitForScan());
    EXPECT_EQ (overlay->rows.size(), 6u) << "DISKS was not scanned";

    // A folder inside the running scan's root leaves that scan alone.
    tree.getChildFile ("BIG/Many.img")
        .setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1));
    held->hold();
    overlay->enterFolder (tree);
    search ("bigtone");
    ASSERT_TRUE (overlay->diskIndex->isScanning());
    overlay->enterFolder (tree.getChildFile ("BIG"));
    search ("bigtone");
    EXPECT_EQ (overlay->diskIndex->getScanRoot(), tree);
    held->release();
    ASSERT_TRUE (waitForScan());
    EXPECT_EQ (overlay->rows.size(), 9u) << "the scan of BIG was cut short";

    // The index outlives the overlay; one read again from the file shows the hits, the read first.
    rig.reset();
    orvane::DiskIndex::releaseShared();
    makeOverlay();
    overlay->enterFolder (tree.getChildFile ("BIG"));
    search ("bigtone");
    if (! overlay->diskIndex->isLoaded())
    {
        EXPECT_EQ (texts(), lines ({ "../ (BACK)", readingText }));
    }
    ASSERT_TRUE (pumpMessagesUntil ([this] { return overlay->rows.size() == 9u; }));

    // Blanks only: back to the folder.
    search ("   ");
    EXPECT_EQ (overlay->mode, BrowserMode::folder);
    EXPECT_EQ (overlay->searchText, "");
    EXPECT_EQ (overlay->rows[0].text, "../");
}

TEST_F (LibrarySearch, ASearchWaitsForTheIndexFileAndSaysSo)
{
    // An index whose thread has not read the file yet.
    overlay->diskIndex->broadcaster.removeChangeListener (overlay);
    overlay->diskIndex = std::make_shared<orvane::DiskIndex>();
    overlay->diskIndex->broadcaster.addChangeListener (overlay);

    overlay->enterFolder (juce::File());
    search ("violin");
    EXPECT_EQ (texts(), lines ({ "../ (BACK)", readingText }));
    overlay->timerCallback();
    EXPECT_EQ (statusLine1(), readingText);

    overlay->diskIndex->startScan (disks);
    ASSERT_TRUE (waitForScan());
    // The rows are rebuilt by the scan's change message, which may come after the scan ended.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return overlay->rows.size() == 6u; }));
}

TEST_F (LibrarySearch, IndexChangeRebuildsOnlyInSearchModeAndKeepsTheSelectionWithinTheRows)
{
    write ("DISKS/Strings.img", namedFloppy ({ "VIOLIN 1", "VIOLIN 2", "VIOLIN 3" }));
    overlay->enterFolder (disks);
    overlay->browserList.setSelectedRow (1, false);
    const auto folderRows = texts();
    overlay->changeListenerCallback (&overlay->diskIndex->broadcaster);
    EXPECT_EQ (texts(), folderRows);
    EXPECT_EQ (overlay->browserList.selectedRow, 1);

    search ("violin");
    ASSERT_TRUE (waitForScan());
    ASSERT_EQ (overlay->rows.size(), 7u); // the back row, 3 on Strings.img, one on Tres, Deep and SET's area
    overlay->browserList.setSelectedRow (6, true);

    // The disk now holds one violin fewer; its scan's change message rebuilds the rows.
    write ("DISKS/Strings.img", namedFloppy ({ "VIOLIN 1", "VIOLIN 2" }));
    disks.getChildFile ("Strings.img")
        .setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1));
    overlay->diskIndex->startScan (disks);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return overlay->rows.size() == 6; }));
    EXPECT_EQ (overlay->browserList.selectedRow, 5);
}

TEST_F (LibrarySearch, RowsLeaveIndexingWhenTheScanEndsWithoutAChangeMessage)
{
    // A scan whose change message never comes (its root went away before the walk).
    overlay->diskIndex->broadcaster.removeChangeListener (overlay);
    overlay->enterFolder (disks);
    search ("cello");
    ASSERT_TRUE (
        pumpMessagesUntil ([this] { return texts().size() == 2 && overlay->rows[1].type == RowType::searchHit; }));
    EXPECT_EQ (overlay->rows[1].text, "T " + column ("CELLO", 12) + " Strings.img");
}

TEST_F (LibrarySearch, AnIndexThatCannotBeSavedSaysSoAndKeepsItsHits)
{
    // No file can go there, or no lock can be had.
    for (const auto* inTheWay : { "OrvanePlayer-index.json", "OrvanePlayer-index.json.lock/kept" })
    {
        rig.reset();
        orvane::DiskIndex::releaseShared();
        settingsFolder.deleteRecursively();
        ASSERT_TRUE (settingsFolder.getChildFile (inTheWay).createDirectory());
        makeOverlay();
        overlay->enterFolder (disks);
        search ("cello");
        ASSERT_TRUE (waitForScan()) << inTheWay;
        // The scan's change message, which reports the failed save, may come after the scan ended.
        const juce::String notSaved ("DISK INDEX NOT SAVED: IS THE DISK FULL OR READ-ONLY?");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return overlay->statusMessage == notSaved; })) << inTheWay;
        EXPECT_EQ (statusLine1(), notSaved) << inTheWay;
        EXPECT_EQ (texts(), lines ({ "../ (BACK)", "T " + column ("CELLO", 12) + " Strings.img" })) << inTheWay;
    }
}

TEST_F (LibrarySearch, AnIndexFileThatCannotBeReadIsSetAsideAndTheStatusLineSaysWhereOnce)
{
    rig.reset();
    orvane::DiskIndex::releaseShared();
    const auto indexFile = settingsFolder.getChildFile ("OrvanePlayer-index.json");
    ASSERT_TRUE (settingsFolder.createDirectory());
    ASSERT_TRUE (indexFile.replaceWithText ("{\"version\":1,\"files\":[{\"path\":\"/d/a.img\"}"));
    makeOverlay();

    const juce::String notice ("DISK INDEX UNREADABLE: MOVED TO ORVANEPLAYER-INDEX.JSON.UNREADABLE-1");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return overlay->statusMessage == notice; }));
    EXPECT_EQ (statusLine1(), notice);
    EXPECT_TRUE (settingsFolder.getChildFile ("OrvanePlayer-index.json.unreadable-1").existsAsFile());

    // A second overlay of the same index is not told again.
    PanelRig second;
    orvane::test::pumpMessagesFor (300);
    EXPECT_NE (second.panel.library.statusMessage, notice);
}

TEST (LibrarySearchRows, AHitRowLeadsWithItsKindAndKeepsWhatSelectingItNeeds)
{
    using Kind = orvane::DiskIndex::HitKind;
    const struct
    {
        Kind kind;
        int slot;
        const char* name;
        const char* label;
        const char* text;
    } cases[] = {
        { Kind::volume, -1, "VIOLINS  A", "VIOLINS  A", "D VIOLINS A    VIOLINS A" },
        { Kind::patch, 1, "A VERY LONG PATCH NAME", "Strings.img", "P A VERY LONG  Strings.img" },
        { Kind::tone, 31, "  VIOLIN   1 ", "  Deep.img", "T VIOLIN 1     Deep.img" },
    };
    for (const auto& c : cases)
    {
        orvane::DiskIndex::Hit hit;
        hit.path = "/disks/SET.ISO";
        hit.volume = 3;
        hit.kind = c.kind;
        hit.slot = c.slot;
        hit.name = c.name;
        hit.label = c.label;

        const auto row = ui::searchHitRow (hit);
        EXPECT_EQ (row.text, c.text);
        EXPECT_EQ (row.type, RowType::searchHit);
        EXPECT_EQ (row.path, hit.path);
        EXPECT_EQ (row.index, 3);
        EXPECT_EQ (row.kind, c.kind);
        EXPECT_EQ (row.slot, c.slot);
        EXPECT_EQ (row.name, c.label); // as stored, unsqueezed
    }
}
