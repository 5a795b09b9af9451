#pragma once

#include "ui/LcdCanvas.h"

#include <juce_graphics/juce_graphics.h>

/** Reads 5 x 7 font text back from an LCD canvas, so screen tests can check
    what a screen shows rather than its pixels. A cell is read at (x, y), its
    top-left glyph dot; lit = false reads inverted text (cleared dots on a lit
    area); scale 2 reads 2 x 2 dot blocks. A cell that matches no glyph reads
    as unknownCell. Characters without a glyph of their own read as '?'. */
class LcdTextReader
{
public:
    static constexpr juce::juce_wchar unknownCell = '~'; // never printed: '~' shows as '?'

    explicit LcdTextReader (const ui::LcdCanvas& canvas, bool lit = true, int scale = 1);

    juce::juce_wchar charAt (int x, int y) const;

    /** count cells from (x, y), one advance (6 x scale dots) apart. */
    juce::String read (int x, int y, int count) const;

    /** Every whole cell from (x, y) to the right edge, trailing blanks dropped. */
    juce::String readRow (int x, int y) const;

    /** The top-left dot of the first place (row by row) where text is shown,
        or (-1, -1). */
    juce::Point<int> find (const juce::String& text) const;

    bool contains (const juce::String& text) const { return find (text).x >= 0; }

private:
    const ui::LcdCanvas& canvas;
    const bool lit;
    const int scale;
};
