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
    b.tone (0).blocks (0, 0, 6).points (0, 35999, 0).sine (period, 0.8f);
    b.tone (1).blocks (0, 6, 6);
    b.tone (2).blocks (0, 12, 6);
    b.tone (4).blocks (1, 0, 2).sampleRate (15000).points (0, 14999, 0);
    b.tone (5).subToneOf (4).points (0, 2999, 0);
    b.tone (6).name ("FLUTE").blocks (0, 0, 0);
    b.tone (7).name ("");
    b.patch (0).name ("PIANO").mapA (0).mapA (100, 110, 1).mapB (2);
    b.patch (2).name ("ROMMY").mapA (4).mapA (12, 20, 40).mapA (21, 30, 41);
    b.patch (3).name ("LONGPATCHNAM").mapA (0);
    return b.build();
}

/** A memory whose patches 1 and 2 are used and tones 1 to `tones` present. */
std::vector<uint8_t> memoryImage (int tones = 4, double period = 128.0)
{
    MemoryImageBuilder b;
    for (int t = 0; t < tones; ++t)
        b.tone (t).blocks (0, 0, 2);
    b.tone (0).sine (period, 0.8f);
    b.patch (0).name ("PIANO").mapA (0);
    b.patch (1).name ("LONGPATCHNAM").mapA (0);
    return b.build();
}

/** The overlay of a panel, shown, with disks put into its DISK pane as the browser would. */
struct PanesRig
{
    PanesRig() { library.setVisible (true); }

    void showDisk (const std::vector<uint8_t>& bytes, const juce::String& name = "DEMO.OUT")
    {
        std::string error;
        library.diskMemory = orvane::memory::SoundMemory::fromImage (bytes, error, false);
        ASSERT_NE (library.diskMemory, nullptr) << error;
        library.diskBytes = bytes;
        library.diskName = name;
        library.diskList.setSelectedRow (0, true);
        library.updateButtons();
        library.updateAudition();
    }

    /** Selects a DISK row as the keys do, with the select callback. */
    void selectDiskRow (int row)
    {
        library.diskList.setSelectedRow (0, true);
        library.diskList.moveSelection (row);
    }

    static ui::LcdCanvas render (ui::LcdList& list)
    {
        ui::LcdCanvas canvas;
        canvas.resize (list.getCanvas().width, ui::LcdList::listRows);
        list.render (canvas);
        return canvas;
    }

    /** The three header lines of a pane: two lit, the third inverted. */
    static std::vector<juce::String> header (const ui::LcdCanvas& canvas)
    {
        const auto chars = (canvas.width - 5) / 6;
        return { LcdTextReader (canvas).read (1, 1, chars).trimEnd(),
                 LcdTextReader (canvas).read (1, 10, chars).trimEnd(),
                 LcdTextReader (canvas, false).read (1, 19, chars).trimEnd() };
    }

    PanelRig rig;
    OrvanePlayerProcessor& processor = rig.h.processor;
    ui::LibraryPanel& library = rig.panel.library;
};

using Lines = std::vector<juce::String>;

TEST (LibraryPanes, RowTexts)
{
    PanesRig r;
    auto& lib = r.library;
    EXPECT_EQ (lib.diskRowText (0), "") << "no disk";
    EXPECT_EQ (lib.diskList.numRows(), 0);
    EXPECT_EQ (lib.memoryList.numRows(), 16);

    r.showDisk (paneDisk());

    const struct
    {
        bool tones;
        bool disk;
        int row;
        const char* text;
    } cases[] = {
        { false, true, 0, "P01 PIANO        3  7.4" },
        { false, true, 1, "P02 -" },
        { false, true, 2, "P03 ROMMY        1  0.8" },
        { false, true, 3, "P04 LONGPATCHNA  1  2.5" },
        { true, true, 0, "T01 TONE0    A  1.2" },
        { true, true, 4, "T05 TONE4    B  1.0" },
        { true, true, 5, "T06 TONE5    B  0.1 SUB" },
        { true, true, 6, "T07 FLUTE   " },
        { true, true, 7, "T08 -        A  0.4" },
        { true, true, 8, "T09 -       " },
        { false, false, 0, "P01 -" },
        { true, false, 31, "T32 -" },
    };

    for (const auto& c : cases)
    {
        lib.showTones = c.tones;
        EXPECT_EQ (c.disk ? lib.diskRowText (c.row) : lib.memoryRowText (c.row), c.text)
            << (c.disk ? "disk " : "memory ") << c.row << (c.tones ? " tone" : " patch");
    }

    r.rig.install (memoryImage());
    const struct
    {
        bool tones;
        int row;
        const char* text;
    } memoryCases[] = {
        { false, 0, "P01 PIANO" },
        { false, 1, "P02 LONGPATCHNAM" }, // the whole name, not fitted
        { false, 2, "P03 -" },
        { true, 0, "T01 TONE0    A" },
        { true, 4, "T05 -" },
    };
    for (const auto& c : memoryCases)
    {
        lib.showTones = c.tones;
        EXPECT_EQ (lib.memoryRowText (c.row), c.text) << c.row << (c.tones ? " tone" : " patch");
    }
}

TEST (LibraryPanes, DiskHeader)
{
    PanesRig r;
    auto& lib = r.library;
    const auto empty = PanesRig::render (lib.diskList);
    EXPECT_EQ (LcdTextReader (empty).readRow (1, 1), "DISK");
    EXPECT_EQ (LcdTextReader (empty).readRow (1, 10), "NO DISK SELECTED");
    EXPECT_FALSE (empty.getDot (0, 22)) << "no bar without a disk";

    r.showDisk (paneDisk(), "A VERY LONG DISK NAME.OUT");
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
        lib.showTones = c.tones;
        lib.diskList.setSelectedRow (c.row, true);
        EXPECT_EQ (PanesRig::header (PanesRig::render (lib.diskList)),
                   (Lines { "A VERY LONG DISK NAME.O", "W-30  MY DISK", c.line3 }))
            << c.row;
    }

    // The bar covers columns 0 to 141 of rows 18 to 26 and nothing beyond.
    lib.diskList.setSelectedRow (-1, false);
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

    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 18);
    b.tone (1).blocks (1, 0, 3);
    b.patch (0).name ("PIANO").mapA (0);
    r.rig.install (b.build(), "PIANO");
    EXPECT_EQ (PanesRig::header (PanesRig::render (lib.memoryList)),
               (Lines { "MEMORY PIANO", "A-0.0S B-6.1S", "FREE TONES 30" }));

    r.processor.applyMemoryEdit ([] (std::vector<uint8_t>&) { return orvane::memory::Result { true, "DONE" }; },
                                 "A LONG MEMORY NAME HERE", false);
    const auto modified = PanesRig::render (lib.memoryList);
    EXPECT_EQ (LcdTextReader (modified).read (1, 1, 21), "MEMORY*A LONG MEMORY ");

    const auto canvas = PanesRig::render (lib.memoryList);
    EXPECT_TRUE (canvas.getDot (0, 18) && canvas.getDot (117, 26));
    EXPECT_FALSE (canvas.getDot (118, 22) || canvas.getDot (117, 27));
}
} // namespace
