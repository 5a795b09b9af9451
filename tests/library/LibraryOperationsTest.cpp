/*
 * Runs the library panel's load, new, delete and memo operations and checks what reaches the
 * processor, the status line and the recent list. The panel tests install a small built memory
 * named OLD; those that load then show a disk image through the browser, pick rows and start the
 * operation by key, method or mouse. The edit functions are also run on a bare image, with no
 * panel. Indices in the code count from 0 while messages count from 1, so patch index 2 reads as
 * P03.
 */
#include "library/LibraryPanel.h"

#include "support/LcdTextReader.h"
#include "support/LibraryDisks.h"
#include "support/MemoryImageBuilder.h"
#include "support/MouseEvents.h"
#include "ui/PanelRig.h"

#include <gtest/gtest.h>

using orvane::test::MemoryImageBuilder;
using orvane::test::PanelRig;

namespace
{
/** A disk to load from: P03 plays tones 1 and 2 (T02 six blocks long), part 1 listens
    on channel 4 to P03, and a memo of its own. */
std::vector<uint8_t> sourceDisk()
{
    MemoryImageBuilder b;
    b.memo ("SOURCE DISK");
    b.tone (0).blocks (0, 0, 2).sine (64.0);
    // Six blocks from block 2 on; at 12288 to a block the end point is 6 * 12288 - 1 = 73727, the
    // last one inside them. The bank B test relies on this length, because six blocks don't fit
    // into four free ones.
    b.tone (1).name ("STRINGS").blocks (0, 2, 6).points (0, 6 * 12288 - 1, 0).sine (64.0);
    b.tone (2).blocks (0, 8, 1);
    b.patch (0).name ("PIANO").mapA (0);
    b.patch (2).name ("PAD").mapA (1).mapB (2);
    b.part (0, 3, 2, 100);
    return b.build();
}

/** The memory the edits work on: P02 used, tones 1 to `tones` present in bank A, and a
    fourteen-block tone 1 in bank B when bankBFull (four blocks of bank B stay free). */
std::vector<uint8_t> editedMemory (int tones = 2, bool bankBFull = false)
{
    MemoryImageBuilder b;
    b.memo ("MY MEMO");
    // The tones share block 0 of bank A, so even 31 of them use up tone slots without filling the
    // bank. That lets a load fail for want of tones alone.
    for (int t = 0; t < tones; ++t)
        b.tone (t).blocks (0, 0, 1).sine (32.0);
    // Has to follow the loop, which has already put tone 0 in bank A: this call gives it blocks 0
    // to 13 of bank B instead.
    if (bankBFull)
        b.tone (0).blocks (1, 0, 14);
    b.patch (1).name ("BASS").mapA (0);
    b.part (0, 9, 1, 64);
    return b.build();
}

/** The overlay of a panel with a disk in its DISK pane as the browser leaves it. */
struct OperationsRig
{
    OperationsRig() { library.setVisible (true); }

    /** Shows a floppy image of that name through the browser; returns its path. */
    juce::String showDisk (const std::vector<uint8_t>& bytes, const juce::String& name)
    {
        const auto path = disks.write (name, bytes).getFullPathName();
        disks.show (library, name);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value
        // and can't be used in a function that returns a path.
        EXPECT_EQ (library.diskImagePath, path);
        return path;
    }

    void select (int diskRow, int memoryRow)
    {
        library.diskList.setSelectedRow (diskRow, true);
        library.memoryList.setSelectedRow (memoryRow, true);
    }

    juce::String status()
    {
        // The text is read back from the LCD's canvas, so a paint has to come first; without it
        // the row could still show an earlier message.
        PanelRig::rendersAfterPaint (library.statusLcd);
        return LcdTextReader (library.statusLcd.getCanvas()).readRow (2, 2);
    }

    juce::String memoryHeader()
    {
        PanelRig::rendersAfterPaint (library.memoryList);
        return LcdTextReader (library.memoryList.getCanvas()).readRow (1, 1);
    }

    juce::Array<orvane::LibraryEntry> recent() const { return library.settings->getRecent(); }

    bool recentStartsWith (const juce::String& path) const
    {
        const auto list = recent();
        // On an empty array getFirst() gives a default entry, whose path would match an empty
        // argument; the isEmpty() test rules that out.
        return ! list.isEmpty() && list.getFirst().path == path;
    }

    // Declaration order matters. The two references below bind to objects inside rig, so rig must
    // be built before them, and disks, built first, is destroyed last and outlives the panel that
    // reads its files.
    orvane::test::LibraryDisks disks;
    PanelRig rig;
    OrvanePlayerProcessor& processor = rig.h.processor;
    ui::LibraryPanel& library = rig.panel.library;
};
} // namespace

TEST (LibraryOperations, LoadSetOfAnUnmodifiedMemoryLoadsAtOnce)
{
    OperationsRig r;
    r.rig.install (editedMemory(), "OLD");
    const auto path = r.showDisk (sourceDisk(), "Strings.img");

    r.library.loadSetKey.onClick();

    // The status line shows the file name in capitals, while the processor keeps "Strings.img" as
    // written on disk.
    EXPECT_EQ (r.status(), "LOAD SET STRINGS.IMG: COMPLETE");
    EXPECT_EQ (r.processor.getMemoryName(), "Strings.img");
    EXPECT_EQ (r.processor.getMemoryPath(), path);
    EXPECT_EQ (r.processor.getPart (0).channel.load(), 3) << "parts from the disk's Part Set";
    EXPECT_EQ (r.processor.getPart (0).patch.load(), 2);
    EXPECT_FALSE (r.processor.isModified());
    EXPECT_TRUE (r.recentStartsWith (path));
}

TEST (LibraryOperations, LoadSetOfADiskTheProcessorRefusesSaysSoAndAddsNothingToRecent)
{
    OperationsRig r;
    r.rig.install (editedMemory(), "OLD");
    r.showDisk (sourceDisk(), "System.img");
    MemoryImageBuilder noSamples; // what a system disk gives: nothing to play
    // The browser has shown a good disk under this name; swapping the bytes afterwards makes the
    // processor turn them down at load time. The name in the message still comes from the disk
    // shown.
    r.library.diskBytes = noSamples.build();
    const auto recentBefore = r.recent();

    r.library.loadDisk (false);

    const juce::String refused ("LOAD SET SYSTEM.IMG: NO SAMPLE DATA FOUND ON THIS DISK. IT MAY BE A SYSTEM (OS) "
                                "DISK OR AN UNSUPPORTED FORMAT.");
    EXPECT_EQ (r.library.statusMessage, refused);
    // The LCD row holds the first 72 characters, so the full text is checked on statusMessage
    // above and the shown part here.
    EXPECT_EQ (r.status(), refused.substring (0, 72));
    EXPECT_EQ (r.processor.getMemoryName(), "OLD");
    EXPECT_EQ (r.processor.getPart (0).channel.load(), 9);
    // Entries compare by path and volume, so this holds the list's order and content fixed but
    // wouldn't notice a changed label.
    EXPECT_EQ (r.recent(), recentBefore);
}

TEST (LibraryOperations, LoadBlockKeepsPartSetAndMemoAndTakesTheDiskName)
{
    OperationsRig r;
    r.rig.install (editedMemory(), "OLD");
    const auto path = r.showDisk (sourceDisk(), "drums.img");

    r.library.loadBlockKey.onClick();

    EXPECT_EQ (r.status(), "LOAD BLOCK DRUMS.IMG: COMPLETE");
    ASSERT_NE (r.processor.getMemory(), nullptr);
    EXPECT_EQ (r.processor.getMemoryName(), "drums.img");
    EXPECT_FALSE (r.processor.isModified());
    EXPECT_EQ (r.processor.getMemory()->patches[2].name, "PAD") << "the disk's sound data";
    // The disk's part 1 has channel index 3 and the memory's has 9, so a Part Set taken from the
    // disk would show up here.
    EXPECT_EQ (r.processor.getMemory()->partSet[0].channel, 9) << "the memory's own Part Set";
    EXPECT_EQ (orvane::memory::getMemo (r.processor.getMemory()->image), "MY MEMO");
    EXPECT_TRUE (r.recentStartsWith (path));
}

TEST (LibraryOperations, LoadPatchMovesOnToTheNextUnusedPatch)
{
    OperationsRig r;
    r.rig.install (editedMemory(), "OLD");
    const auto path = r.showDisk (sourceDisk(), "Pads.img");
    // Disk row 2 is P03, which plays two tones; memory row 0 is the unused P01. The two tones
    // already in the memory leave room for both.
    r.select (2, 0);

    r.library.loadPatchKey.onClick();

    EXPECT_EQ (r.status(), "LOAD P03 > P01: COMPLETE");
    EXPECT_EQ (r.processor.getMemory()->patches[0].name, "PAD");
    // The selection steps from row 0 past row 1, where BASS sits, to row 2, so a second load
    // wouldn't overwrite a patch in use.
    EXPECT_EQ (r.library.memoryList.selectedRow, 2) << "P02 is used";
    EXPECT_TRUE (r.processor.isModified());
    EXPECT_TRUE (r.recentStartsWith (path));
}

TEST (LibraryOperations, LoadPatchThatFailsKeepsTheSelectionAndRecentButMarksTheMemory)
{
    OperationsRig r;
    // With 31 tones present there is no room for the two that P03 brings along, so the load fails
    // before the patch can go in.
    r.rig.install (editedMemory (31), "OLD");
    r.showDisk (sourceDisk(), "Full.img");
    r.select (2, 0);
    const auto recentBefore = r.recent();
    ASSERT_EQ (r.memoryHeader(), "MEMORY OLD");

    r.library.loadPatch();

    EXPECT_EQ (r.status(), "LOAD P03 > P01: CAN'T EXECUTE: NEED 2 FREE TONES");
    EXPECT_EQ (r.library.memoryList.selectedRow, 0);
    EXPECT_EQ (r.recent(), recentBefore);
    // The star in place of the space marks a modified memory. It appears although the load failed,
    // unlike the selection and the recent list, which stay put.
    EXPECT_EQ (r.memoryHeader(), "MEMORY*OLD");
}

TEST (LibraryOperations, ToneToBankBThatMustBeCutSaysHowLong)
{
    OperationsRig r;
    r.rig.install (editedMemory (2, true), "OLD");
    const auto path = r.showDisk (sourceDisk(), "Cut.img");
    // Comes before the rows are picked, so that row 1 means disk tone T02 and row 4 memory tone
    // T05.
    r.library.setShowTones (true);
    r.select (1, 4);

    r.library.toneBKey.onClick();

    // T02 is six blocks long and bank B has 18 - 14 = 4 free, so four blocks go in, 4 * 12288 =
    // 49152 of its 73728 samples. The message gives that length in seconds.
    EXPECT_EQ (r.status(), "LOAD T02 > T05 (B): COMPLETE: CUT TO 1.6s");
    EXPECT_EQ (r.processor.getMemory()->tones[4].waveBank, 1);
    EXPECT_TRUE (r.recentStartsWith (path));
}

TEST (LibraryOperations, DoubleClickOnADiskToneRowLoadsIntoBankA)
{
    OperationsRig r;
    r.rig.install (editedMemory (2, true), "OLD");
    r.showDisk (sourceDisk(), "Click.img");
    r.library.setShowTones (true);
    r.library.memoryList.setSelectedRow (5, false);

    auto& list = r.library.diskList;
    juce::Point<float> rowOne;
    // Walks down the list a pixel at a time until the point falls on row 1, so the test doesn't
    // depend on the header or row height. The assertion below catches a scan that ran off the end.
    for (float y = 0.0f; y < (float) list.getHeight() && list.getRowAt (rowOne) != 1; y += 1.0f)
        rowOne = { 40.0f, y };
    ASSERT_EQ (list.getRowAt (rowOne), 1);
    // A real double click arrives as a press followed by the double-click event, so the press goes
    // first to pick the disk row.
    list.mouseDown (orvane::test::mouseEventAt (list, rowOne));
    list.mouseDoubleClick (orvane::test::mouseEventAt (list, rowOne, 2));

    EXPECT_EQ (r.status(), "LOAD T02 > T06 (A): COMPLETE");
    EXPECT_EQ (r.processor.getMemory()->tones[5].waveBank, 0);
}

TEST (LibraryOperations, LoadsWithoutBothSelectionsAskForThem)
{
    OperationsRig r;
    r.rig.install (editedMemory(), "OLD");

    // No disk at all, a disk with no disk row picked, and a disk with no memory row picked; -1
    // stands for no selection.
    const struct
    {
        bool disk;
        int diskRow, memoryRow;
    } cases[] = { { false, 0, 0 }, { true, -1, 0 }, { true, 0, -1 } };

    for (const auto& c : cases)
    {
        // Drops the disk left by the pass before, or the case without a disk would depend on its
        // place in the table.
        r.library.diskMemory = nullptr;
        if (c.disk)
            r.showDisk (sourceDisk(), "Pick.img");
        r.select (c.diskRow, c.memoryRow);
        // A copy, not a reference, so a load that changed the memory in place would still differ
        // from it.
        const auto image = r.processor.getMemory()->image;

        r.library.loadPatch();
        EXPECT_EQ (r.status(), "SELECT A DISK PATCH AND A MEMORY PATCH");
        r.library.loadTone (1);
        EXPECT_EQ (r.status(), "SELECT A DISK TONE AND A MEMORY TONE");
        EXPECT_EQ (r.processor.getMemory()->image, image);
        EXPECT_FALSE (r.processor.isModified());
    }
}

TEST (LibraryOperations, NewWithAnUnmodifiedMemoryClearsAtOnce)
{
    OperationsRig r;
    r.rig.install (editedMemory(), "OLD");

    r.library.newKey.onClick();

    EXPECT_EQ (r.status(), "MEMORY CLEARED");
    EXPECT_EQ (r.processor.getMemoryName(), "NEW MEMORY");
    EXPECT_TRUE (r.processor.getMemoryPath().isEmpty());
    EXPECT_FALSE (r.processor.isModified());
}

TEST (LibraryOperations, EditsBindTheirArgumentsAndShowTheOperationsMessage)
{
    const auto disk = sourceDisk();
    const struct
    {
        orvane::memory::Operation edit;
        juce::String message;
    } cases[] = {
        { ui::LibraryPanel::loadToneEdit (disk, 1, 3, 0), "COMPLETE" },
        { ui::LibraryPanel::loadToneEdit (disk, 5, 3, 0), "SOURCE TONE IS EMPTY" },
        { ui::LibraryPanel::loadPatchEdit (disk, 2, 7), "COMPLETE" },
        { ui::LibraryPanel::loadBlockEdit (disk), "COMPLETE" },
        { ui::LibraryPanel::deleteEdit (true, 1), "DELETED P02 AND 0 TONES" },
        { ui::LibraryPanel::deleteEdit (false, 1), "DELETED T02" },
        { ui::LibraryPanel::setMemoEdit ("Strings 1"), "MEMO SET" },
    };

    for (const auto& c : cases)
    {
        // Built afresh for each edit, so a tone loaded or a patch deleted in one case can't change
        // the message of the next.
        auto image = editedMemory();
        EXPECT_EQ (c.edit (image).message, c.message);
    }

    auto image = editedMemory();
    // The é is one character in two UTF-8 bytes and becomes one space, which with the space
    // already there gives "Caf  1". A byte-wise conversion would leave three spaces.
    ui::LibraryPanel::setMemoEdit (juce::String::fromUTF8 ("Caf\xc3\xa9 1")) (image);
    EXPECT_EQ (orvane::memory::getMemo (image), "Caf  1");
}

TEST (LibraryOperations, ActivatingARowLoadsOnlyThatRowsDisk)
{
    OperationsRig r;
    auto& lib = r.library;
    r.rig.install (editedMemory(), "OLD");
    lib.settings->writeEntryList ("favourites", {});
    const auto other = r.disks.write ("other.img", sourceDisk());
    const auto first = r.disks.write ("first.img", sourceDisk());
    const auto gone = r.disks.write ("gone.img", sourceDisk());
    r.disks.write ("broken.img", std::vector<uint8_t> (100, 0x55));
    const auto recentBefore = r.recent();
    const auto returnKey = juce::KeyPress (juce::KeyPress::returnKey);

    // Checks that no load took place: name, part and recent list are as they were at the start.
    // The trace tells which step broke it.
    const auto unchanged = [&r, &recentBefore] (const char* trace)
    {
        EXPECT_EQ (r.processor.getMemoryName(), "OLD") << trace;
        EXPECT_EQ (r.processor.getPart (0).channel.load(), 9) << trace;
        EXPECT_EQ (r.recent(), recentBefore) << trace;
    };

    // A broken image file, selected and activated after another disk was shown.
    r.disks.show (lib, "other.img");
    ASSERT_NE (lib.diskMemory, nullptr);
    r.disks.show (lib, "broken.img");
    // The key counts as handled, yet nothing may load. The danger is other.img, shown just before,
    // being loaded in place of the broken row.
    EXPECT_TRUE (lib.browserList.keyPressed (returnKey));
    unchanged ("broken image");

    // A favourite whose file was deleted.
    for (const auto& file : { first, gone })
        lib.settings->toggleFavourite ({ file.getFullPathName(), 0, file.getFileName() });
    ASSERT_TRUE (gone.deleteFile());
    lib.toggleListMode (ui::LibraryPanel::Mode::favourites);
    // The two favourites take rows 1 and 2 in the order they were added, so row 2 is the deleted
    // file.
    lib.browserList.setSelectedRow (2, true);
    lib.browserList.onSelect (2);
    // Picking a missing file leaves the earlier disk in the DISK pane, so Return must go by the
    // row and not by the disk shown.
    EXPECT_EQ (lib.diskName, "other.img");
    EXPECT_TRUE (lib.browserList.keyPressed (returnKey));
    unchanged ("deleted favourite");

    // FAV +/- removes the shown favourite; Return loads the row it reselects.
    lib.settings->writeEntryList ("favourites", {});
    lib.settings->toggleFavourite ({ first.getFullPathName(), 0, "first.img" });
    lib.settings->toggleFavourite ({ other.getFullPathName(), 0, "other.img" });
    // The list is in favourites mode already and the settings were changed behind its back, so the
    // rows have to be rebuilt by hand.
    lib.rebuildBrowser();
    lib.browserList.setSelectedRow (2, true);
    lib.browserList.onSelect (2);
    ASSERT_EQ (lib.diskImagePath, other.getFullPathName());
    // Removes other.img, the disk shown, and the selection falls back to row 1, first.img. Return
    // must now load that one, although the last row the user picked was the other.
    lib.favouriteKey.onClick();
    ASSERT_EQ (lib.browserList.selectedRow, 1);
    EXPECT_TRUE (lib.browserList.keyPressed (returnKey));
    EXPECT_EQ (r.processor.getMemoryPath(), first.getFullPathName());
    EXPECT_EQ (r.recent().getFirst().path, first.getFullPathName());
}
