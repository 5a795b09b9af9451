/*
 * Drives the patch list offscreen and checks its dots, its scroll position and the patch it
 * selects. A PatchScreen supplies the processor, panel and canvas; a test loads a disk or leaves
 * it out, sends keys, wheel notches or clicks straight to the screen, then renders and reads the
 * text back from the dots. The list shows nine of sixteen rows, so firstRow runs from 0 to 7.
 * Where the selection is changed on the processor, a panel sync has to follow before the list's
 * scroll position can be relied on.
 */
#include "ui/PatchLcd.h"

#include "support/LcdTextReader.h"
#include "ui/PanelScreenFixture.h"

#include <gtest/gtest.h>

using uitest::PanelScreenFixture;
using Builder = PanelScreenFixture::Builder;
using uitest::litDots;

namespace
{
/** Screen row j's label, trailing blanks dropped; lit = false reads the inverted row. */
juce::String rowLabel (const ui::LcdCanvas& canvas, int j, bool lit = true)
{
    // Rows are 9 dots apart and the text starts 2 dots down, so row 2 is read from dot row 20.
    return LcdTextReader (canvas, lit).read (1, 9 * j + 2, 16).trimEnd();
}

/** Sixteen named patches on tone 0. */
Builder sixteenPatches()
{
    Builder b;
    b.tone (0);
    for (int p = 0; p < 16; ++p)
        b.patch (p).name ("PATCH" + std::to_string (p + 1)).mapA (0);
    return b;
}

// Built as a local object and not used through TEST_F, which lets a test with many cases start
// each on a fresh panel.
struct PatchScreen : PanelScreenFixture
{
    ui::PatchLcd& screen = panel.patchLcd;
    ui::LcdCanvas canvas;

    const ui::LcdCanvas& render() { return PanelScreenFixture::render (screen, canvas); }
    int patch() const { return processor.getDisplayedPatch(); }
    void click (int column, int row) { screen.mouseDown (mouseAt (screen, atDot (column, row))); }
};
} // namespace

TEST (PatchLcd, WithoutAMemoryListsPlaceholdersAndIgnoresKeysAndClicks)
{
    PatchScreen f;
    const auto& canvas = f.render();

    for (int j = 0; j < 9; ++j)
        EXPECT_EQ (rowLabel (canvas, j), "P0" + juce::String (j + 1) + " -");
    // Equal counts mean that columns 40 to 121 are dark, as the narrow area is part of the wide
    // one.
    EXPECT_EQ (litDots (canvas, { 0, 0, 122, 82 }), litDots (canvas, { 0, 0, 40, 82 })) << "no inversion, no tags";

    // False hands the key back as not handled.
    for (auto key : { juce::KeyPress::downKey, juce::KeyPress::endKey, juce::KeyPress::returnKey })
        EXPECT_FALSE (PanelScreenFixture::press (f.screen, key));

    // Compared with its own earlier value, so the test does not depend on the parameter's default.
    const auto before = f.h.parameterValue ("patch");
    f.click (20, 30);
    EXPECT_EQ (f.h.parameterValue ("patch"), before);
    EXPECT_EQ (f.takeBroadcasts(), 0);

    // The wheel still scrolls the placeholders.
    PanelScreenFixture::wheel (f.screen, true);
    EXPECT_EQ (rowLabel (f.render(), 0), "P02 -");
}

TEST (PatchLcd, KeysMoveThePatchAndScrollItIntoView)
{
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const struct
    {
        int startPatch;
        int key;
        juce::ModifierKeys mods;
        bool handled;
        // The expected state after the key. A page is nine rows and the ends hold: 9 + 9 stops at
        // patch 15, and 12 - 9 gives 3. The list scrolls only as far as needed, so patch 15 in the
        // last of nine rows makes firstRow 7, while patch 5 is visible from row 0.
        int patch, firstRow;
    } cases[] = {
        { 15, juce::KeyPress::downKey, {}, true, 15, 7 },  { 9, juce::KeyPress::pageDownKey, {}, true, 15, 7 },
        { 12, juce::KeyPress::pageUpKey, {}, true, 3, 3 }, { 0, juce::KeyPress::upKey, {}, true, 0, 0 },
        { 4, juce::KeyPress::downKey, {}, true, 5, 0 },    { 12, juce::KeyPress::homeKey, {}, true, 0, 0 },
        { 2, juce::KeyPress::endKey, {}, true, 15, 7 },    { 5, juce::KeyPress::upKey, shift, false, 5, 0 },
        { 5, juce::KeyPress::downKey, ctrl, false, 5, 0 }, { 5, juce::KeyPress::leftKey, {}, false, 5, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.startPatch) + " key " + juce::String (c.key));
        PatchScreen f;
        f.load (sixteenPatches());
        f.processor.selectPatch (c.startPatch);
        // Brings the list to the start patch first, so the key acts on a settled scroll position.
        f.panel.syncFromProcessor();

        EXPECT_EQ (PanelScreenFixture::press (f.screen, c.key, c.mods), c.handled);
        EXPECT_EQ (f.patch(), c.patch);
        EXPECT_EQ (f.screen.firstRow, c.firstRow);
        // The chosen patch's row is inverted, hence the unlit reading; patch 15 with firstRow 7 is
        // row 8 and reads P16 PATCH16.
        EXPECT_EQ (rowLabel (f.render(), c.patch - f.screen.firstRow, false),
                   "P" + juce::String (c.patch + 1).paddedLeft ('0', 2) + " PATCH" + juce::String (c.patch + 1));
    }
}

TEST (PatchLcd, ReturnReselectsThePatchAndEndsTonePlay)
{
    PatchScreen f;
    f.load (sixteenPatches());
    f.processor.selectPatch (6);
    f.processor.setTonePlay (3);
    // Clears the messages of the set-up, so the count below belongs to Return alone.
    f.takeBroadcasts();

    EXPECT_TRUE (PanelScreenFixture::press (f.screen, juce::KeyPress::returnKey));
    EXPECT_EQ (f.patch(), 6);
    // The patch is the same as before, so the end of tone play is what the listeners have to hear
    // about.
    EXPECT_EQ (f.processor.getTonePlay(), -1);
    EXPECT_GT (f.takeBroadcasts(), 0);
}

TEST (PatchLcd, TagsPatchesThatUseRomTones)
{
    Builder b;
    b.tone (0);
    // Tone numbers from 32 up are ROM tones. A patch whose present tones are all ROM is tagged
    // ROM; one that has a disk tone as well is tagged R.
    b.patch (0).name ("ROMONLY").mapA (40);
    b.patch (1).name ("MIXED").mapA (0).mapA (60, 72, 40);
    b.patch (2).name ("RAMONLY").mapA (0);
    b.patch (3).name ("ABSENT").mapA (1).mapA (60, 72, 40); // tone 1 is not present
    PatchScreen f;
    f.load (b);
    f.processor.selectPatch (1);
    const auto& canvas = f.render();

    // Ordinary rows: the tag unlit in a lit box over columns 102..121.
    for (int j : { 0, 3 })
    {
        // Row 3 starts at dot row 28. Three characters of 6 dots and a margin of one dot on either
        // side make the box 20 columns wide.
        const auto top = 9 * j + 1;
        EXPECT_EQ (LcdTextReader (canvas, false).read (103, top + 1, 3), "ROM") << j;
        EXPECT_TRUE (canvas.getDot (102, top) && canvas.getDot (121, top + 8)) << j;
        EXPECT_FALSE (canvas.getDot (101, top + 4)) << j;
    }
    EXPECT_EQ (rowLabel (canvas, 0), "P01 ROMONLY");

    // The displayed row is inverted and its tag shows lit in an unlit box.
    EXPECT_EQ (rowLabel (canvas, 1, false), "P02 MIXED");
    // A single character needs 8 columns, so this box begins at 114; column 113 still shows the
    // lit background of the inverted row.
    EXPECT_EQ (LcdTextReader (canvas, true).read (115, 11, 1), "R");
    EXPECT_TRUE (canvas.getDot (113, 10));
    EXPECT_FALSE (canvas.getDot (114, 10) || canvas.getDot (121, 18));

    EXPECT_EQ (litDots (canvas, { 90, 19, 32, 9 }), 0) << "no tag without ROM tones";
}

TEST (PatchLcd, ScrollBarThumbFollowsTheFirstRow)
{
    PatchScreen f;
    // The thumb is 46 of 82 dots high, about nine sixteenths, which leaves 36 to travel in 7
    // steps. Fractions are dropped: first row 4 gives 36 x 4 / 7 = 20.6, so 20.
    const int expectedTop[] = { 0, 5, 10, 15, 20, 25, 30, 36 };

    for (int first = 0; first < 8; ++first)
    {
        f.screen.firstRow = first;
        const auto& canvas = f.render();
        EXPECT_EQ (litDots (canvas, { 125, 0, 1, 82 }), 82);
        for (int column : { 126, 127 })
        {
            EXPECT_EQ (litDots (canvas, { column, expectedTop[first], 1, 46 }), 46) << first;
            // The same 46 over the full height proves that nothing is lit outside the thumb.
            EXPECT_EQ (litDots (canvas, { column, 0, 1, 82 }), 46) << first;
        }
    }
}

TEST (PatchLcd, TheWheelScrollsAndAClickChoosesTheRowsPatch)
{
    PatchScreen f;
    f.load (sixteenPatches());
    f.processor.selectPatch (0);

    for (int i = 0; i < 3; ++i)
        PanelScreenFixture::wheel (f.screen, true);
    EXPECT_EQ (f.screen.firstRow, 3);
    EXPECT_EQ (f.patch(), 0) << "the wheel never changes the patch";
    EXPECT_EQ (rowLabel (f.render(), 0), "P04 PATCH4");

    // Nine more notches from row 3 would reach 12, but the list stops at 7 with the last patch in
    // view.
    for (int i = 0; i < 9; ++i)
        PanelScreenFixture::wheel (f.screen, true);
    EXPECT_EQ (f.screen.firstRow, 7);

    // Single mode: row 2 (dot rows 19..27) chooses the "patch" parameter.
    f.click (60, 19);
    // Row 2 below first row 7 is patch 9, and the parameter counts from one.
    EXPECT_EQ (f.h.parameterValue ("patch"), 10.0f);

    // The scroll bar's columns are no row.
    f.click (124, 30);
    EXPECT_EQ (f.patch(), 9);

    // Multi mode: the selected part's patch; the "patch" parameter stays.
    f.setMulti (true);
    f.processor.setSelectedPart (2);
    // Fixes the scroll position again, as the change of mode and part may have moved it.
    f.screen.firstRow = 7;
    // Dot row 81 is the last of row 8, the lowest one shown: 7 + 8 = 15.
    f.click (5, 81);
    EXPECT_EQ (f.processor.getPart (2).patch.load(), 15);
    EXPECT_EQ (f.h.parameterValue ("patch"), 10.0f);
}
