/*
 * Checks the middle screen by rendering it to a dot canvas and reading text and lit dots back, as
 * the part table in Multi mode and as the tone list in Single mode. The expected positions share
 * one layout: a header, a line at dot row 9, then eight rows of nine dots, so row k starts at dot
 * row 9 * k + 10. Mouse and key events go straight to the screen, and their effect is read from
 * the processor, the panel's displayed tone and the broadcasts taken since the last drain.
 */
#include "ui/MiddleLcd.h"

#include "support/LcdTextReader.h"
#include "ui/PanelScreenFixture.h"

#include <gtest/gtest.h>

using uitest::PanelScreenFixture;
using Builder = PanelScreenFixture::Builder;
using uitest::litDots;

namespace
{
struct MiddleScreen : PanelScreenFixture
{
    // The reference can bind here because the fixture base, which owns the panel, is constructed
    // before this struct's members.
    ui::MiddleLcd& screen = panel.middleLcd;
    ui::LcdCanvas canvas;

    const ui::LcdCanvas& render() { return PanelScreenFixture::render (screen, canvas); }
    juce::MouseEvent at (int column, int row) { return mouseAt (screen, atDot (column, row)); }
    void click (int column, int row) { screen.mouseDown (at (column, row)); }

    // Channel and patch count from 0 and channel -1 means off, so (1, 9, 2) shows up in the table
    // as part B, channel 10, patch P03.
    void setPart (int k, int channel, int patch, float level)
    {
        processor.setPartChannel (k, channel);
        processor.setPartPatch (k, patch);
        processor.setPartLevel (k, level);
    }

    float level (int k) const { return processor.getPart (k).level.load(); }

    /** Multi mode on a memory whose only named patch is patch. */
    void loadMulti (int patch, const std::string& name)
    {
        Builder b;
        b.tone (0);
        b.patch (patch).name (name);
        load (b);
        setMulti (true);
    }
};

/** List row k's text (23 cells), trailing blanks dropped; lit = false reads an inverted row. */
juce::String rowText (const ui::LcdCanvas& canvas, int k, bool lit = true)
{
    // The text starts one dot below the row's top, at 9 * k + 11. An inverted row has unlit
    // letters on a lit ground, so reading it with lit = true would not find its text.
    return LcdTextReader (canvas, lit).read (1, 9 * k + 11, 23).trimEnd();
}

/** Part table row k's text, left of the level bar. */
juce::String partText (const ui::LcdCanvas& canvas, int k, bool lit = true)
{
    // Stops after 19 cells because the dots of the level bar would otherwise be read as
    // characters.
    return LcdTextReader (canvas, lit).read (1, 9 * k + 11, 19).trimEnd();
}

juce::String header (const ui::LcdCanvas& canvas)
{
    return LcdTextReader (canvas).read (1, 1, 23).trimEnd();
}

/** Lit dots of one column from row 10 down, as a [first, last] run; {-1, -1} when none. */
std::pair<int, int> thumbRows (const ui::LcdCanvas& canvas, int column)
{
    // Keeps the outermost lit rows and ignores gaps between them. Starting at row 10 leaves out
    // the header and the line at row 9, which would otherwise count as the start of the run.
    int first = -1, last = -1;
    for (int y = 10; y < canvas.height; ++y)
        if (canvas.getDot (column, y))
        {
            first = first < 0 ? y : first;
            last = y;
        }
    return { first, last };
}

/** An S-550 memory (32 tones) or a W-30 one (96): tone 0 "PIANO" bank A 30 kHz on C4,
    tone 1 bank B 15 kHz on C#4, tone 2 absent; patch 0 "GRAND" plays tone 1. */
Builder toneMemory (Builder::Machine machine)
{
    Builder b;
    b.machine (machine);
    b.tone (0).name ("PIANO");
    // Differs from tone 0 in bank, rate and key, so a column that ignored the tone's own values
    // would show. Patch 0 plays this tone, which makes it the displayed one after loading.
    b.tone (1).name ("STRINGS").blocks (1, 0, 1).sampleRate (15000).rootKey (61);
    b.patch (0).name ("GRAND").mapA (1);
    return b;
}
} // namespace

TEST (MiddleLcd, PartTableShowsChannelsPatchesFlashesAndLevelBars)
{
    MiddleScreen f;
    f.loadMulti (2, "BASS");
    f.setPart (0, 0, 0, 0.0f);
    f.setPart (1, 9, 2, 0.5f);
    f.setPart (2, 15, 15, 1.0f);
    f.setPart (3, 3, 0, 0.75f); // 16.5 columns: halves go to even
    f.setPart (4, -1, 0, 1.0f);
    f.setPart (5, 0, 0, 0.5f);
    f.processor.setSelectedPart (5);
    // Two different nonzero counts: the star depends on the count being above zero, not on its
    // size, and it also appears on part E, which is off.
    f.panel.partFlash[1] = 2;
    f.panel.partFlash[4] = 1;
    const auto& canvas = f.render();

    EXPECT_EQ (header (canvas), "PT CH PATCH         LVL");
    EXPECT_EQ (litDots (canvas, { 0, 9, 144, 1 }), 144);

    EXPECT_EQ (partText (canvas, 0), "A  1 P01");
    EXPECT_EQ (partText (canvas, 1), "B*10 P03 BASS");
    EXPECT_EQ (partText (canvas, 2), "C 16 P16");
    EXPECT_EQ (partText (canvas, 4), "E*--");
    EXPECT_EQ (partText (canvas, 5, false), "F  1 P01") << "the selected row is inverted";

    // Lit columns out of 22 for parts A to D: 0.5 gives 11, 1.0 gives 22 and 0.75 gives 16.5,
    // which rounds to 16.
    const int filled[] = { 0, 11, 22, 16 };
    for (int k = 0; k < 4; ++k)
    {
        const auto top = 9 * k + 10;
        // The inside of the bar is columns 119 to 140 over three rows. This count covers the whole
        // inside and the next one just the first filled columns; both being equal proves that no
        // lit dot lies further right.
        EXPECT_EQ (litDots (canvas, { 119, top + 3, 22, 3 }), 3 * filled[k]) << k;
        EXPECT_EQ (litDots (canvas, { 119, top + 3, filled[k], 3 }), 3 * filled[k]) << k << ": fills from the left";
        // The frame's top and bottom edges are 24 dots each, 48 together, and are drawn even at
        // level 0.
        EXPECT_EQ (litDots (canvas, { 118, top + 2, 24, 1 }) + litDots (canvas, { 118, top + 6, 24, 1 }), 48) << k;
    }
    EXPECT_EQ (litDots (canvas, { 100, 9 * 4 + 10, 44, 9 }), 0) << "an off part has no bar";

    // On the selected row the bar is inverted too: an unlit frame and fill, the rest of the inside lit.
    EXPECT_EQ (litDots (canvas, { 118, 9 * 5 + 12, 24, 5 }), 11 * 3);
    // Level 0.5 leaves columns 119 to 129 unlit and 130 to 140 lit, 11 * 3 = 33 dots. The wider
    // count above is the same 33, so the frame contributes none.
    EXPECT_EQ (litDots (canvas, { 130, 9 * 5 + 13, 11, 3 }), 11 * 3);
}

TEST (MiddleLcd, PartTableWithoutAMemoryHasEightRowsWithBlankNames)
{
    MiddleScreen f;
    f.setMulti (true);
    for (int k = 0; k < 8; ++k)
        f.setPart (k, k, k, 1.0f);
    // Selecting the last part keeps rows 0 to 6 upright for the loop below; row 7 has to be read
    // inverted.
    f.processor.setSelectedPart (7);
    const auto& canvas = f.render();

    // Builds the expected text from k: for k = 2 it is "C  3 P03". The fixed "P0" works because
    // the numbers stay below 10.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (partText (canvas, k), juce::String::charToString ('A' + k) + " "
                                             + juce::String (k + 1).paddedLeft (' ', 2) + " P0" + juce::String (k + 1));
    EXPECT_EQ (partText (canvas, 7, false), "H  8 P08");
}

TEST (MiddleLcd, LevelBarFollowsAClickAndTheDragUntilMouseUp)
{
    MiddleScreen f;
    f.setMulti (true);
    f.setPart (1, 0, 0, 1.0f);

    // Dot row 23 lies in row 1, which spans 19 to 27. Column 130 is 11 columns into the bar, and
    // 11 / 22 gives level 0.5.
    f.click (130, 9 * 1 + 14);
    EXPECT_EQ (f.processor.getSelectedPart(), 1);
    EXPECT_EQ (f.screen.dragPart, 1);
    EXPECT_FLOAT_EQ (f.level (1), 0.5f);
    EXPECT_GT (f.takeBroadcasts(), 0) << "setPartLevel sends none itself";

    // The drag follows outside the bar and the screen, clamped.
    f.screen.mouseDrag (f.at (-50, 70));
    // Dot row 70 belongs to part G, yet part B's level moves: dragPart holds the part that was
    // pressed, and the pointer's row no longer matters.
    EXPECT_FLOAT_EQ (f.level (1), 0.0f);
    f.screen.mouseDrag (f.at (500, -20));
    EXPECT_FLOAT_EQ (f.level (1), 1.0f);
    f.screen.mouseDrag (f.at (124, 14));
    // (124 - 119) / 22 = 5 / 22, measured from the bar's inside edge and not from its frame at
    // 118.
    EXPECT_FLOAT_EQ (f.level (1), 5.0f / 22.0f);
    EXPECT_GT (f.takeBroadcasts(), 0);

    f.screen.mouseUp (f.at (124, 14));
    // Clearing dragPart ends the gesture, so the next drag event, far to the right, must leave the
    // level at 5 / 22 instead of raising it to 1.
    EXPECT_EQ (f.screen.dragPart, -1);
    f.screen.mouseDrag (f.at (500, 14));
    EXPECT_FLOAT_EQ (f.level (1), 5.0f / 22.0f);

    // An off part's row still selects it; left of the channel column nothing more happens.
    f.setPart (6, -1, 0, 1.0f);
    f.click (5, 9 * 6 + 12);
    EXPECT_EQ (f.processor.getSelectedPart(), 6);
    EXPECT_EQ (f.screen.dragPart, -1);

    // The header row is no part.
    f.click (130, 9);
    // Dot row 9 is the line under the header, the last one before row 0 begins, so it must not
    // select part A even at a column inside the bar.
    EXPECT_EQ (f.processor.getSelectedPart(), 6);
}

TEST (MiddleLcd, ChannelAndPatchMenusTickTheCurrentChoiceAndStoreTheNewOne)
{
    MiddleScreen f;
    f.loadMulti (3, "ORGAN");
    f.setPart (2, 4, 3, 1.0f);
    // Drains what the setup sent, so that the counts below belong to the menu choices alone.
    f.takeBroadcasts();

    const auto channels = f.screen.makeChannelMenu (2);
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (channels); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.text);
        // Item ids are channel + 2, because 0 stands for a dismissed menu and 1 for Off. Channel 4
        // is therefore ticked at id 6.
        EXPECT_EQ (item.isTicked, item.itemID == 6) << item.text;
        EXPECT_TRUE (item.isEnabled);
    }
    ASSERT_EQ (texts.size(), 17);
    EXPECT_EQ (texts[0], "Off");
    EXPECT_EQ (texts[1], "Channel 1");
    EXPECT_EQ (texts[16], "Channel 16");

    f.screen.channelMenuChosen (2, 0);
    EXPECT_EQ (f.processor.getPart (2).channel.load(), 4) << "a dismissed menu changes nothing";
    EXPECT_EQ (f.takeBroadcasts(), 0);

    // Id 1 maps back to channel -1, and id 17 below to 17 - 2 = 15, the last channel.
    f.screen.channelMenuChosen (2, 1);
    EXPECT_EQ (f.processor.getPart (2).channel.load(), -1);
    EXPECT_GT (f.takeBroadcasts(), 0);
    f.screen.channelMenuChosen (2, 17);
    EXPECT_EQ (f.processor.getPart (2).channel.load(), 15);

    int items = 0;
    const auto patches = f.screen.makePatchMenu (2);
    for (juce::PopupMenu::MenuItemIterator it (patches); it.next(); ++items)
    {
        const auto& item = it.getItem();
        // Patch ids are patch + 1, as there is no Off entry: patch 3 is ticked at id 4 and reads
        // P04.
        EXPECT_EQ (item.isTicked, item.itemID == 4) << item.text;
        if (item.itemID == 4)
        {
            EXPECT_EQ (item.text, "P04  ORGAN");
        }
        if (item.itemID == 16)
        {
            EXPECT_EQ (item.text, "P16") << "an unnamed patch shows its number only";
        }
    }
    EXPECT_EQ (items, 16);

    f.screen.patchMenuChosen (2, 0);
    EXPECT_EQ (f.processor.getPart (2).patch.load(), 3);
    f.screen.patchMenuChosen (2, 16);
    EXPECT_EQ (f.processor.getPart (2).patch.load(), 15);
    EXPECT_GT (f.takeBroadcasts(), 0);
}

TEST (MiddleLcd, KeysSelectPartsChangeLevelsAndStartTonePlay)
{
    enum Memory
    {
        none,
        s550,
        w30
    };
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    // Each case sets up one state, presses one key and lists the full result. Left and right
    // change the level by 1/16, so 0.5 becomes 0.4375 and 0.97 stops at 1. Page keys move eight
    // tones and stop at the ends: 28 goes to 31, 9 to 1. With no displayed tone (-1), down lands
    // on 1, as it would from tone 0.
    const struct
    {
        Memory memory;
        bool multi;
        int key;
        juce::ModifierKeys mods;
        int start;   // Multi: selected part; Single: displayed tone
        float level; // the selected part's level before the key
        // A handled key counts as handled even at a limit: up on part 0 changes nothing but is
        // still consumed. Keys with shift or alt, and keys pressed without a memory, are passed
        // on.
        bool handled;
        // Expected state after the key; tonePlay is -1 where no tone play may start.
        int part, tonePlay;
        float levelAfter;
    } cases[] = {
        { s550, true, juce::KeyPress::leftKey, {}, 0, 0.0f, true, 0, -1, 0.0f },
        { s550, true, juce::KeyPress::rightKey, {}, 0, 0.97f, true, 0, -1, 1.0f },
        { s550, true, juce::KeyPress::leftKey, {}, 3, 0.5f, true, 3, -1, 0.4375f },
        { s550, true, juce::KeyPress::upKey, {}, 0, 1.0f, true, 0, -1, 1.0f },
        { s550, true, juce::KeyPress::downKey, {}, 7, 1.0f, true, 7, -1, 1.0f },
        { s550, true, juce::KeyPress::downKey, {}, 3, 1.0f, true, 4, -1, 1.0f },
        { s550, true, juce::KeyPress::rightKey, shift, 3, 0.5f, false, 3, -1, 0.5f },
        { s550, true, juce::KeyPress::homeKey, {}, 3, 0.5f, false, 3, -1, 0.5f },
        { none, true, juce::KeyPress::downKey, {}, 3, 0.5f, false, 3, -1, 0.5f },
        { s550, false, juce::KeyPress::endKey, {}, 1, 1.0f, true, 0, 31, 1.0f },
        { w30, false, juce::KeyPress::endKey, {}, 1, 1.0f, true, 0, 95, 1.0f },
        { s550, false, juce::KeyPress::homeKey, {}, 5, 1.0f, true, 0, 0, 1.0f },
        { s550, false, juce::KeyPress::downKey, {}, 1, 1.0f, true, 0, 2, 1.0f },
        { s550, false, juce::KeyPress::downKey, {}, -1, 1.0f, true, 0, 1, 1.0f },
        { s550, false, juce::KeyPress::upKey, {}, 0, 1.0f, true, 0, 0, 1.0f },
        { s550, false, juce::KeyPress::pageDownKey, {}, 28, 1.0f, true, 0, 31, 1.0f },
        { s550, false, juce::KeyPress::pageUpKey, {}, 9, 1.0f, true, 0, 1, 1.0f },
        { s550, false, juce::KeyPress::returnKey, {}, 6, 1.0f, true, 0, 6, 1.0f },
        { s550, false, juce::KeyPress::leftKey, {}, 6, 1.0f, false, 0, -1, 1.0f },
        { s550, false, juce::KeyPress::endKey, alt, 6, 1.0f, false, 0, -1, 1.0f },
        { none, false, juce::KeyPress::endKey, {}, 6, 1.0f, false, 0, -1, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("multi ") + (c.multi ? "1" : "0") + " key " + juce::String (c.key) + " from "
                      + juce::String (c.start));
        MiddleScreen f;
        if (c.memory != none)
            f.load (toneMemory (c.memory == w30 ? Builder::Machine::W30 : Builder::Machine::S550));
        f.setMulti (c.multi);
        // Single cases keep part 0 selected, and their start value goes to displayedTone instead.
        const auto part = c.multi ? c.start : 0;
        f.processor.setSelectedPart (part);
        f.setPart (part, 0, 0, c.level);
        // Loading, switching the mode and setting the part may broadcast, so the count has to
        // start at zero here for the last check of the loop.
        f.takeBroadcasts();
        // Must come after load, which picks a displayed tone of its own from the first used patch.
        f.panel.displayedTone = c.multi ? 0 : c.start;

        EXPECT_EQ (PanelScreenFixture::press (f.screen, c.key, c.mods), c.handled);
        EXPECT_EQ (f.processor.getSelectedPart(), c.part);
        // Looks at the part that was selected before the key, so moving from part 3 to 4 also
        // proves that part 3 kept its level.
        EXPECT_FLOAT_EQ (f.level (part), c.levelAfter);
        EXPECT_EQ (f.processor.getTonePlay(), c.tonePlay);
        if (c.tonePlay >= 0)
        {
            EXPECT_EQ (f.panel.displayedTone, c.tonePlay);
        }
        EXPECT_EQ (f.takeBroadcasts() > 0, c.handled);
    }
}

TEST (MiddleLcd, ToneListShowsRamTonesWithBankRateAndKey)
{
    MiddleScreen f;
    f.load (toneMemory (Builder::Machine::S550));
    ASSERT_EQ (f.processor.getTonePlay(), -1);
    // Patch 0 plays tone 1 on its keys, so tone 1 is displayed although tone 0 exists too.
    ASSERT_EQ (f.panel.displayedTone, 1);
    const auto& canvas = f.render();

    EXPECT_EQ (header (canvas), "TONE         BNK KEY");
    EXPECT_EQ (rowText (canvas, 0), "T01 PIANO    A30 C4");
    EXPECT_EQ (rowText (canvas, 1, false), "T02 STRINGS  B15 C#4")
        << "the displayed tone is inverted without tone play";
    EXPECT_EQ (rowText (canvas, 2), "T03 -");

    // The bank and rate stand under BNK, the note under KEY.
    const LcdTextReader text (canvas);
    EXPECT_EQ (text.find ("A30").x, text.find ("BNK").x);
    EXPECT_EQ (text.find ("C4").x, text.find ("KEY").x);

    // The badge spans columns 0..139 of its nine rows, left of the scroll bar.
    EXPECT_EQ (litDots (canvas, { 0, 19, 1, 9 }), 9);
    EXPECT_EQ (litDots (canvas, { 139, 19, 1, 9 }), 9);
    // Column 140 stays dark as a gap over the 8 * 9 = 72 list rows, and column 141 is the unbroken
    // edge of the scroll bar.
    EXPECT_EQ (litDots (canvas, { 140, 10, 1, 72 }), 0);
    EXPECT_EQ (litDots (canvas, { 141, 10, 1, 72 }), 72);
}

TEST (MiddleLcd, ToneListLengthScrollBarAndWheelClamp)
{
    const struct
    {
        Builder::Machine machine;
        int total;
        juce::String lastRow;
        // The thumb covers the visible share of the 72 rows: 72 * 8 / 32 = 18 and 72 * 8 / 96 = 6.
        int thumbLength;
    } cases[] = {
        { Builder::Machine::S550, 32, "T32 -", 18 },
        { Builder::Machine::W30, 96, "R96 -        ROM", 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.total);
        MiddleScreen f;
        f.load (toneMemory (c.machine));
        EXPECT_EQ (f.screen.toneCount(), c.total);
        EXPECT_EQ (thumbRows (f.render(), 142), std::make_pair (10, 10 + c.thumbLength - 1));

        // The highest first row that still fills eight rows: 24 of 32 tones, 88 of 96.
        const auto last = c.total - 8;
        f.screen.firstRow = last - 3;
        for (int i = 0; i < 10; ++i)
            PanelScreenFixture::wheel (f.screen, true);
        // Ten steps of one row from last - 3 end at last + 7. The overshoot remains until the next
        // render brings firstRow back to last, which the checks below show.
        EXPECT_EQ (f.screen.firstRow, last + 7) << "the wheel does not clamp";
        EXPECT_EQ (f.processor.getTonePlay(), -1) << "the wheel never starts tone play";

        const auto& canvas = f.render();
        EXPECT_EQ (f.screen.firstRow, last);
        EXPECT_EQ (rowText (canvas, 7), c.lastRow);
        // At the end of the list the thumb touches row 81: rows 64 to 81 for 32 tones, 76 to 81
        // for 96.
        EXPECT_EQ (thumbRows (canvas, 143), std::make_pair (81 - c.thumbLength + 1, 81));

        // Halfway: (72 - L) x first row / (total - 8).
        f.screen.firstRow = last / 2;
        // For 32 tones this is 10 + 54 * 12 / 24 = 37, for 96 it is 10 + 66 * 44 / 88 = 43.
        EXPECT_EQ (thumbRows (f.render(), 142).first, 10 + (72 - c.thumbLength) * (last / 2) / last);
    }

    MiddleScreen w30;
    w30.load (toneMemory (Builder::Machine::W30));
    // Places the border between RAM and ROM tones in view: row 1 is tone 31 and row 2 is tone 32.
    // The number runs on across it, from T32 to R33.
    w30.screen.firstRow = 30;
    const auto& canvas = w30.render();
    EXPECT_EQ (rowText (canvas, 1), "T32 -");
    EXPECT_EQ (rowText (canvas, 2), "R33 -        ROM");
}

TEST (MiddleLcd, ClickingAToneStartsTonePlayAndTheWheelIsIgnoredInMulti)
{
    MiddleScreen f;
    f.load (toneMemory (Builder::Machine::S550));
    f.screen.firstRow = 10;

    // Dot row 39 lies in list row 3, and with firstRow 10 that is tone 13.
    f.click (40, 9 * 3 + 12);
    EXPECT_EQ (f.processor.getTonePlay(), 13);
    EXPECT_EQ (f.panel.displayedTone, 13);
    EXPECT_GT (f.takeBroadcasts(), 0);

    f.click (40, 5); // the header
    EXPECT_EQ (f.processor.getTonePlay(), 13);

    f.setMulti (true);
    // Read after the mode switch, so a difference could come from nothing but the wheel.
    const auto first = f.screen.firstRow;
    PanelScreenFixture::wheel (f.screen, true);
    EXPECT_EQ (f.screen.firstRow, first);
}
