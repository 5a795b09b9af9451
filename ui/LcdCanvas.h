#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace ui
{
/** The dot grid an LCD screen renders into: one byte per dot, row-major
    (dot (x, y) is dots[x + y * width]), 0 = unlit, 1 = lit. Coordinates are
    in dots, x to the right, y down. */
struct LcdCanvas
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots;

    /** Sets the size and clears every dot. */
    void resize (int newWidth, int newHeight);
    void clear();

    /** Positions outside the canvas are ignored. */
    void setDot (int x, int y, bool lit);
    /** Positions outside the canvas read as unlit. */
    bool getDot (int x, int y) const;

    void fillRect (int x, int y, int w, int h, bool lit);
    /** Both ends included. */
    void drawHLine (int x0, int x1, int y);
    void drawVLine (int x, int y0, int y1);

    /** Writes text in the 5 x 7 font with its top-left dot at (x, y), each glyph
        dot a scale x scale block, advancing 6 x scale dots per character; clear
        glyph bits leave the canvas alone. lit = false clears the glyph dots
        (inverted text over a lit area). Returns the x just after the text,
        counting the full advance even where the text is clipped. */
    int drawText (int x, int y, const juce::String& text, bool lit, int scale);

    /** Lights rows y - 1 to y + 7 over columns x to x + badgeWidth - 1, then draws
        the text unlit at (x + 1, y), uncut: what runs past the badge is unlit
        on unlit and does not show. */
    void drawBadge (int x, int y, int badgeWidth, const juce::String& text);
};
} // namespace ui
