/*
 * Keeps a grid of lit and unlit dots and draws rectangles, lines and bitmap text into it. Lines,
 * text and badges go through fillRect, which clips to the grid, so callers may draw partly or
 * wholly outside it. Nothing can be lit until resize() has given the grid a size.
 */
#include "ui/LcdCanvas.h"

#include "resources/LcdFont5x7.h"

#include <algorithm>

namespace ui
{
namespace
{
constexpr int glyphAdvance = lcdGlyphColumns + 1; // one blank column between characters
constexpr int questionMarkGlyph = '?' - lcdFirstGlyph;

int glyphIndex (juce::juce_wchar codePoint)
{
    const auto u = static_cast<char32_t> (codePoint);
    return u >= lcdFirstGlyph && u < lcdFirstGlyph + lcdGlyphCount ? static_cast<int> (u - lcdFirstGlyph)
                                                                   : questionMarkGlyph;
}
} // namespace

void LcdCanvas::resize (int newWidth, int newHeight)
{
    width = std::max (newWidth, 0);
    height = std::max (newHeight, 0);
    dots.assign (static_cast<size_t> (width) * static_cast<size_t> (height), 0);
}

void LcdCanvas::clear()
{
    std::fill (dots.begin(), dots.end(), std::uint8_t { 0 });
}

void LcdCanvas::setDot (int x, int y, bool lit)
{
    // Without the x test, a dot at x = width would land in the first column of the next row.
    if (x >= 0 && y >= 0 && x < width && y < height)
        dots[static_cast<size_t> (x + y * width)] = lit ? 1 : 0;
}

bool LcdCanvas::getDot (int x, int y) const
{
    return x >= 0 && y >= 0 && x < width && y < height && dots[static_cast<size_t> (x + y * width)] != 0;
}

void LcdCanvas::fillRect (int x, int y, int w, int h, bool lit)
{
    // With x = -2 and w = 5, columns 0 to 2 remain; an empty or negative size leaves the loops
    // nothing to do.
    const auto left = std::max (x, 0), right = std::min (x + w, width);
    const auto top = std::max (y, 0), bottom = std::min (y + h, height);

    for (auto row = top; row < bottom; ++row)
        for (auto column = left; column < right; ++column)
            setDot (column, row, lit);
}

void LcdCanvas::drawHLine (int x0, int x1, int y)
{
    fillRect (x0, y, x1 - x0 + 1, 1, true);
}

void LcdCanvas::drawVLine (int x, int y0, int y1)
{
    fillRect (x, y0, 1, y1 - y0 + 1, true);
}

int LcdCanvas::drawText (int x, int y, const juce::String& text, bool lit, int scale)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto& glyph = lcdFont5x7[static_cast<size_t> (glyphIndex (p.getAndAdvance()))];

        // The highest glyph bit is the leftmost dot, hence the reversed shift.
        for (int i = 0; i < lcdGlyphRows; ++i)
            for (int j = 0; j < lcdGlyphColumns; ++j)
                if ((glyph[static_cast<size_t> (i)] >> (lcdGlyphColumns - 1 - j)) & 1)
                    fillRect (x + scale * j, y + scale * i, scale, scale, lit);

        x += glyphAdvance * scale;
    }

    return x;
}

void LcdCanvas::drawBadge (int x, int y, int badgeWidth, const juce::String& text)
{
    // Three characters fit exactly in 19 columns: one lit column on the left and 18 of text, whose
    // last blank column is the right margin.
    fillRect (x, y - 1, badgeWidth, 9, true);
    drawText (x + 1, y, text, false, 1);
}
} // namespace ui
