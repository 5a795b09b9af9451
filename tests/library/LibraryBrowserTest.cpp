/*
 * Drives the library browser of a real panel through its rows, keys and callbacks and compares the
 * visible results: row texts, header, status line, selection, loaded disk and stored settings.
 * Image bytes made by the free helpers are written to a folder tree, the panel is pointed at it,
 * and the tests read the panel's own state back. The fixture's rig owns the panel, and its
 * settings file is shared with any other settings object or second rig a test creates. Rows are
 * rebuilt on each change of folder, image or list, so row numbers hold only for the listing they
 * were taken from.
 */
#include "library/LibraryPanel.h"

#include "plugin/OrvanePlayerProcessor.h"
#include "support/DiskTree.h"
#include "support/LcdTextReader.h"
#include "support/MemoryImageBuilder.h"
#include "support/NearlyFullSettings.h"
#include "support/SmallTmpfs.h"
#include "support/VolumeImageBuilder.h"
#include "ui/PanelRig.h"

#include <gtest/gtest.h>

#include <filesystem>

using orvane::test::MemoryImageBuilder;
using orvane::test::PanelRig;
using orvane::test::VolumeImageBuilder;
using Bytes = std::vector<uint8_t>;
using Mode = ui::LibraryPanel::Mode;
using RowType = ui::LibraryPanel::RowType;

namespace
{
// One tone and one patch are enough to decode as a sound disk; the patch name tells the images
// apart once loaded.
Bytes floppy (const std::string& patchName)
{
    return orvane::test::namedFloppy ({ "TONE" }, { patchName });
}

/** No tone with samples: does not decode as a sound disk. */
Bytes soundlessDisk()
{
    return MemoryImageBuilder().build();
}

/** Areas in two named volumes, one in an unnamed volume (listed as of no volume), and a
    named volume without areas; all on one data block. */
Bytes volumeImage()
{
    // The four areas point at the same sectors, so each of them decodes to the same floppy and
    // only the directory texts differ.
    constexpr auto data = VolumeImageBuilder::firstDataSector;
    constexpr auto size = VolumeImageBuilder::areaSectors;
    VolumeImageBuilder v;
    // The stray spaces and lower case are deliberate: the browser is expected to show "DRUM KITS"
    // for volume 0 and "KIT 1" for area 0.
    v.volumeName (0, "  drum   kits").volumeName (1, "BASS").volumeName (2, "EMPTY VOL");
    v.area (0, { "KIT  1", "909   kit", data, size, 0x41, 0 });
    // The last number is the area's volume. Volume 5 has no name, so this area belongs under no
    // heading.
    v.area (1, { "LOOSE", "", data, size, 0x41, 5 });
    v.area (2, { "BASS 1", "finger", data, size, 0x41, 1 });
    // Area 3 returns to volume 0 after area 2 used volume 1, so the listing has to group by
    // volume: the area rows come out as 1, 0, 3, 2.
    v.area (3, { "KIT 2", "808", data, size, 0x41, 0 });
    v.areaData (data, orvane::test::areaDataFromImage (floppy ("KIT")));
    return v.build();
}

/** areaCount areas "A<n>", ten to a volume "VOL <v>", all on one data block. */
Bytes cdOfAreas (int areaCount)
{
    constexpr auto data = VolumeImageBuilder::firstDataSector;
    VolumeImageBuilder v;
    for (int a = 0; a < areaCount; ++a)
    {
        // The first area of each ten also names the volume. With 300 areas, a = 250 names volume
        // 25 and areas 250 to 259 fall into it.
        if (a % 10 == 0)
            v.volumeName (a / 10, "VOL " + std::to_string (a / 10));
        v.area (a, { "A" + std::to_string (a), "", data, VolumeImageBuilder::areaSectors, 0x41, a / 10 });
    }
    v.areaData (data, orvane::test::areaDataFromImage (floppy ("CD")));
    return v.build();
}

// Gives the expected lists a type: a bare braced list can't be an argument of EXPECT_EQ, because
// the macro would split it at its commas.
juce::StringArray strings (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (const auto& item : items)
        result.add (item);
    return result;
}

// Pads up to n characters but never cuts, so a text longer than n has to be shortened by the
// caller first.
juce::String padded (const juce::String& text, int n)
{
    return text.paddedRight (' ', n);
}

// The literal is split after \x91 because a hex escape takes in every hex digit that follows, and
// the "a" of "and" would become part of it. The name has 28 characters, so a column of 23 cuts it,
// and its two-byte letters make a cut by bytes land elsewhere.
const auto accentedName = juce::String::fromUTF8 ("Se\xc3\xb1or \xc3\x91"
                                                  "and\xc3\xba, a long name.img");

// Sets only the fields common to the rows built by hand; a search hit still needs its kind and
// slot set by the test.
ui::LibraryPanel::BrowserRow row (RowType type, const juce::String& path, int index)
{
    ui::LibraryPanel::BrowserRow r;
    r.type = type;
    r.path = path;
    r.index = index;
    return r;
}

/** An overlay on a fresh settings file, and a folder tree under the test's HOME. */
class LibraryBrowser : public ::testing::Test,
                       protected orvane::test::DiskTree
{
protected:
    // The settings folder is emptied before the rig exists, so the new panel can't pick up
    // settings left by an earlier run. The overlay pointer leads into the rig and is valid only as
    // long as the rig is.
    void SetUp() override
    {
        settingsFolder.deleteRecursively();
        ASSERT_TRUE (disks.createDirectory());
        rig = std::make_unique<PanelRig>();
        overlay = &rig->panel.library;
    }

    // The panel goes before its folder, so nothing it might still write on the way out can bring
    // the folder back for the next test.
    void TearDown() override
    {
        rig.reset();
        settingsFolder.deleteRecursively();
    }

    // Creates an empty file and stretches it to the wanted length, so sizes of almost 3 MB need no
    // buffer. This overload of resize_file throws on failure, which fails the test instead of
    // leaving a file of the wrong size.
    juce::File sized (const juce::String& relativePath, juce::int64 bytes) const
    {
        const auto file = write (relativePath, {});
        std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) bytes);
        return file;
    }

    /** Floppies, a volume image and its ISO copy, a system disk, garbage, files at and past the
        largest floppy size, a hidden folder, a dot-named image, an accented name, non-images. */
    void writeFolder() const
    {
        write ("DISKS/b-floppy.img", floppy ("B"));
        write ("DISKS/A-Floppy.W30", floppy ("A"));
        write ("DISKS/" + accentedName, floppy ("ACCENT"));
        write ("DISKS/.x.img", floppy ("X"));
        write ("DISKS/SET.IMG", volumeImage());
        write ("DISKS/SET.ISO", volumeImage());
        write ("DISKS/system.img", soundlessDisk());
        write ("DISKS/garbage.img", Bytes (100, 0x55));
        write ("DISKS/track.hfe", Bytes (100, 0x55));
        write ("DISKS/notes.txt", Bytes (10, 0x41));
        sized ("DISKS/big.img", 2949120);
        // One byte more than big.img: this is the pair that pins the size limit, as huge.img gets
        // the HD tag and big.img gets none.
        sized ("DISKS/huge.img", 2949121);
        write ("DISKS/Sub/inner.img", floppy ("INNER"));
        write ("DISKS/.hidden/secret.img", floppy ("SECRET"));
        write ("DISKS/a very long sub-folder name here/x.img", floppy ("LONG"));
    }

    juce::StringArray texts() const
    {
        juce::StringArray result;
        for (const auto& r : overlay->rows)
            result.add (r.text);
        return result;
    }

    // Draws the header on a canvas of its own and reads the characters back from it, so the tests
    // check what is drawn and not the strings it was made from. The first entry is the title, the
    // second the kind and count.
    juce::StringArray header() const
    {
        ui::LcdCanvas canvas;
        canvas.resize (156, 20);
        overlay->drawBrowserHeader (canvas);
        const LcdTextReader reader (canvas);
        return { reader.readRow (1, 1), reader.readRow (1, 10) };
    }

    // Matches the exact path and only image file rows, so the rows of the favourites and recent
    // lists are not found by it. Returns -1 when nothing matches.
    int rowOf (const juce::String& path) const
    {
        for (size_t i = 0; i < overlay->rows.size(); ++i)
            if (overlay->rows[i].path == path && overlay->rows[i].type == RowType::imageFile)
                return (int) i;
        return -1;
    }

    // Translates an area's number in the image to its row. The two differ because the leave row
    // and the headings take rows too, and loose areas move to the front.
    int areaRow (int areaIndex) const
    {
        for (size_t i = 0; i < overlay->rows.size(); ++i)
            if (overlay->rows[i].type == RowType::area && overlay->rows[i].index == areaIndex)
                return (int) i;
        return -1;
    }

    /** Selects a row by mouse or keys: the list's selection, then its select callback. */
    void select (int r)
    {
        // Tests that want a row selected but not loaded call setSelectedRow alone; the callback on
        // the next line is what shows the disk.
        overlay->browserList.setSelectedRow (r, true);
        overlay->browserRowSelected (r);
    }

    const juce::File settingsFolder = juce::File ("~/OrvanePlayer");
    // Members are initialised in the order of declaration and after the base class, so tree is
    // ready here, and disks must stay above the two floppy paths derived from it.
    const juce::File disks = tree.getChildFile ("DISKS");
    const juce::String floppyA = disks.getChildFile ("A-Floppy.W30").getFullPathName();
    const juce::String floppyB = disks.getChildFile ("b-floppy.img").getFullPathName();
    std::unique_ptr<PanelRig> rig;
    ui::LibraryPanel* overlay = nullptr;
};
} // namespace

TEST_F (LibraryBrowser, FolderListsVisibleSubFoldersThenImagesSortedWithTagsAndFavouriteMarks)
{
    writeFolder();
    // A selection and scroll position left over from another listing; entering the folder has to
    // reset both.
    overlay->browserList.setSelectedRow (3, false);
    overlay->browserList.scrollTop = 2;
    overlay->enterFolder (disks);

    // File names fill 23 columns. A tag takes the last four of them, so a tagged name gets 19.
    // Folder names are cut to 20 characters before the slash. Tags follow extension and size, not
    // content: SET.IMG and SET.ISO hold the same bytes but only the ISO shows CD, and the garbage
    // in track.hfe still shows HFE.
    const juce::StringArray expected {
        "../",
        "a very long sub-fold/",
        "Sub/",
        padded (".x.img", 23),
        padded ("A-Floppy.W30", 23),
        padded ("b-floppy.img", 23),
        padded ("big.img", 23),
        padded ("garbage.img", 23),
        padded ("huge.img", 19) + " HD",
        padded ("SET.IMG", 23),
        padded ("SET.ISO", 19) + " CD",
        accentedName.substring (0, 23),
        padded ("system.img", 23),
        padded ("track.hfe", 19) + " HFE",
    };
    EXPECT_EQ (texts(), expected);
    EXPECT_EQ (overlay->rows[0].path, tree.getFullPathName());
    EXPECT_EQ (overlay->rows[2].type, RowType::folder);
    EXPECT_EQ (overlay->rows[3].type, RowType::imageFile);
    // Of the 14 rows, the way up and the two sub-folders are not counted, which leaves 11 images.
    // The hidden folder and notes.txt are not listed, while the dot-named image is.
    EXPECT_EQ (header(), strings ({ "DISKS", "FOLDER  11 DISK IMAGES" }));
    EXPECT_EQ (overlay->browserList.selectedRow, -1);
    EXPECT_EQ (overlay->browserList.scrollTop, 0);
    EXPECT_EQ (overlay->processor.getLibraryFolder(), disks.getFullPathName());
    EXPECT_EQ (overlay->settings->getLastFolder(), disks);

    // One favourite lookup for the whole folder, and the mark counts characters, not bytes.
    const auto accented = disks.getChildFile (accentedName).getFullPathName();
    // This changes the settings behind the browser's back, so the mark appears only after the rows
    // are rebuilt.
    overlay->settings->toggleFavourite ({ accented, 0, "ACCENT" });
    overlay->rebuildBrowser();
    const auto marked = overlay->rows[(size_t) rowOf (accented)].text;
    EXPECT_EQ (marked, accentedName.substring (0, 23) + " *");
    // 23 characters of name plus the two of " *". The cut name takes 26 bytes in UTF-8, so a count
    // of bytes would give 28.
    EXPECT_EQ (marked.length(), 25);
    EXPECT_EQ (overlay->rows[4].text, padded ("A-Floppy.W30", 23));

    // Paths match ignoring case, volumes exactly.
    overlay->settings->toggleFavourite ({ floppyA.toUpperCase(), 0, "A" });
    // A plain floppy is entry 0 of its file. A favourite for volume 1 of the same path is another
    // disk, so row 5 stays unmarked.
    overlay->settings->toggleFavourite ({ floppyB, 1, "B" });
    overlay->rebuildBrowser();
    EXPECT_EQ (overlay->rows[4].text, padded ("A-Floppy.W30", 23) + " *");
    EXPECT_EQ (overlay->rows[5].text, padded ("b-floppy.img", 23));
}

TEST_F (LibraryBrowser, OpenedImageListsLooseAreasFirstThenEachNamedVolumeUnderItsHeading)
{
    writeFolder();
    const auto image = disks.getChildFile ("SET.IMG");
    overlay->enterFolder (disks);

    // Selecting the file only says what it is; activating it opens it.
    select (rowOf (image.getFullPathName()));
    EXPECT_EQ (overlay->statusMessage, "HARD DISK / ZIP: 4 AREAS. DOUBLE-CLICK OR OPEN");
    EXPECT_EQ (overlay->diskMemory, nullptr);
    overlay->browserRowActivated (rowOf (image.getFullPathName()));

    // An area's name takes 12 columns and a space before its second text, and the space stays when
    // that text is empty, as with LOOSE. The volume "EMPTY VOL" has no areas and gets no heading.
    const juce::StringArray expected {
        "../ (SET.IMG)",    "LOOSE        ", "DRUM KITS",           "KIT 1        909 kit",
        "KIT 2        808", "BASS",          "BASS 1       finger",
    };
    EXPECT_EQ (texts(), expected);
    // The index is the area's number in the image, or -1 for rows that are no area; row 1 carries
    // area 1, but row 3 carries area 0.
    const std::vector<std::pair<RowType, int>> kinds {
        { RowType::leaveImage, -1 }, { RowType::area, 1 }, { RowType::volumeHeading, -1 },
        { RowType::area, 0 },        { RowType::area, 3 }, { RowType::volumeHeading, -1 },
        { RowType::area, 2 }
    };
    for (size_t i = 0; i < kinds.size(); ++i)
    {
        EXPECT_EQ (overlay->rows[i].type, kinds[i].first) << i;
        EXPECT_EQ (overlay->rows[i].index, kinds[i].second) << i;
    }
    EXPECT_EQ (header(), strings ({ "SET.IMG", "HARD DISK / ZIP 4 AREAS" }));
    EXPECT_EQ (overlay->statusMessage, "HARD DISK / ZIP: 4 AREAS");
    EXPECT_EQ (overlay->mode, Mode::areas);
    EXPECT_EQ (overlay->settings->getLastImage(), image);

    // The favourite names area 3, which is row 4 here. Area 0 of the same file, on row 3, must
    // stay unmarked.
    overlay->settings->toggleFavourite ({ image.getFullPathName(), 3, "SET: KIT 2" });
    overlay->rebuildBrowser();
    // Area rows are padded to 23 columns only when a mark follows, unlike file rows, which are
    // padded either way.
    EXPECT_EQ (overlay->rows[4].text, padded ("KIT 2        808", 23) + " *");
    EXPECT_EQ (overlay->rows[3].text, "KIT 1        909 kit");

    select (4);
    EXPECT_EQ (overlay->diskName, "KIT 2");
    EXPECT_EQ (overlay->currentDisk.label, "SET: KIT 2");
    EXPECT_EQ (overlay->currentDisk.volume, 3);
    // What is remembered is the row, 4, and not the area number, 3.
    EXPECT_EQ (overlay->settings->getPosition (image.getFullPathName()), 4);

    // The file gets the row once the steps pause, not at every step.
    EXPECT_EQ (orvane::AppSettings().getPosition (image.getFullPathName()), -1);
    // Calling the timer callback by hand stands in for the pause, so the test needs no waiting.
    // The fresh AppSettings object before and after reads the file itself, and -1 means that no
    // position is stored.
    for (int tick = 0; tick < ui::LibraryPanel::positionSaveDelayTicks; ++tick)
        overlay->timerCallback();
    EXPECT_EQ (orvane::AppSettings().getPosition (image.getFullPathName()), 4);
}

TEST_F (LibraryBrowser, RootFolderLeadsToTheDriveListWhichHasNoWayUp)
{
    overlay->enterFolder (disks);
    overlay->enterFolder (juce::File ("/"));
    ASSERT_FALSE (overlay->rows.empty());
    EXPECT_EQ (overlay->rows[0].text, "../ (ALL DRIVES)");
    // An empty path stands for the drive list, both in this row and in currentFolder.
    EXPECT_EQ (overlay->rows[0].path, "");
    EXPECT_EQ (header()[0], "/");

    overlay->browserRowActivated (0);
    EXPECT_EQ (overlay->currentFolder, "");
    EXPECT_EQ (texts(), strings ({ "/" }));
    EXPECT_EQ (overlay->rows[0].type, RowType::folder);
    EXPECT_EQ (header(), strings ({ "DRIVES", "1 DRIVE" }));
    EXPECT_EQ (overlay->settings->getLastFolder().getFullPathName(), "/"); // the drive list is never stored

    // From the drive list there is nothing above, so going up must leave the list as it is instead
    // of failing or emptying it.
    overlay->goUp();
    EXPECT_EQ (overlay->currentFolder, "");
    EXPECT_EQ (texts(), strings ({ "/" }));

    overlay->browserRowActivated (0);
    EXPECT_EQ (overlay->currentFolder, "/");
    overlay->goUp();
    EXPECT_EQ (overlay->currentFolder, "");
}

TEST_F (LibraryBrowser, HomeEntersTheDocumentsFolderElseTheDriveList)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const bool existed = documents.isDirectory();
    // With the folder gone, goHome has to take its fallback, the drive list; creating it again
    // then tests the normal way.
    documents.deleteRecursively();
    overlay->enterFolder (disks);
    overlay->goHome();
    EXPECT_EQ (overlay->currentFolder, "");

    ASSERT_TRUE (documents.createDirectory());
    overlay->goHome();
    EXPECT_EQ (overlay->currentFolder, documents.getFullPathName());
    if (! existed)
        documents.deleteRecursively();
}

TEST_F (LibraryBrowser, FavouritesAndRecentListSavedDisksOrAMessage)
{
    const struct
    {
        Mode mode;
        juce::String message, title;
    } lists[] = { { Mode::favourites, "NO FAVOURITES YET: FAV +/-", "FAVOURITES" },
                  { Mode::recent, "NOTHING LOADED YET", "RECENT DISKS" } };

    overlay->enterFolder (disks);
    // With nothing saved, a list still has its back row and a message row, and the message is not
    // counted as a disk. The second toggle returns to the folder, so each list is opened from the
    // same state.
    for (const auto& list : lists)
    {
        overlay->toggleListMode (list.mode);
        EXPECT_EQ (texts(), strings ({ "../ (BACK)", list.message }));
        EXPECT_EQ (overlay->rows[1].type, RowType::message);
        EXPECT_EQ (header(), strings ({ list.title, "0 DISKS" }));
        overlay->toggleListMode (list.mode);
    }

    // The files are never written: rows of saved disks are built from the stored entries alone,
    // and a missing file matters only when the disk is opened.
    const orvane::LibraryEntry saved[] = { { "/disks/a.img", 0, "  A   DISK  " },
                                           { "/disks/set.iso", 7, "SET: A VERY LONG AREA NAME OF MANY WORDS" } };
    for (const auto& entry : saved)
    {
        overlay->settings->toggleFavourite (entry);
        overlay->settings->addRecent (entry);
    }

    for (const auto& list : lists)
    {
        overlay->toggleListMode (list.mode);
        // Favourites keep the order in which they were added, and recent disks come newest first.
        // Labels lose surplus spaces and are cut to 23 characters for display.
        const auto ordered = list.mode == Mode::favourites ? strings ({ "A DISK", "SET: A VERY LONG AREA N" })
                                                           : strings ({ "SET: A VERY LONG AREA N", "A DISK" });
        EXPECT_EQ (texts(), strings ({ "../ (BACK)", ordered[0], ordered[1] }));
        // The second entry stands on row 2 among the favourites and on row 1 among the recent
        // disks, since row 0 leads back.
        const auto& set = overlay->rows[list.mode == Mode::favourites ? 2 : 1];
        EXPECT_EQ (set.type, RowType::savedDisk);
        EXPECT_EQ (set.path, "/disks/set.iso");
        EXPECT_EQ (set.index, 7);
        // The row keeps the full, uncut label beside its shortened text.
        EXPECT_EQ (set.name, saved[1].label);
        EXPECT_EQ (header(), strings ({ list.title, "2 DISKS" }));
        overlay->toggleListMode (list.mode);
    }
}

TEST_F (LibraryBrowser, ModeTransitions)
{
    writeFolder();
    const auto image = disks.getChildFile ("SET.IMG");
    const auto sub = disks.getChildFile ("Sub");
    auto* o = overlay;
    // Each case gives a starting state, an action and the expected result. The favourites, recent
    // and search modes lie over the folder or image and leave the image open, so leaving them
    // returns to its areas; going up from the areas, or entering a folder, closes it.
    const struct
    {
        const char* name;
        bool withImage;
        std::function<void()> act;
        Mode mode;
        bool imageOpen;
        juce::File folder;
    } cases[] = {
        { "FAVS", false, [o] { o->toggleListMode (Mode::favourites); }, Mode::favourites, false, disks },
        { "FAVS twice", false,
          [o]
          {
              o->toggleListMode (Mode::favourites);
              o->toggleListMode (Mode::favourites);
          },
          Mode::folder, false, disks },
        { "FAVS twice in an image", true,
          [o]
          {
              o->toggleListMode (Mode::favourites);
              o->toggleListMode (Mode::favourites);
          },
          Mode::areas, true, disks },
        { "FAVS then RECENT", true,
          [o]
          {
              o->toggleListMode (Mode::favourites);
              // Choosing the other list switches directly to it; only the key of the list already
              // shown leads back.
              o->toggleListMode (Mode::recent);
          },
          Mode::recent, true, disks },
        { "RECENT then UP", true,
          [o]
          {
              o->toggleListMode (Mode::recent);
              o->goUp();
          },
          Mode::areas, true, disks },
        { "RECENT then back row", false,
          [o]
          {
              o->toggleListMode (Mode::recent);
              o->browserRowActivated (0);
          },
          Mode::folder, false, disks },
        { "FAVS then back row in an image", true,
          [o]
          {
              o->toggleListMode (Mode::favourites);
              o->browserRowActivated (0);
          },
          Mode::areas, true, disks },
        { "search then UP", true,
          [o]
          {
              // Sets the mode by hand, because only the way out of a search matters here and no
              // index is needed.
              o->mode = Mode::search;
              o->goUp();
          },
          Mode::areas, true, disks },
        { "UP in an image", true, [o] { o->goUp(); }, Mode::folder, false, disks },
        { "leave-image row", true, [o] { o->browserRowActivated (0); }, Mode::folder, false, disks },
        { "entering a folder closes the image", true, [o, sub] { o->enterFolder (sub); }, Mode::folder, false, sub },
        { "back row of a folder", false,
          [o, sub]
          {
              o->enterFolder (sub);
              o->browserRowActivated (0);
          },
          Mode::folder, false, disks },
        { "UP in a folder", false,
          [o, sub]
          {
              o->enterFolder (sub);
              o->goUp();
          },
          Mode::folder, false, disks },
    };

    for (const auto& c : cases)
    {
        // Also undoes the case before: entering a folder closes an image left open and leaves list
        // mode.
        overlay->enterFolder (disks);
        if (c.withImage)
            overlay->openImage (image);

        c.act();

        EXPECT_EQ (overlay->mode, c.mode) << c.name;
        EXPECT_EQ (overlay->openedImage.has_value(), c.imageOpen) << c.name;
        EXPECT_EQ (overlay->currentFolder, c.folder.getFullPathName()) << c.name;
        // The stored last image follows the open one and is cleared when it closes, so a library
        // shown later does not reopen an image the user has left.
        EXPECT_EQ (overlay->settings->getLastImage(), c.imageOpen ? image : juce::File()) << c.name;
        EXPECT_EQ (overlay->browserList.selectedRow, -1) << c.name;
    }
}

TEST_F (LibraryBrowser, ReopeningAnImageRestoresItsLastAreaRowOnlyInsideTheRows)
{
    const auto cd = write ("DISKS/BIG.ISO", cdOfAreas (300));
    overlay->enterFolder (disks);
    overlay->openImage (cd);
    ASSERT_EQ (overlay->rows.size(), 331u); // the leave row, 30 headings, 300 areas
    EXPECT_EQ (overlay->statusMessage, "CD-ROM (ISO): 300 AREAS");

    const auto r = areaRow (250);
    // Area 250 has the leave row, 26 headings and 250 areas before it, which makes it row 277, far
    // below the first screen.
    ASSERT_GT (r, 200);
    select (r);
    overlay->goUp();
    EXPECT_FALSE (overlay->openedImage.has_value());

    overlay->openImage (cd);
    EXPECT_EQ (overlay->browserList.selectedRow, r);
    EXPECT_GT (overlay->browserList.scrollTop, 0);
    EXPECT_LE (overlay->browserList.scrollTop, r);
    // The restored row must lie within the 15 rows from scrollTop on, so for row 277 scrollTop has
    // to be between 263 and 277.
    EXPECT_GT (overlay->browserList.scrollTop + 15, r);
    ASSERT_NE (overlay->diskMemory, nullptr);
    EXPECT_EQ (overlay->diskName, "A250");
    EXPECT_EQ (overlay->currentDisk.volume, 250);

    // Row 0 leaves the image and is not worth restoring. The rows run from 0 to 330, so 331 is the
    // first number past the end and 400 lies well beyond it.
    for (const int stored : { 0, 331, 400 })
    {
        overlay->settings->setPosition (cd.getFullPathName(), stored);
        overlay->goUp();
        overlay->openImage (cd);
        EXPECT_EQ (overlay->browserList.selectedRow, -1) << stored;
        EXPECT_EQ (overlay->browserList.scrollTop, 0) << stored;
    }
}

TEST_F (LibraryBrowser, ShowingEntersTheLastFolderAndReopensTheLastImageOnlyFromIt)
{
    writeFolder();
    write ("OTHER/SET.IMG", volumeImage());
    const auto image = disks.getChildFile ("SET.IMG");
    auto& settings = *overlay->settings;

    // The last image of the last folder reopens on its stored row, shown in the DISK pane.
    settings.setLastFolder (disks.getFullPathName());
    settings.setLastImage (image.getFullPathName());
    settings.setPosition (image.getFullPathName(), 4);
    overlay->showLibrary();
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->currentFolder, disks.getFullPathName());
    ASSERT_TRUE (overlay->openedImage.has_value());
    EXPECT_EQ (overlay->openedImage->path, image.getFullPathName());
    EXPECT_EQ (overlay->browserList.selectedRow, 4);
    EXPECT_EQ (overlay->diskName, "KIT 2");
    EXPECT_TRUE (overlay->processor.isAuditioning()) << "the lit AUDITION LED plays the reopened disk";
    EXPECT_EQ (settings.getLastImage(), image);

    // Shown again from the drive list: the last folder again; the image was closed by leaving.
    overlay->closeLibrary();
    // Entering the drive list closes the image and clears it from the settings, but is not itself
    // stored as the last folder.
    overlay->enterFolder ({});
    overlay->showLibrary();
    EXPECT_EQ (overlay->currentFolder, disks.getFullPathName());
    EXPECT_FALSE (overlay->openedImage.has_value());

    // An image of another folder stays closed.
    settings.setLastImage (tree.getChildFile ("OTHER/SET.IMG").getFullPathName());
    overlay->enterFolder ({});
    overlay->showLibrary();
    EXPECT_EQ (overlay->currentFolder, disks.getFullPathName());
    EXPECT_FALSE (overlay->openedImage.has_value());

    // A last folder that is gone falls back to the processor's default.
    settings.setLastFolder (tree.getChildFile ("GONE").getFullPathName());
    overlay->enterFolder ({});
    overlay->showLibrary();
    EXPECT_EQ (overlay->currentFolder, overlay->processor.getDefaultBrowseFolder().getFullPathName());

    // Drops: a folder is entered, a volume image opens on its areas.
    overlay->filesDropped ({ tree.getChildFile ("OTHER").getFullPathName() }, 0, 0);
    EXPECT_EQ (overlay->currentFolder, tree.getChildFile ("OTHER").getFullPathName());
    // The dropped image lies in another folder than the one shown, so the browser moves to its
    // parent folder first. The 7 rows are the leave row, two headings and four areas.
    overlay->filesDropped ({ image.getFullPathName() }, 0, 0);
    EXPECT_EQ (overlay->currentFolder, disks.getFullPathName());
    EXPECT_EQ (overlay->mode, Mode::areas);
    EXPECT_EQ (overlay->rows.size(), 7u);
}

TEST_F (LibraryBrowser, OpenEntryReportsUnusablePathsAndClampsTheVolume)
{
    writeFolder();
    const auto image = disks.getChildFile ("SET.IMG").getFullPathName();
    overlay->enterFolder (disks);
    // Volume 99 is past the four areas and is clamped to the last, area 3. The label is made anew
    // from the file and the area found, so the given "SET" becomes "SET: KIT 2".
    ASSERT_TRUE (overlay->openEntry ({ image, 99, "SET" }));
    EXPECT_EQ (overlay->diskName, "KIT 2");
    EXPECT_EQ (overlay->currentDisk.volume, 3);
    EXPECT_EQ (overlay->currentDisk.label, "SET: KIT 2");
    // A patch row other than the first serves as a marker: if a failed open reloaded or cleared
    // the pane, the selection would not stay at 5.
    overlay->diskList.setSelectedRow (5, false);

    // Stored paths come from a file anyone may edit: none of these is opened or resolved.
    const struct
    {
        juce::String path, status;
    } unusable[] = {
        { "", "FILE NOT FOUND: " },
        { "DISKS/a-floppy.w30", "FILE NOT FOUND: A-FLOPPY.W30" },
        { disks.getFullPathName(), "FILE NOT FOUND: DISKS" },
        { disks.getChildFile ("gone.img").getFullPathName(), "FILE NOT FOUND: GONE.IMG" },
        { disks.getChildFile ("garbage.img").getFullPathName(), "UNRECOGNISED IMAGE (100 BYTES)" },
    };
    for (const auto& c : unusable)
    {
        EXPECT_FALSE (overlay->openEntry ({ c.path, 0, "X" })) << c.path;
        EXPECT_EQ (overlay->statusMessage, c.status) << c.path;
        EXPECT_NE (overlay->diskMemory, nullptr) << c.path;
        EXPECT_EQ (overlay->diskName, "KIT 2") << c.path;
        EXPECT_EQ (overlay->diskList.selectedRow, 5) << c.path;
    }

    // A disk that does not decode clears the pane but keeps what it came from.
    EXPECT_FALSE (overlay->openEntry ({ disks.getChildFile ("system.img").getFullPathName(), 0, "SYS" }));
    EXPECT_EQ (overlay->diskMemory, nullptr);
    EXPECT_TRUE (overlay->diskBytes.empty());
    EXPECT_TRUE (overlay->statusMessage.isNotEmpty());
    // Checks only that the message is in capitals like the others; its wording is left open.
    EXPECT_EQ (overlay->statusMessage, overlay->statusMessage.toUpperCase());
    EXPECT_EQ (overlay->diskName, "KIT 2");
    EXPECT_EQ (overlay->diskImagePath, image);
    EXPECT_EQ (overlay->currentDisk.volume, 3);
    // With no decoded disk there is nothing to load or play, so both keys go dark and the hint
    // asks for a selection.
    EXPECT_FALSE (overlay->loadSetKey.isEnabled());
    EXPECT_FALSE (overlay->auditionKey.isEnabled());
    EXPECT_EQ (overlay->getHint(), "SELECT A DISK, OR DOUBLE-CLICK A FOLDER OR CD/HD IMAGE");
}

TEST_F (LibraryBrowser, AFailedSelectionKeepsTheShownDiskAndAHitSlotNeedsItsOwnDisk)
{
    writeFolder();
    overlay->enterFolder (disks);
    select (rowOf (floppyA));
    ASSERT_EQ (overlay->diskName, "A-Floppy.W30");
    // Patch row 3 marks the pane, so the checks below can tell an untouched pane from one that was
    // filled again.
    overlay->diskList.setSelectedRow (3, false);

    select (rowOf (disks.getChildFile ("garbage.img").getFullPathName()));
    EXPECT_EQ (overlay->statusMessage, "UNRECOGNISED IMAGE (100 BYTES)");
    EXPECT_EQ (overlay->diskName, "A-Floppy.W30");
    EXPECT_EQ (overlay->diskList.selectedRow, 3);

    // A favourite whose file was deleted.
    const auto gone = write ("DISKS/gone.img", floppy ("GONE"));
    overlay->settings->toggleFavourite ({ gone.getFullPathName(), 0, "gone.img" });
    gone.deleteFile();
    overlay->toggleListMode (Mode::favourites);
    // Row 0 is the way back, so row 1 is the only favourite.
    select (1);
    EXPECT_EQ (overlay->statusMessage, "FILE NOT FOUND: GONE.IMG");
    EXPECT_EQ (overlay->diskName, "A-Floppy.W30");
    EXPECT_EQ (overlay->diskList.selectedRow, 3);

    // Search hits: a patch hit on a gone file leaves the slot; one on its own disk takes it.
    auto hit = row (RowType::searchHit, gone.getFullPathName(), 0);
    hit.kind = orvane::DiskIndex::HitKind::patch;
    hit.slot = 7;
    // The rows are set by hand, as a search would list them, which allows a hit with any path and
    // slot without building an index.
    overlay->rows = { row (RowType::back, disks.getFullPathName(), -1), hit };
    select (1);
    EXPECT_EQ (overlay->diskList.selectedRow, 3);

    // The same hit now names a file that opens. Its disk is shown first and then its slot, 7, is
    // selected in it.
    overlay->rows[1].path = floppyB;
    select (1);
    EXPECT_EQ (overlay->diskName, "b-floppy.img");
    EXPECT_EQ (overlay->diskList.selectedRow, 7);

    // Slots run from 0 to 15, so 16 falls back to the first patch instead of selecting a row that
    // does not exist.
    overlay->rows[1].slot = 16; // past the 16 patches
    select (1);
    EXPECT_EQ (overlay->diskList.selectedRow, 0);
}

TEST_F (LibraryBrowser, ActivatingARowNotShownRunsItsSelectStepFirst)
{
    writeFolder();
    overlay->enterFolder (disks);
    select (rowOf (floppyA));

    // Selected without its select step, as FAV +/- reselects.
    overlay->browserList.setSelectedRow (rowOf (floppyB), false);
    overlay->browserRowActivated (rowOf (floppyB));
    EXPECT_EQ (overlay->diskName, "b-floppy.img");
    EXPECT_EQ (overlay->currentDisk.path, floppyB);

    // The select step fails here, so activation must stop there and keep floppy B.
    overlay->browserRowActivated (rowOf (disks.getChildFile ("garbage.img").getFullPathName()));
    EXPECT_EQ (overlay->statusMessage, "UNRECOGNISED IMAGE (100 BYTES)");
    EXPECT_EQ (overlay->diskName, "b-floppy.img");
}

TEST_F (LibraryBrowser, FavouriteKeyOverAnUnwritableSettingsFolderKeepsTheFavouriteAndSaysSo)
{
    writeFolder();
    overlay->enterFolder (disks);
    // The small file system is mounted over the settings folder only, so the disk images stay
    // readable. A read-only mount refuses writes even to root, which permission bits would not. As
    // a local object it is gone before TearDown deletes the folder.
    const orvane::test::SmallTmpfs settingsDisk (settingsFolder, 64);
    if (! settingsDisk.mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    ASSERT_TRUE (settingsDisk.makeReadOnly());

    overlay->browserList.setSelectedRow (rowOf (floppyB), false);
    overlay->toggleFavourite();
    // Status line and hint share the work: the status reports the change, which holds in memory,
    // and the hint reports that it could not be saved.
    EXPECT_EQ (overlay->statusMessage, "ADDED TO FAVOURITES: B-FLOPPY.IMG");
    EXPECT_TRUE (overlay->favouriteKey.getToggleState());
    EXPECT_TRUE (overlay->rows[(size_t) rowOf (floppyB)].text.endsWith (" *"));
    EXPECT_EQ (overlay->getHint(), "SETTINGS NOT SAVED: FOLDER READ-ONLY OR DISK FULL");

    overlay->toggleFavourite();
    EXPECT_EQ (overlay->statusMessage, "REMOVED FROM FAVOURITES: B-FLOPPY.IMG");
    EXPECT_FALSE (overlay->favouriteKey.getToggleState());
}

TEST_F (LibraryBrowser, FavouriteKeyOnFullSettingsAddsNothingAndSaysSo)
{
    writeFolder();
    overlay->enterFolder (disks);
    // Written while the panel is already running, so the key has to go by what is in the file now
    // and not by what was read at the start.
    ASSERT_TRUE (
        settingsFolder.getChildFile ("OrvanePlayer.settings").replaceWithText (orvane::test::nearlyFullSettings (20)));

    overlay->browserList.setSelectedRow (rowOf (floppyB), false);
    overlay->toggleFavourite();
    EXPECT_EQ (overlay->statusMessage, "SETTINGS FULL: NOT ADDED TO FAVOURITES");
    EXPECT_EQ (overlay->getHint(), "SETTINGS FULL: REMOVE SOME FAVOURITES");
    // Nothing was added, so neither the key's light nor the row's mark may claim otherwise.
    EXPECT_FALSE (overlay->favouriteKey.getToggleState());
    EXPECT_FALSE (overlay->rows[(size_t) rowOf (floppyB)].text.endsWith (" *"));
}

TEST_F (LibraryBrowser, AnUnreadableSettingsFileIsSetAsideAndTheStatusLineSaysWhereOnce)
{
    writeFolder();
    // SetUp deleted the folder, so it has to exist before a file can be put into it.
    ASSERT_TRUE (settingsFolder.createDirectory());
    ASSERT_TRUE (settingsFolder.getChildFile ("OrvanePlayer.settings").replaceWithText ("<damaged"));

    overlay->showLibrary(); // stores the folder it enters
    EXPECT_EQ (overlay->statusMessage, "SETTINGS UNREADABLE: MOVED TO ORVANEPLAYER.SETTINGS.UNREADABLE-1");
    // The damaged text survives unchanged under the new name, so nothing the user might still
    // recover is lost.
    EXPECT_EQ (settingsFolder.getChildFile ("OrvanePlayer.settings.unreadable-1").loadFileAsString(), "<damaged");

    overlay->enterFolder (disks);
    overlay->browserList.setSelectedRow (rowOf (floppyB), false);
    // The settings work again after the damaged file was moved, and the ordinary message shows
    // that the notice is not repeated.
    overlay->toggleFavourite();
    EXPECT_EQ (overlay->statusMessage, "ADDED TO FAVOURITES: B-FLOPPY.IMG");
}

TEST_F (LibraryBrowser, FavouriteKeyAddsAtTheEndRemovesAndKeepsTheSelectionInsideTheRows)
{
    writeFolder();
    const auto floppyX = disks.getChildFile (".x.img").getFullPathName();
    overlay->enterFolder (disks);

    // Nothing is selected after entering a folder, so the key can only ask for a selection.
    overlay->toggleFavourite();
    EXPECT_EQ (overlay->statusMessage, "SELECT A DISK OR AREA FIRST");

    // Asks the settings again at each call, so every check sees the current list in its stored
    // order.
    const auto favouritePaths = [this]
    {
        juce::StringArray paths;
        for (const auto& e : overlay->settings->getFavourites())
            paths.add (e.path);
        return paths;
    };

    // Added as B, A, X, which is not the order of the rows, so the check after the loop tells the
    // order of adding from a sorted one. Each toggle rebuilds the rows and must keep the row
    // selected.
    for (const auto& path : { floppyB, floppyA, floppyX })
    {
        overlay->browserList.setSelectedRow (rowOf (path), false);
        overlay->toggleFavourite();
        EXPECT_EQ (overlay->statusMessage,
                   "ADDED TO FAVOURITES: " + path.fromLastOccurrenceOf ("/", false, false).toUpperCase());
        EXPECT_EQ (overlay->browserList.selectedRow, rowOf (path));
        EXPECT_TRUE (overlay->rows[(size_t) rowOf (path)].text.endsWith (" *"));
        EXPECT_TRUE (overlay->favouriteKey.getToggleState());
    }
    EXPECT_EQ (favouritePaths(), strings ({ floppyB, floppyA, floppyX }));

    overlay->browserList.setSelectedRow (rowOf (floppyA), false);
    overlay->toggleFavourite();
    EXPECT_EQ (overlay->statusMessage, "REMOVED FROM FAVOURITES: A-FLOPPY.W30");
    EXPECT_EQ (favouritePaths(), strings ({ floppyB, floppyX }));
    EXPECT_FALSE (overlay->favouriteKey.getToggleState());

    // In FAVS mode the removed last row takes the selection to the new last row.
    overlay->toggleListMode (Mode::favourites);
    // Row 0 leads back, row 1 is floppy B and row 2 is .x.img. Once row 2 is removed, two rows
    // remain and the selection moves to row 1.
    overlay->browserList.setSelectedRow (2, false);
    overlay->toggleFavourite();
    EXPECT_EQ (overlay->statusMessage, "REMOVED FROM FAVOURITES: .X.IMG");
    EXPECT_EQ (overlay->rows.size(), 2u);
    EXPECT_EQ (overlay->browserList.selectedRow, 1);

    // A path the list cannot carry is refused, not reported as removed.
    overlay->rows.push_back (row (RowType::imageFile, disks.getFullPathName() + "/tab\there.img", -1));
    overlay->browserList.setSelectedRow (2, false);
    overlay->toggleFavourite();
    EXPECT_EQ (overlay->statusMessage, "CAN'T KEEP THIS DISK: TAB OR LINE BREAK IN ITS PATH");
    EXPECT_EQ (favouritePaths(), strings ({ floppyB }));
}

// A floppy copied from an old system may have a Latin-1 name: the browser lists it with U+FFFD
// for the byte that is not UTF-8, and it opens and loads.
TEST_F (LibraryBrowser, AnImageWhoseNameIsNotUtf8IsListedAndLoads)
{
    // The byte E9 is "é" in Latin-1 but no valid UTF-8 before a dot, so the name is written as raw
    // bytes and not through a juce::String.
    writeNamed ("caf\xE9.img", floppy ("LATIN"));
    const auto shown = juce::String::fromUTF8 ("caf\xEF\xBF\xBD.img");
    overlay->enterFolder (tree);
    const auto row = texts().indexOf (padded (shown, 23));
    // Prints the whole listing on failure, because the way the name was decoded is the first thing
    // to look at.
    ASSERT_GE (row, 0) << texts().joinIntoString ("|");

    select (row);
    ASSERT_NE (overlay->diskMemory, nullptr) << overlay->statusMessage;
    EXPECT_EQ (overlay->diskName, shown);

    overlay->browserRowActivated (row);
    // Selecting only shows the disk in the panel; activating the row loads it into the processor,
    // which also puts it on the recent list.
    EXPECT_EQ (rig->h.processor.getMemoryName(), shown);
    EXPECT_EQ (rig->h.processor.getMemory()->patches[0].name, "LATIN");

    // Kept in the settings file, the recent disk still opens in the next session.
    rig.reset();
    rig = std::make_unique<PanelRig>();
    overlay = &rig->panel.library;
    overlay->recentKey.onClick();
    ASSERT_EQ (texts(), strings ({ "../ (BACK)", shown }));
    // Empties the pane so that the check below proves that this selection opened the disk from its
    // stored path.
    overlay->diskMemory.reset();
    select (1);
    EXPECT_NE (overlay->diskMemory, nullptr) << overlay->statusMessage;
}
