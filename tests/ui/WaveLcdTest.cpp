/*
 * Renders the wave display offscreen and compares it dot by dot with pictures worked out in the
 * tests. Disks built in memory are installed through a PanelRig; renderWave then chooses a tone
 * and draws it on a canvas of its own, and litRows turns a column into a set of rows that can be
 * compared with an expected set. The picture has 111 columns, 2 to 112, between a header line and
 * a footer with arrows. Other tests cover the play cursors, the render count and the input that
 * steps through the tones.
 */
#include "ui/WaveLcd.h"

#include "support/LcdTextReader.h"
#include "support/MemoryImageBuilder.h"
#include "support/MouseEvents.h"
#include "ui/PanelRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

using orvane::test::MemoryImageBuilder;
using orvane::test::PanelRig;

namespace
{
constexpr int screenColumns = 115, screenRows = 82;
// Level zero lies on this row; a sample of 1.0 would reach 28 rows above it.
constexpr int centreRow = 42;

ui::LcdCanvas renderWave (OrvanePanel& panel, int tone)
{
    // Set directly, so a test can ask for numbers that no key or click would lead to, such as -1
    // or 96.
    panel.displayedTone = tone;
    ui::LcdCanvas canvas;
    canvas.resize (screenColumns, screenRows);
    panel.waveLcd.render (canvas);
    return canvas;
}

/** Lit rows of a column in the picture area between header and footer. */
std::set<int> litRows (const ui::LcdCanvas& canvas, int column)
{
    std::set<int> lit;
    // Row 9 is the line below the header and the footer's text starts at row 74; both stay out of
    // the result.
    for (int y = 10; y < 74; ++y)
        if (canvas.getDot (column, y))
            lit.insert (y);
    return lit;
}

// Both ends are included; a start beyond the end gives an empty set.
std::set<int> rowRange (int from, int to)
{
    std::set<int> range;
    for (int y = from; y <= to; ++y)
        range.insert (y);
    return range;
}

/** A column showing samples from low to high (already in rows from the centre). */
std::set<int> waveColumn (int lowRows, int highRows)
{
    // Rows count downwards, so the highest sample gives the smallest row: 0 to 10 becomes rows 32
    // to 42, and -10 to 0 becomes 42 to 52.
    return rowRange (centreRow - highRows, centreRow - lowRows);
}

// What a column of silence looks like.
const std::set<int> centreOnly { centreRow };

/** Tone 0 on one block of bank A with points start..end, silent. */
MemoryImageBuilder silentTone (int start, int end, int loop, int loopMode)
{
    MemoryImageBuilder disk;
    disk.tone (0).points (start, end, loop).loopMode (loopMode).dc (0.0f);
    disk.patch (0).mapA (0);
    return disk;
}
} // namespace

TEST (WaveLcd, AShortToneGivesEveryColumnASampleFromInsideItsPoints)
{
    // 50 samples at 100..149 alternating +-0.375 (10.5 rows: halves go to even, so 10);
    // loud samples either side would show if a column read outside the points.
    std::vector<float> samples (200, 0.9f);
    // Only the samples between the points alternate; the 0.9 around them would reach 25 rows from
    // the centre.
    for (int i = 100; i < 150; ++i)
        samples[static_cast<size_t> (i)] = i % 2 == 0 ? 0.375f : -0.375f;
    MemoryImageBuilder disk;
    // Loop mode 2 draws no loop marker, which would otherwise add dots to a column.
    disk.tone (0).points (100, 149, 100).loopMode (2).samples (samples);
    disk.patch (0).mapA (0);
    PanelRig rig;
    rig.install (disk.build());

    const auto canvas = renderWave (rig.panel, 0);
    for (int j = 0; j < 111; ++j)
    {
        SCOPED_TRACE (j);
        // With 111 columns for 50 samples, neighbours share a sample: columns 0 to 2 show sample
        // 100, column 3 shows 101, and column 110 shows 149, the last one.
        const auto sample = 100 + 50 * j / 111;
        EXPECT_EQ (litRows (canvas, j + 2), sample % 2 == 0 ? waveColumn (0, 10) : waveColumn (-10, 0));
    }
    // Columns 1 and 113 lie just outside the picture and stay dark, even the centre row.
    EXPECT_EQ (litRows (canvas, 1), std::set<int> {});
    EXPECT_EQ (litRows (canvas, 113), std::set<int> {});
}

TEST (WaveLcd, AToneFillingAWholeBankShowsEachColumnsMinimumAndMaximum)
{
    constexpr int length = MemoryImageBuilder::samplesPerBank;
    // A fixed seed gives the same samples on each run, so a failure can be repeated.
    juce::Random random (23);
    std::vector<float> samples (length);
    // Levels stay within 0.8, about 22 rows from the centre, which fits between header and footer.
    for (auto& s : samples)
        s = random.nextFloat() * 1.6f - 0.8f;
    MemoryImageBuilder disk;
    disk.tone (0)
        .blocks (0, 0, MemoryImageBuilder::blocksPerBank)
        .points (0, length - 1, 0)
        .loopMode (3)
        .samples (samples);
    disk.patch (0).mapA (0);
    PanelRig rig;
    rig.install (disk.build());

    // The expected values come from the installed memory and not from the list above, so rounding
    // on the way into the disk format affects both sides alike. The pointer is good only while the
    // rig keeps this memory.
    const auto* wave = rig.h.processor.getMemory()->tones[0].wave;
    const auto canvas = renderWave (rig.panel, 0);
    for (int j = 0; j < 111; ++j)
    {
        SCOPED_TRACE (j);
        // The product is formed in 64 bits before the division. One column ends where the next
        // begins, so no sample is skipped or counted twice.
        const auto from = wave + static_cast<std::int64_t> (length) * j / 111;
        const auto to = wave + static_cast<std::int64_t> (length) * (j + 1) / 111;
        // Zero is included, so a column whose samples all lie on one side still reaches the centre
        // line.
        const auto low = std::min (0.0f, *std::min_element (from, to));
        const auto high = std::max (0.0f, *std::max_element (from, to));
        // lrint rounds halves to the even row, as in the 10.5 of the short tone above.
        EXPECT_EQ (litRows (canvas, j + 2),
                   waveColumn (static_cast<int> (std::lrint (low * 28)), static_cast<int> (std::lrint (high * 28))));
    }
}

TEST (WaveLcd, LoopMarkerOnlyForForwardAndAlternatingLoops)
{
    // 1000 samples from 500: loop point 800 sits at column (300 x 111 / 1000) + 2 = 35.
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (mode);
        PanelRig rig;
        rig.install (silentTone (500, 1499, 800, mode).build());
        const auto canvas = renderWave (rig.panel, 0);

        std::set<int> marker = centreOnly;
        // Modes 0 and 1 loop forwards and alternately. Their marker is a dotted line on every
        // second row from 12 to 70; the centre row 42 falls on the same pattern.
        if (mode < 2)
            for (int y = 12; y <= 70; y += 2)
                marker.insert (y);
        EXPECT_EQ (litRows (canvas, 35), marker);
        for (int x = 2; x <= 112; ++x)
        {
            if (x != 35)
            {
                // No other column may carry a marker, in the looping modes as well.
                EXPECT_EQ (litRows (canvas, x), centreOnly) << "column " << x;
            }
        }
    }
}

TEST (WaveLcd, PlayCursorsInvertTheirColumnWithinTheTonesPoints)
{
    // 1000 samples from 500: sample 800 is at column 35, as is 801; 1499 is at column 112.
    const auto cursor = [] (int column)
    {
        // Inverting a silent column lights rows 11 to 72 and leaves a gap at the centre.
        auto dots = rowRange (11, 72);
        dots.erase (centreRow); // the centre line inverted
        return std::pair { column, dots };
    };
    const struct
    {
        std::vector<int> positions;
        // Cursors on the same column invert it in turn, so two cancel out, even for different
        // samples such as 800 and 801, and three look like one. Positions outside 500 to 1499 draw
        // nothing.
        std::vector<std::pair<int, std::set<int>>> columns; // every other column shows only the centre line
    } cases[] = {
        { { 800 }, { cursor (35) } }, { { 500, 1499 }, { cursor (2), cursor (112) } },
        { { 499, 1500, -3 }, {} },    { { 800, 800 }, {} },
        { { 800, 801 }, {} },         { { 800, 800, 800 }, { cursor (35) } },
    };

    PanelRig rig;
    // Mode 2 again, so the columns differ only by the cursors.
    rig.install (silentTone (500, 1499, 500, 2).build());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.positions));
        // A new list replaces the old one, so no cursor is left from the case before.
        rig.panel.waveLcd.setPlayPositions (c.positions);
        const auto canvas = renderWave (rig.panel, 0);
        for (int x = 0; x < screenColumns; ++x)
        {
            // Outside the picture's columns not even the centre line is expected.
            auto expected = x >= 2 && x <= 112 ? centreOnly : std::set<int> {};
            for (const auto& [column, dots] : c.columns)
                if (column == x)
                    expected = dots;
            EXPECT_EQ (litRows (canvas, x), expected) << "column " << x;
        }
    }
}

TEST (WaveLcd, PlayPositionsAreKeptSortedAndAnUnchangedListDoesNotRenderAgain)
{
    MemoryImageBuilder disk;
    disk.tone (0);
    disk.patch (0).mapA (0);
    PanelRig rig;
    rig.install (disk.build());
    auto& lcd = rig.panel.waveLcd;

    lcd.setPlayPositions ({ 900, 20, 400 });
    EXPECT_EQ (lcd.playPositions, (std::vector<int> { 20, 400, 900 }));
    // This paint uses up the redraw caused by the first list, which makes the count a fair
    // starting point.
    const auto renders = PanelRig::rendersAfterPaint (lcd);

    // The same positions in another order are equal once sorted, so the picture already drawn is
    // kept.
    lcd.setPlayPositions ({ 400, 900, 20 });
    EXPECT_EQ (PanelRig::rendersAfterPaint (lcd), renders);
    lcd.setPlayPositions ({ 400, 20 });
    // A shorter list is a real change and costs exactly one more render.
    EXPECT_EQ (PanelRig::rendersAfterPaint (lcd), renders + 1);
}

TEST (WaveLcd, HeaderAndFooterOfAPresentTone)
{
    const struct
    {
        // Tones are shown counting from one, banks 0 and 1 as A and B, and the rate in thousands.
        // The length counts both end points: (12287 - 112 + 1) / 15000 = 0.81 s. Key 60 is C4,
        // which makes key 0 C-1.
        int tone, bank, blocks, rate, start, end, loopMode, rootKey;
        std::string name;
        // The name takes exactly eight characters, cut or padded, so the bank and rate stay in the
        // same place.
        juce::String header, footer;
    } cases[] = {
        { 0, 0, 2, 30000, 0, 14999, 0, 60, "STRINGS", "T01 STRINGS  A30", "FWD 0.50s C4" },
        { 11, 1, 1, 15000, 112, 12287, 3, 71, "LONGERNAME", "T12 LONGERNA B15", "REV 0.81s B4" },
        { 31, 0, 1, 30000, 0, 12287, 1, 0, "X", "T32 X        A30", "ALT 0.41s C-1" },
        // The footer is cut after 16 characters, clear of the right arrow.
        { 30, 1, 18, 15000, 0, 221183, 2, 1, "", "T31          B15", "1SHOT 14.75s C#-" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.header);
        MemoryImageBuilder disk;
        disk.tone (c.tone)
            .name (c.name)
            .blocks (c.bank, 0, c.blocks)
            .sampleRate (c.rate)
            .points (c.start, c.end, c.start)
            .loopMode (c.loopMode)
            .rootKey (c.rootKey)
            .sine (100.0);
        disk.patch (0).mapA (c.tone);
        PanelRig rig;
        rig.install (disk.build());

        const auto canvas = renderWave (rig.panel, c.tone);
        const LcdTextReader text (canvas);
        EXPECT_EQ (text.readRow (1, 1), c.header);
        // Sixteen characters of 6 dots from column 8 end before column 104, and the right arrow
        // starts at 110.
        EXPECT_EQ (text.read (8, 74, 16).trimEnd(), c.footer);
        EXPECT_EQ (text.charAt (0, 74), '<');
        EXPECT_EQ (text.charAt (110, 74), '>');
        for (int x = 0; x < screenColumns; ++x)
            EXPECT_TRUE (canvas.getDot (x, 9));
    }
}

TEST (WaveLcd, RomEmptyAndNoToneFaces)
{
    MemoryImageBuilder disk;
    disk.tone (0).name ("PIANO").sine (50.0);
    // ROM tones follow the 32 disk tones: number 4 is tone 36, shown as R37.
    disk.romTone (4).name ("ROMBASS");
    disk.patch (0).mapA (0);
    PanelRig rig;
    rig.install (disk.build());

    const auto rom = renderWave (rig.panel, 36);
    const LcdTextReader romText (rom);
    EXPECT_EQ (romText.readRow (1, 1), "R37 ROMBASS");
    // The word is dark on a lit box over columns 37 to 76, hence the inverted reading.
    EXPECT_EQ (LcdTextReader (rom, false).read (38, 20, 6), "SILENT");
    EXPECT_TRUE (rom.getDot (37, 19) && rom.getDot (76, 27) && ! rom.getDot (77, 27));
    EXPECT_EQ (romText.readRow (4, 34), "W-30 ROM TONE:");
    EXPECT_EQ (romText.readRow (4, 44), "ITS WAVE IS IN THE");
    EXPECT_EQ (romText.readRow (4, 53), "W-30'S OWN ROM,");
    EXPECT_EQ (romText.readRow (4, 62), "NOT ON THE DISK.");
    // Column 2 lies left of the text, so a centre line would show up here.
    EXPECT_EQ (litRows (rom, 2), std::set<int> {}); // no centre line

    const auto empty = renderWave (rig.panel, 5);
    const LcdTextReader emptyText (empty);
    EXPECT_EQ (emptyText.readRow (1, 1), "T06"); // eight blanks for the missing name, no bank or rate
    EXPECT_EQ (emptyText.read (40, 38, 5), "EMPTY");
    EXPECT_EQ (litRows (empty, 2), std::set<int> {});

    for (const auto* face : { &rom, &empty })
    {
        // Faces without a wave keep their arrows, so the user can step on from them.
        EXPECT_EQ (LcdTextReader (*face).charAt (0, 74), '<');
        EXPECT_EQ (LcdTextReader (*face).charAt (110, 74), '>');
    }

    // One number below the first tone and one too high to be a tone.
    for (const auto tone : { -1, 96 })
    {
        SCOPED_TRACE (tone);
        const auto none = renderWave (rig.panel, tone);
        EXPECT_EQ (LcdTextReader (none).readRow (1, 1), "NO TONE");
        for (int x = 0; x < screenColumns; ++x)
        {
            EXPECT_TRUE (none.getDot (x, 9));
            EXPECT_EQ (litRows (none, x), std::set<int> {}); // no arrows, no picture
        }
    }

    // Without a disk, tone 0, valid elsewhere, gives the same face.
    orvane::test::ProcessorHarness unrig;
    OrvanePanel panel (unrig.processor);
    EXPECT_EQ (LcdTextReader (renderWave (panel, 0)).readRow (1, 1), "NO TONE");
}

TEST (WaveLcd, KeysWheelAndClicksStepOneTone)
{
    // Three tones leave room to step both ways from tone 1, so the ends of the list play no part.
    MemoryImageBuilder disk;
    for (int t = 0; t < 3; ++t)
        disk.tone (t).sine (50.0);
    disk.patch (0).mapA (0);
    PanelRig rig;
    rig.install (disk.build());
    auto& lcd = rig.panel.waveLcd;
    const auto half = static_cast<float> (lcd.getWidth()) / 2.0f;
    // The helpers return the event to be sent later, so the table can be built first and nothing
    // reaches the display before the loop runs it. The key code and modifiers are copied, as the
    // outer call has ended by then.
    const auto key = [&lcd] (int code, juce::ModifierKeys mods = {})
    { return [&lcd, code, mods] { return lcd.keyPressed (juce::KeyPress (code, mods, 0)); }; };
    const auto wheel = [&lcd] (float deltaY, bool smooth)
    {
        return [&lcd, deltaY, smooth]
        {
            juce::MouseWheelDetails details { 0.0f, deltaY, false, smooth, false };
            lcd.mouseWheelMove (orvane::test::mouseEventAt (lcd, { 10.0f, 10.0f }), details);
            // Mouse handlers return nothing; the fixed true only fits them into the same table as
            // the keys.
            return true;
        };
    };
    const auto click = [&lcd] (float x)
    {
        return [&lcd, x]
        {
            lcd.mouseDown (orvane::test::mouseEventAt (lcd, { x, 150.0f }));
            return true;
        };
    };

    const struct
    {
        const char* what;
        std::function<bool()> event;
        bool handled;
        // A smooth wheel step is 1/14: -0.05 is 0.7 of a step and moves nothing, while three steps
        // at once still move by one tone. Wheel up goes to the earlier tone. A click exactly at
        // half the width counts as right.
        int tone; // from tone 1
    } cases[] = {
        { "Left", key (juce::KeyPress::leftKey), true, 0 },
        { "Up", key (juce::KeyPress::upKey), true, 0 },
        { "Right", key (juce::KeyPress::rightKey), true, 2 },
        { "Down", key (juce::KeyPress::downKey), true, 2 },
        { "Shift+Left", key (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier), false, 1 },
        { "Ctrl+Right", key (juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier), false, 1 },
        { "Alt+Down", key (juce::KeyPress::downKey, juce::ModifierKeys::altModifier), false, 1 },
        { "Return", key (juce::KeyPress::returnKey), false, 1 },
        { "wheel under one step", wheel (-0.05f, true), true, 1 },
        { "wheel of three steps down", wheel (-3.0f / 14.0f, true), true, 2 },
        { "wheel up", wheel (0.5f, false), true, 0 },
        { "click left of half", click (half - 0.5f), true, 0 },
        { "click at half", click (half), true, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from tone 1 again, whatever the one before it did.
        rig.panel.displayedTone = 1;
        // The event runs inside this check, so the tone can be compared only after it.
        EXPECT_EQ (c.event(), c.handled);
        EXPECT_EQ (rig.panel.displayedTone, c.tone);
    }
}
