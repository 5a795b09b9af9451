/*
 * Recognises text on an LCD canvas by comparing dots with the font table. Each cell is reduced to
 * one bit pattern per glyph row, after checking that every scaled dot is uniform, and charAt looks
 * the pattern up. read, readRow and find all go through charAt, so they share its treatment of
 * inverted text, scale and unknown cells. The canvas is held by reference and must outlive the
 * reader; later drawing on it shows up in the next read.
 */
#include "support/LcdTextReader.h"

#include "resources/LcdFont5x7.h"

#include <array>

namespace
{
/** 1 when every dot of the scale x scale block at (x, y) shows ink, 0 when
    none does, -1 when they disagree. */
int blockInk (const ui::LcdCanvas& canvas, int x, int y, bool lit, int scale)
{
    // The top-left dot sets the expected state and the others must agree with it. At scale 1 there
    // is nothing to disagree, so -1 needs a larger scale.
    const auto ink = canvas.getDot (x, y) == lit;

    for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
            if ((canvas.getDot (x + dx, y + dy) == lit) != ink)
                return -1;

    return ink ? 1 : 0;
}

/** The glyph rows of the cell at (x, y); false when a block is not uniform. */
bool readRows (const ui::LcdCanvas& canvas, int x, int y, bool lit, int scale,
               std::array<std::uint8_t, ui::lcdGlyphRows>& rows)
{
    for (int i = 0; i < ui::lcdGlyphRows; ++i)
    {
        rows[static_cast<size_t> (i)] = 0;

        for (int j = 0; j < ui::lcdGlyphColumns; ++j)
        {
            const auto ink = blockInk (canvas, x + scale * j, y + scale * i, lit, scale);

            if (ink < 0)
                return false;

            // The leftmost column goes to the highest glyph bit, the layout in which the rows are
            // compared with the font table.
            rows[static_cast<size_t> (i)] |= static_cast<std::uint8_t> (ink << (ui::lcdGlyphColumns - 1 - j));
        }
    }

    return true;
}
} // namespace

LcdTextReader::LcdTextReader (const ui::LcdCanvas& canvasToRead, bool readLit, int readScale)
    : canvas (canvasToRead), lit (readLit), scale (readScale)
{
}

juce::juce_wchar LcdTextReader::charAt (int x, int y) const
{
    std::array<std::uint8_t, ui::lcdGlyphRows> rows {};

    if (! readRows (canvas, x, y, lit, scale, rows))
        return unknownCell;

    // Tested before the search so that this shape reads as '?' even if an earlier table entry has
    // the same dots.
    const auto& questionMark = ui::lcdFont5x7[static_cast<size_t> ('?' - ui::lcdFirstGlyph)];

    if (rows == questionMark)
        return '?';

    for (size_t glyph = 0; glyph < ui::lcdFont5x7.size(); ++glyph)
        if (ui::lcdFont5x7[glyph] == rows)
            return static_cast<juce::juce_wchar> (ui::lcdFirstGlyph + glyph);

    return unknownCell;
}

juce::String LcdTextReader::read (int x, int y, int count) const
{
    juce::String text;

    for (int i = 0; i < count; ++i)
        text += juce::String::charToString (charAt (x + i * 6 * scale, y));

    return text;
}

juce::String LcdTextReader::readRow (int x, int y) const
{
    // Adding scale stands in for the blank column after the last glyph: with 11 dots left at scale
    // 1, (11 + 1) / 6 gives two cells, where 11 / 6 would give one.
    const auto cells = (canvas.width - x + scale) / (6 * scale); // the last cell needs no blank column
    return read (x, y, juce::jmax (0, cells)).trimEnd();
}

juce::Point<int> LcdTextReader::find (const juce::String& text) const
{
    const auto matchesAt = [this, &text] (int x, int y)
    {
        int i = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++i)
            if (charAt (x + i * 6 * scale, y) != p.getAndAdvance())
                return false;
        return true;
    };

    // The limits keep the first glyph inside the canvas. Empty text matches at once, at (0, 0), if
    // one glyph fits.
    for (int y = 0; y <= canvas.height - ui::lcdGlyphRows * scale; ++y)
        for (int x = 0; x <= canvas.width - ui::lcdGlyphColumns * scale; ++x)
            if (matchesAt (x, y))
                return { x, y };

    return { -1, -1 };
}
