#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ui
{
/** The panel's mottled dark background, round(940 s) x round(700 s) RGB
    pixels; the same picture on every call with the same scale. */
juce::Image makePanelTexture (float scale);

/** Horizontal wrap-around box blur: each destination value is the mean of the
    2 radius + 1 source values around it in its row. The destination takes the
    source's size. */
void blurRows (const std::vector<float>& source, std::vector<float>& destination, int width, int rows, int radius);
} // namespace ui
