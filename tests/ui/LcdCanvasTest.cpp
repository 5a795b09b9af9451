/*
 * Tests the dot canvas from single dots up to text, then the font table and the text reader that
 * other screen tests rely on. Canvases are small enough to count lit dots, which also exposes dots
 * drawn in the wrong place. Text is drawn and then read back through the reader, so the glyph test
 * compares raw dot rows with literal values to have a check that does not pass through it.
 */
#include "ui/LcdCanvas.h"

#include "resources/LcdFont5x7.h"
#include "support/LcdTextReader.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace
{
ui::LcdCanvas makeCanvas (int width, int height)
{
    ui::LcdCanvas canvas;
    canvas.resize (width, height);
    return canvas;
}

// Dots are stored as 0 or 1, so their sum is the number lit.
int litCount (const ui::LcdCanvas& canvas)
{
    int count = 0;
    for (auto dot : canvas.dots)
        count += dot;
    return count;
}

/** The 7 rows of the glyph drawn at (x, y), bit 4 = leftmost column. */
std::array<int, 7> glyphRowsAt (const ui::LcdCanvas& canvas, int x, int y)
{
    std::array<int, 7> rows {};
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 5; ++j)
            rows[static_cast<size_t> (i)] |= (canvas.getDot (x + j, y + i) ? 1 : 0) << (4 - j);
    return rows;
}
} // namespace

TEST (LcdCanvas, DotsOutsideTheCanvasAreIgnoredAndReadUnlit)
{
    auto canvas = makeCanvas (4, 3);
    // One point lies just past each edge. Without a bounds check (4, 0) would land on index 4,
    // which is dot (0, 1), and the count below would show it.
    for (auto [x, y] : { std::pair { -1, 0 }, { 0, -1 }, { 4, 0 }, { 0, 3 } })
    {
        canvas.setDot (x, y, true);
        EXPECT_FALSE (canvas.getDot (x, y));
    }
    EXPECT_EQ (litCount (canvas), 0);

    canvas.setDot (3, 2, true);
    EXPECT_TRUE (canvas.getDot (3, 2));
    // 3 + 2 * 4 = 11 is the last of the 12 dots.
    EXPECT_EQ (canvas.dots[3 + 2 * 4], 1); // row-major
}

TEST (LcdCanvas, LinesIncludeBothEndsAndRectanglesClip)
{
    struct Case
    {
        int x0, x1, expectedLit;
    };
    // A start beyond the end draws nothing, as the ends are not swapped. -3..1 leaves dots 0 and
    // 1, and 8..20 leaves 8 and 9 on a side of 10.
    for (auto c : { Case { 3, 3, 1 }, Case { 5, 3, 0 }, Case { 2, 6, 5 }, Case { -3, 1, 2 }, Case { 8, 20, 2 } })
    {
        auto canvas = makeCanvas (10, 4);
        canvas.drawHLine (c.x0, c.x1, 1);
        EXPECT_EQ (litCount (canvas), c.expectedLit) << c.x0 << ".." << c.x1;

        auto vertical = makeCanvas (4, 10);
        vertical.drawVLine (1, c.x0, c.x1);
        EXPECT_EQ (litCount (vertical), c.expectedLit) << c.x0 << ".." << c.x1;
    }

    auto canvas = makeCanvas (10, 8);
    canvas.fillRect (-2, 6, 5, 10, true); // columns 0..2, rows 6..7 on the canvas
    EXPECT_EQ (litCount (canvas), 6);
    // Filling with false clears dots, so one of the six goes out.
    canvas.fillRect (1, 7, 1, 1, false);
    EXPECT_FALSE (canvas.getDot (1, 7));
    EXPECT_EQ (litCount (canvas), 5);
}

TEST (LcdCanvas, DrawTextPrintsReadableTextAndReturnsTheFullAdvance)
{
    struct Case
    {
        const char* text; // UTF-8
        int x, scale, canvasWidth;
        int expectedEnd;
        const char* expectedRead;
    };
    // Each character advances 6 columns times the scale, whatever glyph it gets: "W-30" ends at 3
    // + 4 * 12 = 51. "CLIPPED" still returns 10 + 7 * 6 = 52 on a canvas 30 wide, where only three
    // whole cells fit. The euro literal is split because the 5 would be read as part of the hex
    // escape.
    const Case cases[] = {
        { "", 5, 1, 60, 5, "" },
        { "PATCH A-11", 0, 1, 60, 60, "PATCH A-11" },
        { "(empty)", 2, 1, 60, 44, "(empty)" },
        { "Tab\there", 0, 1, 60, 48, "Tab?here" }, // control character
        { "caf\xc3\xa9!", 0, 1, 60, 30, "caf?!" }, // two UTF-8 bytes, one cell
        { "\xe2\x82\xac"
          "5",
          0, 1, 60, 12, "?5" },                           // euro sign: three bytes, one cell
        { "50% & $1 @ ~", 0, 1, 80, 72, "50? ? ?1 ? ?" }, // characters the font prints as '?'
        { "W-30", 3, 2, 60, 51, "W-30" },
        { "CLIPPED", 10, 1, 30, 52, "CLI" }, // runs off the right edge
    };

    for (const auto& c : cases)
    {
        auto canvas = makeCanvas (c.canvasWidth, 16);
        const auto text = juce::String::fromUTF8 (c.text);
        EXPECT_EQ (canvas.drawText (c.x, 2, text, true, c.scale), c.expectedEnd) << c.text;
        // The expected length bounds the read, so the clipped row compares only the cells that are
        // fully on the canvas.
        EXPECT_EQ (LcdTextReader (canvas, true, c.scale).read (c.x, 2, juce::String (c.expectedRead).length()),
                   juce::String (c.expectedRead))
            << c.text;
    }
}

TEST (LcdCanvas, EmptyTextChangesNothing)
{
    auto canvas = makeCanvas (20, 10);
    // On a fully lit canvas even one dot cleared by unlit text would lower the count from 200.
    canvas.fillRect (0, 0, 20, 10, true);
    EXPECT_EQ (canvas.drawText (7, 1, {}, false, 2), 7);
    EXPECT_EQ (litCount (canvas), 200);
}

TEST (LcdCanvas, TextHasNoBackgroundAndUnlitTextInvertsALitBlock)
{
    auto canvas = makeCanvas (40, 9);
    canvas.fillRect (0, 0, 40, 9, true);
    canvas.drawText (1, 1, "OK 1", false, 1);

    EXPECT_EQ (LcdTextReader (canvas, false).read (1, 1, 4), "OK 1");
    EXPECT_TRUE (canvas.getDot (0, 0)); // outside the glyph bits nothing changes
    // The glyph starts at column 1 and takes columns 1 to 5, which makes 6 the gap.
    EXPECT_TRUE (canvas.getDot (6, 1)); // the blank column between characters stays lit

    auto over = makeCanvas (12, 7);
    // The top row of 'A' is 0x0E, binary 01110, so its leftmost bit is clear.
    over.setDot (0, 0, true); // a dot under a clear bit of 'A' survives
    over.drawText (0, 0, "A", true, 1);
    EXPECT_TRUE (over.getDot (0, 0));
}

TEST (LcdCanvas, ScaleTwoDrawsEachGlyphDotAsABlock)
{
    auto canvas = makeCanvas (24, 14);
    canvas.drawText (0, 0, "I", true, 2);

    // 'I' rows 0E 04 04 04 04 04 0E: 3 + 5 x 1 + 3 dots, each now 2 x 2.
    EXPECT_EQ (litCount (canvas), 11 * 4);
    // The top row 0x0E lights glyph columns 1 to 3, which become x 2 to 7 on rows 0 and 1.
    EXPECT_TRUE (canvas.getDot (2, 0) && canvas.getDot (3, 1) && canvas.getDot (7, 1));
    EXPECT_FALSE (canvas.getDot (1, 0) || canvas.getDot (8, 0));
    // The second row 0x04 lights glyph column 2 only, now x 4 and 5 on rows 2 and 3.
    EXPECT_TRUE (canvas.getDot (4, 2) && canvas.getDot (5, 3));
    EXPECT_FALSE (canvas.getDot (3, 2));
}

TEST (LcdCanvas, GlyphRowsMatchTheFontOfTheScreens)
{
    struct Glyph
    {
        char ch;
        std::array<int, 7> rows;
    };
    // Each value is one row of five dots with bit 4 on the left: 0x11 is 10001, the two outer
    // columns.
    const Glyph glyphs[] = {
        { 'A', { 0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11 } },
        { '0', { 0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E } },
        { '3', { 0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E } },
        { 'g', { 0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E } },
        { 'W', { 0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A } },
        { '#', { 0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A } },
        { '?', { 0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04 } },
        { '@', { 0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04 } }, // printed as '?'
        { ' ', { 0, 0, 0, 0, 0, 0, 0 } },
    };

    for (const auto& glyph : glyphs)
    {
        auto canvas = makeCanvas (8, 8);
        canvas.drawText (1, 1, juce::String::charToString (glyph.ch), true, 1);
        EXPECT_EQ (glyphRowsAt (canvas, 1, 1), glyph.rows) << glyph.ch;
        // Drawing at (1, 1) leaves a margin, so dots spilling left, right or above the cell would
        // be seen.
        EXPECT_FALSE (canvas.getDot (0, 1) || canvas.getDot (6, 1) || canvas.getDot (1, 0)) << glyph.ch;
    }
}

TEST (LcdCanvas, FontHasOneDistinctGlyphPerPrintableCharacter)
{
    const std::set<char> asQuestionMark { '$', '%', '&', '@', '\\', '^', '`', '{', '|', '}', '~' };
    const auto& questionMark = ui::lcdFont5x7['?' - 0x20];
    // The question mark goes in once, as itself; the characters that borrow its glyph are kept
    // out, or they would count as duplicates.
    std::set<std::array<std::uint8_t, 7>> distinct;

    for (char ch = 0x20; ch <= 0x7E; ++ch)
    {
        const auto& rows = ui::lcdFont5x7[static_cast<size_t> (ch - 0x20)];
        // A glyph is five columns wide, so the top three bits of a row must be clear.
        for (auto row : rows)
            EXPECT_EQ (row & 0xE0, 0) << ch;

        if (asQuestionMark.count (ch) != 0)
            EXPECT_EQ (rows, questionMark) << ch;
        else
            EXPECT_TRUE (distinct.insert (rows).second) << "duplicate glyph " << ch;
    }
}

TEST (LcdTextReader, ReadsRowsFindsTextAndFlagsUnknownCells)
{
    auto canvas = makeCanvas (64, 20);
    canvas.drawText (2, 1, "TONE 12", true, 1);
    canvas.drawText (8, 10, "V2", true, 1);

    // The reader looks at the live canvas, not a snapshot: the dot set further down changes what
    // this same reader returns.
    const LcdTextReader reader (canvas);
    EXPECT_EQ (reader.readRow (2, 1), "TONE 12");
    EXPECT_EQ (reader.find ("V2"), juce::Point<int> (8, 10));
    EXPECT_FALSE (reader.contains ("V3"));

    canvas.setDot (9, 10, true); // a stray dot spoils the 'V'
    EXPECT_EQ (reader.charAt (8, 10), LcdTextReader::unknownCell);

    canvas.drawText (50, 0, "X", true, 2);
    const LcdTextReader doubled (canvas, true, 2);
    EXPECT_EQ (doubled.charAt (50, 0), 'X');
    // At scale 2 the four dots of a block must agree. (51, 1) is the lower right dot of the block
    // at (50, 0), so the cell no longer matches a glyph.
    canvas.setDot (51, 1, false); // breaks the first 2 x 2 block
    EXPECT_EQ (doubled.charAt (50, 0), LcdTextReader::unknownCell);
}
