/*
 * Checks the DISK and MEMORY panes of the library overlay: row texts, headers, what the patch and
 * tone views select, and what the keyboard plays during an audition. PanesRig writes built images
 * to a temporary folder and selects them through the browser, so data runs from file to browser
 * row to decoded disk memory to DISK pane and audition. A disk has to be shown before its rows can
 * be picked or auditioned. Results are read back as text from LCD canvases, or from the processor
 * through ProcessorInternals.
 */
#include "support/LcdTextReader.h"
#include "support/MemoryImageBuilder.h"
#include "ui/PanelRig.h"

#include <gtest/gtest.h>

using orvane::test::MemoryImageBuilder;
using orvane::test::PanelRig;

namespace
{
/** A disk with every kind of row: patch 1 needs 3 tones over 18 blocks, patch 2 is
    unused, patch 3 uses one 2-block tone and two ROM tones; tone 1 lasts 1.2 s, tone 5
    is a 15 kHz tone in bank B with a sub tone 6, tone 7 has a name but no wave and
    tone 8 a wave but no name. Periods set the pitch of patch 1 and tone 1. */
std::vector<uint8_t> paneDisk (double period = 32.0)
{
    MemoryImageBuilder b;
    b.memo ("MY DISK");
    // The end point is inclusive: samples 0 to 35999 are 36000, which at 30 kHz last the 1.2 s
    // shown, although the 6 blocks would hold about 2.5 s.
    b.tone (0).blocks (0, 0, 6).points (0, 35999, 0).sine (period, 0.8f);
    b.tone (1).blocks (0, 6, 6);
    b.tone (2).blocks (0, 12, 6);
    // 15000 samples at 15 kHz give 1.0 s; measured at 30 kHz they would show as 0.5, so this tone
    // proves that the tone's own rate is used.
    b.tone (4).blocks (1, 0, 2).sampleRate (15000).points (0, 14999, 0);
    b.tone (5).subToneOf (4).points (0, 2999, 0);
    // Zero blocks leave a named tone without a wave: its row has no bank and no time, and its
    // header says EMPTY.
    b.tone (6).name ("FLUTE").blocks (0, 0, 0);
    // No blocks are given here, yet the expected row shows bank A and 0.4 s, the length of one
    // block.
    b.tone (7).name ("");
    // The three tones are spread over split key ranges and both maps, so the count of 3 and the
    // 7.4 s come out right only if the whole of both maps is gathered.
    b.patch (0).name ("PIANO").mapA (0).mapA (100, 110, 1).mapB (2);
    // Tones 40 and 41 lie past the 32 tones of a memory and count as ROM tones: they add neither
    // to the tone count nor to the seconds, and show up as ROM 2 in the header.
    b.patch (2).name ("ROMMY").mapA (4).mapA (12, 20, 40).mapA (21, 30, 41);
    b.patch (3).name ("LONGPATCHNAM").mapA (0);
    return b.build();
}

/** A memory whose patches 1 and 2 are used and tones 1 to `tones` present. */
std::vector<uint8_t> memoryImage (int tones = 4, double period = 128.0)
{
    MemoryImageBuilder b;
    // The tones all share the same two blocks of bank A, so adding tones uses up tone slots but no
    // further wave memory.
    for (int t = 0; t < tones; ++t)
        b.tone (t).blocks (0, 0, 2);
    b.tone (0).sine (period, 0.8f);
    b.patch (0).name ("PIANO").mapA (0);
    b.patch (1).name ("LONGPATCHNAM").mapA (0);
    return b.build();
}

/** The overlay of a panel, shown, over a folder of disk files that the browser shows. */
struct PanesRig
{
    PanesRig()
    {
        folder.createDirectory();
        library.setVisible (true);
        library.updateButtons();
    }

    // Runs before the members are destroyed, so the folder goes while the panel is still alive.
    ~PanesRig() { folder.deleteRecursively(); }

    juce::File writeDisk (const std::vector<uint8_t>& bytes, const juce::String& name)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    /** Selects a BROWSER row as a click does. */
    void selectBrowserRow (int row)
    {
        // Setting the row and running the callback are two steps here; without the second the
        // panel would not load the file.
        library.browserList.setSelectedRow (row, false);
        library.browserList.onSelect (row);
    }

    /** Writes the disk into the folder and selects its row in the browser. */
    void selectDiskFile (const std::vector<uint8_t>& bytes, const juce::String& name)
    {
        const auto path = writeDisk (bytes, name).getFullPathName();
        // The file has to be written first, since entering the folder is what lists it. The row is
        // then found by its full path, not by a fixed position; if no row matches, nothing is
        // selected and the checks in showDisk fail.
        library.enterFolder (folder);
        for (int row = 0; row < (int) library.rows.size(); ++row)
            if (library.rows[(size_t) row].path == path)
                selectBrowserRow (row);
    }

    /** Selects a disk that decodes, so that the DISK pane shows it. */
    void showDisk (const std::vector<uint8_t>& bytes, const juce::String& name = "DEMO.OUT")
    {
        selectDiskFile (bytes, name);
        // A failed ASSERT leaves just this function, not the test that called it, so a test goes
        // on after a disk that did not decode.
        ASSERT_NE (library.diskMemory, nullptr);
        ASSERT_EQ (library.diskName, name);
    }

    /** Selects a DISK row as the keys do, with the select callback. */
    void selectDiskRow (int row)
    {
        // moveSelection takes a distance, not a row. Starting from row 0 makes the distance equal
        // to the row wanted: 20 lands on row 20.
        library.diskList.setSelectedRow (0, true);
        library.diskList.moveSelection (row);
    }

    static ui::LcdCanvas render (ui::LcdList& list)
    {
        // Draws into a canvas of its own, as wide as the list's, so the result does not depend on
        // whether the list has been marked for repainting.
        ui::LcdCanvas canvas;
        canvas.resize (list.getCanvas().width, ui::LcdList::listRows);
        list.render (canvas);
        return canvas;
    }

    /** The three header lines of a pane: two lit, the third inverted. */
    static std::vector<juce::String> header (const ui::LcdCanvas& canvas)
    {
        // Characters take 6 dots, and the division drops a part cell: a canvas 147 dots wide gives
        // 142 / 6 = 23 characters, the length at which the long disk name below is cut.
        const auto chars = (canvas.width - 5) / 6;
        return { LcdTextReader (canvas).read (1, 1, chars).trimEnd(),
                 LcdTextReader (canvas).read (1, 10, chars).trimEnd(),
                 LcdTextReader (canvas, false).read (1, 19, chars).trimEnd() };
    }

    // Unique: test processes run side by side.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("orvane-panes-" + juce::Uuid().toString());
    // Must stay above the two references, which are bound to objects inside it; members are
    // initialised in the order they are declared.
    PanelRig rig;
    OrvanePlayerProcessor& processor = rig.h.processor;
    ui::LibraryPanel& library = rig.panel.library;
};

using Lines = std::vector<juce::String>;

// Reports a failure with the decoder's own error text but still returns the null pointer, so
// callers assert on the result before they dereference it.
std::unique_ptr<orvane::memory::SoundMemory> expectDecoded (const std::vector<uint8_t>& image)
{
    std::string error;
    auto memory = orvane::memory::SoundMemory::fromImage (image, error, true);
    EXPECT_NE (memory, nullptr) << error;
    return memory;
}

TEST (LibraryPanes, RowTexts)
{
    const auto disk = expectDecoded (paneDisk());
    ASSERT_NE (disk, nullptr);

    // Times follow from block counts where no points are set. A block lasts just under 0.41 s, so
    // 18 blocks give 7.4, 6 give 2.5 and 2 give 0.8. Patch rows end in tone count and seconds,
    // with the name cut to 11 characters; tone rows end in bank, seconds and SUB.
    const struct
    {
        bool tones;
        int row;
        const char* text;
    } diskCases[] = {
        { false, 0, "P01 PIANO        3  7.4" }, { false, 1, "P02 -" },
        { false, 2, "P03 ROMMY        1  0.8" }, { false, 3, "P04 LONGPATCHNA  1  2.5" },
        { true, 0, "T01 TONE0    A  1.2" },      { true, 4, "T05 TONE4    B  1.0" },
        { true, 5, "T06 TONE5    B  0.1 SUB" },  { true, 6, "T07 FLUTE   " },
        { true, 7, "T08 -        A  0.4" },      { true, 8, "T09 -       " },
    };
    for (const auto& c : diskCases)
        EXPECT_EQ (ui::diskRowText (*disk, c.tones, c.row), c.text) << c.row << (c.tones ? " tone" : " patch");

    // Without a memory the rows still exist and read as unused. Row indices count from 0 and
    // labels from 1, so row 31 is T32.
    EXPECT_EQ (ui::memoryRowText (nullptr, false, 0), "P01 -");
    EXPECT_EQ (ui::memoryRowText (nullptr, true, 31), "T32 -");

    const auto memory = expectDecoded (memoryImage());
    ASSERT_NE (memory, nullptr);
    const struct
    {
        bool tones;
        int row;
        const char* text;
    } memoryCases[] = {
        { false, 0, "P01 PIANO" }, { false, 1, "P02 LONGPATCHNAM" }, // the whole name, not fitted
        { false, 2, "P03 -" },     { true, 0, "T01 TONE0    A" },    { true, 4, "T05 -" },
    };
    for (const auto& c : memoryCases)
        EXPECT_EQ (ui::memoryRowText (memory.get(), c.tones, c.row), c.text) << c.row << (c.tones ? " tone" : " patch");
}

TEST (LibraryPanes, ListsShowTheShownDiskAndTheInstalledMemory)
{
    PanesRig r;
    auto& lib = r.library;
    EXPECT_EQ (lib.diskList.rowText (0), "") << "no disk";
    EXPECT_EQ (lib.diskList.numRows(), 0);
    // The MEMORY list keeps its 16 patch rows with nothing installed, while the DISK list is empty
    // until a disk is shown.
    EXPECT_EQ (lib.memoryList.numRows(), 16);

    r.showDisk (paneDisk());
    EXPECT_EQ (lib.diskList.rowText (0), "P01 PIANO        3  7.4");
    // One call switches both panes: the MEMORY list now has a row 31, which the 16 patches do not
    // reach.
    lib.setShowTones (true);
    EXPECT_EQ (lib.diskList.rowText (5), "T06 TONE5    B  0.1 SUB");
    EXPECT_EQ (lib.memoryList.rowText (31), "T32 -");

    r.rig.install (memoryImage());
    EXPECT_EQ (lib.memoryList.rowText (0), "T01 TONE0    A");
}

TEST (LibraryPanes, DiskHeader)
{
    PanesRig r;
    auto& lib = r.library;
    const auto empty = PanesRig::render (lib.diskList);
    EXPECT_EQ (LcdTextReader (empty).readRow (1, 1), "DISK");
    EXPECT_EQ (LcdTextReader (empty).readRow (1, 10), "NO DISK SELECTED");
    // Dot (0, 22) lies inside the area that the bar fills once a disk is shown.
    EXPECT_FALSE (empty.getDot (0, 22)) << "no bar without a disk";

    r.showDisk (paneDisk(), "A VERY LONG DISK NAME.OUT");
    // The third line depends on view and row. A selection of -1 leaves it blank, and ROM tones are
    // named apart from the counted ones. Tone 5 reads 15K from its own sample rate, while its sub
    // tone 6 reads 30K.
    const struct
    {
        bool tones;
        int row;
        const char* line3;
    } cases[] = {
        { false, 0, "CHECK 3T 7.4S" },
        { false, 1, "CHECK 1T 2.5S" }, // unused, measured all the same: its zero keymap plays tone 1
        { false, 2, "CHECK 1T 0.8S ROM 2" },
        { false, -1, "" },
        { true, 0, "T01: 1.2S 30K" },
        { true, 4, "T05: 1.0S 15K" },
        { true, 5, "T06: 0.1S 30K SUB" },
        { true, 6, "T07: EMPTY" },
    };

    for (const auto& c : cases)
    {
        // The field is set directly because setShowTones would also reset the selection and the
        // audition.
        lib.showTones = c.tones;
        lib.diskList.setSelectedRow (c.row, true);
        EXPECT_EQ (PanesRig::header (PanesRig::render (lib.diskList)),
                   (Lines { "A VERY LONG DISK NAME.O", "W-30  MY DISK", c.line3 }))
            << c.row;
    }

    // The bar covers columns 0 to 141 of rows 18 to 26 and nothing beyond.
    lib.diskList.setSelectedRow (-1, false);
    // With no row selected the bar carries no text but is still drawn, unlike in the header
    // without a disk.
    const auto canvas = PanesRig::render (lib.diskList);
    EXPECT_TRUE (canvas.getDot (0, 18) && canvas.getDot (141, 26));
    EXPECT_FALSE (canvas.getDot (0, 17) || canvas.getDot (142, 22) || canvas.getDot (141, 27));
}

TEST (LibraryPanes, MemoryHeader)
{
    PanesRig r;
    auto& lib = r.library;
    EXPECT_EQ (PanesRig::header (PanesRig::render (lib.memoryList)),
               (Lines { "MEMORY", "A-7.4S B-7.4S", "FREE TONES 32" }));

    // Tone 1 fills the 18 blocks of bank A, leaving 0.0 s. Tone 2 takes 3 blocks of bank B,
    // leaving 15 of just under 0.41 s, which shows as 6.1. Two of the 32 tones are gone, hence 30
    // free.
    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 18);
    b.tone (1).blocks (1, 0, 3);
    b.patch (0).name ("PIANO").mapA (0);
    r.rig.install (b.build(), "PIANO");
    EXPECT_EQ (PanesRig::header (PanesRig::render (lib.memoryList)),
               (Lines { "MEMORY PIANO", "A-0.0S B-6.1S", "FREE TONES 30" }));

    // The edit leaves the bytes alone and just reports success; that is enough for the header to
    // count the memory as modified, with a star in place of the space before the name.
    r.processor.applyMemoryEdit (
        [] (std::vector<uint8_t>&) {
            return orvane::memory::Result { true, "DONE" };
        },
        "A LONG MEMORY NAME HERE", false);
    const auto modified = PanesRig::render (lib.memoryList);
    EXPECT_EQ (LcdTextReader (modified).read (1, 1, 21), "MEMORY*A LONG MEMORY ");

    // This bar is narrower than the one of the DISK pane: column 117 is its last and row 26 its
    // lowest, so the dots probed lie just inside and just outside.
    const auto canvas = PanesRig::render (lib.memoryList);
    EXPECT_TRUE (canvas.getDot (0, 18) && canvas.getDot (117, 26));
    EXPECT_FALSE (canvas.getDot (118, 22) || canvas.getDot (117, 27));
}

/** A memory whose first `used` patches and tones are in use. */
std::vector<uint8_t> filledMemory (int used)
{
    MemoryImageBuilder b;
    for (int i = 0; i < used; ++i)
    {
        // One shared block lets all 32 tones fit, though a bank has just 18 blocks.
        b.tone (i).blocks (0, 0, 1);
        // There are 16 patches but 32 tones, so from tone 17 on there is no patch to fill.
        if (i < 16)
            b.patch (i).mapA (i);
    }
    return b.build();
}

TEST (LibraryPanes, PatchAndToneResetBothPanesAndPickTheFirstFreeMemorySlot)
{
    PanesRig r;
    auto& lib = r.library;
    r.showDisk (paneDisk());
    r.rig.install (filledMemory (15));

    // With 15 slots used, rows 0 to 14 are taken and row 15 is the first free one in both views. A
    // scroll of 3 shows it as the thirteenth row from the top. The tone key is pressed twice,
    // since a repeated press has to reset the panes as well.
    const struct
    {
        ui::Keycap& key;
        int memoryRow, memoryScroll;
    } presses[] = {
        { lib.patchKey, 15, 3 }, // already the patch view: runs in full all the same
        { lib.toneKey, 15, 3 },
        { lib.toneKey, 15, 3 },
    };

    for (const auto& press : presses)
    {
        // Both panes are moved away from the expected values before every press, so a press that
        // does nothing cannot pass on what the last one left behind.
        lib.diskList.setSelectedRow (9, true);
        lib.diskList.scrollTop = 4;
        lib.memoryList.setSelectedRow (2, false);
        lib.memoryList.scrollTop = 1;

        // Calling onClick directly skips the button's own click handling, so the toggle states
        // checked below have to come from the panel.
        press.key.onClick();
        EXPECT_EQ (lib.showTones, &press.key == &lib.toneKey);
        EXPECT_EQ (lib.diskList.selectedRow, 0);
        EXPECT_EQ (lib.diskList.scrollTop, 0);
        EXPECT_EQ (lib.memoryList.selectedRow, press.memoryRow);
        EXPECT_EQ (lib.memoryList.scrollTop, press.memoryScroll) << "scrolled into view";
        EXPECT_EQ (lib.toneKey.getToggleState(), lib.showTones);
        EXPECT_EQ (lib.patchKey.getToggleState(), ! lib.showTones);
        EXPECT_EQ (orvane::test::ProcessorInternals::auditionTone (r.processor), lib.showTones ? 0 : -1)
            << "the audition follows the view";
    }

    // With no free slot left in either view, the selection falls back to row 0.
    r.rig.install (filledMemory (32));
    lib.setShowTones (false);
    EXPECT_EQ (lib.memoryList.selectedRow, 0) << "every patch used";
    lib.setShowTones (true);
    EXPECT_EQ (lib.memoryList.selectedRow, 0) << "every tone present";
}

TEST (LibraryPanes, AuditionFollowsTheDiskSelection)
{
    PanesRig r;
    auto& lib = r.library;
    auto& p = r.processor;

    r.showDisk (paneDisk());
    EXPECT_TRUE (p.isAuditioning()) << "AUDITION starts on: showing a disk auditions its first patch";
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionPatch (p), 0);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionTone (p), -1);
    // Kept to compare by address: moving between rows must not decode the disk again.
    const auto* decoded = orvane::test::ProcessorInternals::auditionMemory (p);

    lib.setShowTones (true);
    // Row 20 is an empty tone, and patch row 15 below is unused; both become the audition's target
    // all the same. A tone of -1 means that the patch is played.
    r.selectDiskRow (20);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionPatch (p), 0);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionTone (p), 20);

    lib.setShowTones (false);
    r.selectDiskRow (15);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionPatch (p), 15);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionTone (p), -1);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionMemory (p), decoded)
        << "rows of one disk share one decoded memory";

    // Another period gives the second disk different bytes, so the two images are not the same
    // data under two names.
    r.showDisk (paneDisk (64.0), "OTHER.OUT");
    EXPECT_NE (orvane::test::ProcessorInternals::auditionMemory (p), decoded) << "a new disk is decoded";
    decoded = orvane::test::ProcessorInternals::auditionMemory (p);
    r.selectDiskRow (3);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionMemory (p), decoded);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionPatch (p), 3);
}

TEST (LibraryPanes, AuditionStops)
{
    // Each case stops a running audition and, where a restart is given, brings it back. The
    // restart is null where the case tests just the stop.
    const struct
    {
        const char* what;
        std::function<void (PanesRig&)> stop;
        std::function<void (PanesRig&)> restart;
    } cases[] = {
        { "AUDITION off", [] (PanesRig& r) { r.library.auditionKey.onClick(); },
          [] (PanesRig& r) { r.library.auditionKey.onClick(); } },
        { "no DISK selection",
          [] (PanesRig& r)
          {
              // The selection is cleared without a select callback, so updateAudition is run by
              // hand.
              r.library.diskList.setSelectedRow (-1, false);
              r.library.updateAudition();
          },
          [] (PanesRig& r) { r.selectDiskRow (1); } },
        { "CLOSE", [] (PanesRig& r) { r.library.closeKey.onClick(); },
          [] (PanesRig& r)
          {
              r.library.setVisible (true);
              r.selectDiskRow (1);
          } },
        { "hidden",
          [] (PanesRig& r)
          {
              // A row is picked after hiding, because a select callback in a hidden panel must not
              // start the audition again.
              r.library.setVisible (false);
              r.selectDiskRow (1);
          },
          nullptr },
        { "no disk",
          [] (PanesRig& r)
          {
              r.library.diskMemory.reset();
              r.library.diskBytes.clear();
              r.library.updateAudition();
          },
          nullptr },
        { "a disk without sample data selected",
          [] (PanesRig& r)
          {
              // Uses selectDiskFile, not showDisk, as the latter asserts that the disk decodes.
              // This image has no sample data, so diskMemory has to be null.
              r.selectDiskFile (MemoryImageBuilder().build(), "SYSTEM.OUT");
              EXPECT_EQ (r.library.diskMemory, nullptr);
          },
          [] (PanesRig& r) { r.showDisk (paneDisk()); } },
    };

    for (const auto& c : cases)
    {
        // A new rig for every case keeps one way of stopping from affecting the next.
        PanesRig r;
        r.showDisk (paneDisk());
        ASSERT_TRUE (r.processor.isAuditioning()) << c.what;
        c.stop (r);
        EXPECT_FALSE (r.processor.isAuditioning()) << c.what;
        if (c.restart)
        {
            c.restart (r);
            EXPECT_TRUE (r.processor.isAuditioning()) << c.what;
        }
    }

    // The key is switched off before any disk is shown, so the disk must not start an audition by
    // itself.
    PanesRig r;
    r.library.auditionKey.onClick();
    r.showDisk (paneDisk());
    EXPECT_FALSE (r.processor.isAuditioning()) << "a disk shown with AUDITION off";
    EXPECT_FALSE (r.library.auditionKey.getToggleState());
}

TEST (LibraryPanes, ShowingTheLibraryAuditionsTheDiskItShows)
{
    PanesRig r;
    auto& lib = r.library;
    auto& p = r.processor;
    const juce::String auditionHint = "AUDITION: THE KEYBOARD PLAYS THE SELECTED DISK PATCH (NOT LOADED)";

    // Decoded while hidden, as the first showing reopens the last image.
    lib.setVisible (false);
    r.showDisk (paneDisk());
    ASSERT_FALSE (p.isAuditioning());

    // The second round starts from the state that CLOSE leaves at the end of the first, with no
    // new disk selected in between.
    for (const char* when : { "first showing", "showing again after CLOSE" })
    {
        lib.showLibrary();
        EXPECT_TRUE (p.isAuditioning()) << when;
        EXPECT_EQ (orvane::test::ProcessorInternals::auditionPatch (p), 0) << when;
        PanelRig::rendersAfterPaint (lib.statusLcd);
        EXPECT_EQ (LcdTextReader (lib.statusLcd.getCanvas()).readRow (2, 11), auditionHint) << when;
        lib.closeKey.onClick();
        ASSERT_FALSE (p.isAuditioning()) << when;
    }

    lib.showLibrary();
    lib.auditionKey.onClick();
    lib.closeLibrary();
    lib.showLibrary();
    EXPECT_FALSE (p.isAuditioning()) << "AUDITION switched off stays off";
    EXPECT_FALSE (lib.auditionKey.getToggleState());
}

// The status line's hint says at every step whether the keyboard plays the disk, from the first
// disk shown with AUDITION on.
TEST (LibraryPanes, TheHintFollowsTheAuditionAtEveryStep)
{
    PanesRig r;
    auto& lib = r.library;
    const juce::String auditionPatch = "AUDITION: THE KEYBOARD PLAYS THE SELECTED DISK PATCH (NOT LOADED)";
    const juce::String auditionTone = "AUDITION: THE KEYBOARD PLAYS THE SELECTED DISK TONE (NOT LOADED)";
    const juce::String pickTone = "PICK A DISK TONE AND A MEMORY TONE, THEN TONE > A OR TONE > B";
    // Reads the line from the painted canvas. Each step also checks getHint, so a hint that is
    // right in the panel but not repainted fails as well.
    const auto hintShown = [&lib]
    {
        PanelRig::rendersAfterPaint (lib.statusLcd);
        return LcdTextReader (lib.statusLcd.getCanvas()).readRow (2, 11);
    };

    // The steps build on one another and share one rig, so their order matters. The tone view
    // picked in the third step lasts through closing and through showing another disk, which is
    // why the last hints speak of a tone.
    const struct
    {
        const char* step;
        std::function<void()> run;
        juce::String hint;
    } steps[] = {
        { "the first disk shown", [&r] { r.showDisk (paneDisk()); }, auditionPatch },
        { "another patch picked", [&r] { r.selectDiskRow (2); }, auditionPatch },
        { "tone view", [&lib] { lib.setShowTones (true); }, auditionTone },
        { "AUDITION off", [&lib] { lib.auditionKey.onClick(); }, pickTone },
        { "AUDITION on", [&lib] { lib.auditionKey.onClick(); }, auditionTone },
        { "closed and shown again",
          [&lib]
          {
              lib.closeLibrary();
              lib.showLibrary();
          },
          auditionTone },
        { "another disk shown", [&r] { r.showDisk (paneDisk (64.0), "OTHER.OUT"); }, auditionTone },
    };
    for (const auto& s : steps)
    {
        s.run();
        EXPECT_EQ (hintShown(), s.hint) << s.step;
        EXPECT_EQ (lib.getHint(), s.hint) << s.step;
    }
}

/** Plays one note on the main engine directly, as the audio thread would had it rendered it. */
void playOnMainEngine (OrvanePlayerProcessor& p)
{
    // The outputs hold bare pointers into this buffer, so it has to live until render returns.
    juce::AudioBuffer<float> scratch (orvane::OutputChannels::count, 64);
    orvane::OutputChannels outputs;
    for (int c = 0; c < orvane::OutputChannels::count; ++c)
        outputs[c] = scratch.getWritePointer (c);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    orvane::test::ProcessorInternals::mainEngine (p).render (outputs, midi, 64);
}

bool mainEngineSounds (OrvanePlayerProcessor& p)
{
    for (int v = 0; v < orvane::Engine::numVoices; ++v)
        if (orvane::test::ProcessorInternals::mainEngine (p).getVoice (v).active)
            return true;
    return false;
}

TEST (LibraryPanes, TheMainEngineIsResetOnlyWhenAnAuditionStartsFromOff)
{
    PanesRig r;
    auto& p = r.processor;
    r.rig.install (memoryImage());
    // No audition is running yet, so this note reaches the main engine through the processor.
    // Later notes have to go to that engine directly, because the keyboard then plays the disk.
    r.rig.h.noteBlock (60);
    ASSERT_TRUE (mainEngineSounds (p));

    r.showDisk (paneDisk());
    EXPECT_FALSE (mainEngineSounds (p)) << "started from off";

    playOnMainEngine (p);
    ASSERT_TRUE (mainEngineSounds (p));
    r.selectDiskRow (2);
    r.library.setShowTones (true);
    EXPECT_TRUE (mainEngineSounds (p)) << "moved, not restarted";

    // The first click ends the audition and the second starts it from off, which is what resets
    // the engine.
    r.library.auditionKey.onClick();
    r.library.auditionKey.onClick();
    EXPECT_FALSE (mainEngineSounds (p)) << "off and on again";
}

// A 30 kHz tone of period n played at its root key crosses zero 2 x 30000 / n times a second.
constexpr double rateOfPeriod (double period)
{
    // A period of 32 gives 1875 crossings a second and one of 128 gives 468.75, so tolerances of
    // 60 and 30 cannot confuse the disk with the memory.
    return 2.0 * 30000.0 / period;
}

TEST (LibraryPanes, TheKeyboardPlaysTheAuditionedDisk)
{
    PanesRig r;
    auto& h = r.rig.h;

    r.showDisk (paneDisk (32.0));
    EXPECT_EQ (r.library.getHint(), "AUDITION: THE KEYBOARD PLAYS THE SELECTED DISK PATCH (NOT LOADED)");
    EXPECT_NEAR (h.crossingRate(), rateOfPeriod (32.0), 60.0) << "no memory loaded";

    // The installed memory has a different pitch, so the rate measured next shows which of the two
    // is heard.
    r.rig.install (memoryImage (4, 128.0));
    r.library.setShowTones (true); // tone 1 across the keyboard, still the disk's
    EXPECT_NEAR (h.crossingRate(), rateOfPeriod (32.0), 60.0);

    r.library.closeKey.onClick();
    EXPECT_NEAR (h.crossingRate(), rateOfPeriod (128.0), 30.0) << "the memory again after CLOSE";
}

TEST (LibraryPanes, ARestoredStateShowsInTheOpenMemoryPane)
{
    PanesRig r;
    auto& lib = r.library;
    const auto shown = [&lib]
    {
        PanelRig::rendersAfterPaint (lib.memoryList); // renders only when marked stale
        return PanesRig::header (lib.memoryList.getCanvas());
    };
    EXPECT_EQ (shown()[0], "MEMORY");
    EXPECT_FALSE (lib.memoKey.isEnabled());

    // A second processor produces the state, so the panel under test has not seen this memory
    // before it is restored.
    orvane::test::ProcessorHarness other;
    ASSERT_TRUE (other.processor.installImage (memoryImage(), "RESTORED", {}));
    juce::MemoryBlock state;
    other.processor.getStateInformation (state);

    r.processor.setStateInformation (state.getData(), (int) state.getSize());
    // The change has to be delivered before the pane is read, or it could still show the empty
    // memory.
    r.rig.deliverChanges();
    // Four tones share two blocks of bank A: 16 blocks stay free, 6.6 s, and 32 - 4 = 28 tones.
    EXPECT_EQ (shown(), (Lines { "MEMORY RESTORED", "A-6.6S B-7.4S", "FREE TONES 28" }));
    EXPECT_TRUE (lib.memoKey.isEnabled());
    EXPECT_TRUE (lib.deletePatchKey.isEnabled());
}

TEST (LibraryPanes, ASearchHitSwitchesTheViewOnlyForItsOwnDisk)
{
    using Kind = orvane::DiskIndex::HitKind;
    PanesRig r;
    auto& lib = r.library;
    auto& p = r.processor;
    const auto hit = [&r] (Kind kind, int slot, const juce::String& name)
    {
        ui::LibraryPanel::BrowserRow row;
        row.type = ui::LibraryPanel::RowType::searchHit;
        row.path = r.folder.getChildFile (name).getFullPathName();
        row.index = 0;
        row.text = name;
        row.kind = kind;
        row.slot = slot;
        row.name = name;
        return row;
    };

    r.writeDisk (paneDisk(), "HIT.OUT");
    r.showDisk (paneDisk (64.0), "SHOWN.OUT");
    lib.setShowTones (true);
    // Replaces the rows by hand after showDisk, which enters the folder and would list its files
    // again. GONE.OUT is not written, so its hit cannot be opened.
    lib.rows = { hit (Kind::patch, 3, "HIT.OUT"), hit (Kind::tone, 5, "GONE.OUT") };

    r.selectBrowserRow (0);
    EXPECT_EQ (lib.diskName, "HIT.OUT");
    EXPECT_FALSE (lib.showTones) << "a patch hit switches to the patch view";
    EXPECT_EQ (lib.diskList.selectedRow, 3);
    EXPECT_EQ (lib.diskList.rowText (3), "P04 LONGPATCHNA  1  2.5");
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionPatch (p), 3);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionTone (p), -1);
    // Kept to show that the failed hit below leaves the running audition on the same decoded
    // memory.
    const auto* hitMemory = orvane::test::ProcessorInternals::auditionMemory (p);

    // This hit asks for tone slot 5. Switching the view before the file is known to open would
    // leave HIT.OUT in the tone view with the wrong row selected.
    r.selectBrowserRow (1);
    EXPECT_TRUE (lib.statusMessage.startsWith ("FILE NOT FOUND: GONE.OUT"));
    EXPECT_EQ (lib.diskName, "HIT.OUT");
    EXPECT_FALSE (lib.showTones) << "the old disk's view stays";
    EXPECT_EQ (lib.diskList.selectedRow, 3);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionPatch (p), 3);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionTone (p), -1);
    EXPECT_EQ (orvane::test::ProcessorInternals::auditionMemory (p), hitMemory);
}
} // namespace
