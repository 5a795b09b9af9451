#pragma once

#include <array>
#include <cstdint>

namespace ui
{
constexpr int lcdGlyphCount = 95; // code points 0x20 (space) to 0x7E
constexpr int lcdGlyphRows = 7;
constexpr int lcdGlyphColumns = 5;
constexpr char32_t lcdFirstGlyph = 0x20;

/** 5 x 7 dot font: seven row bytes per glyph, top row first; bit 4 is the
    leftmost column, the three high bits are always 0. */
extern const std::array<std::array<std::uint8_t, lcdGlyphRows>, lcdGlyphCount> lcdFont5x7;
} // namespace ui
