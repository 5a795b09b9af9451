#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** The panel's condensed bold face: the default sans-serif, bold, squeezed
    horizontally. Heights in design pixels. */
juce::Font panelFont (float height);

/** Text in panelFont, without ellipsis. */
void drawPanelText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                    juce::Justification justification, juce::Colour colour);

/** A round red LED of the given radius; a lit one glows and carries a highlight. */
void drawLed (juce::Graphics& g, juce::Point<float> centre, bool lit, float radius);

/** A caption set into a thin top line with end ticks, on the area's top edge
    (only x, y and width are used). */
void drawSectionPlate (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption);

/** Draws the logo at position, scaled by height; returns the area it covers. */
juce::Rectangle<float> drawLogo (juce::Graphics& g, juce::Point<float> position, float height);

/** Bounds for a HardwareKnob whose slider of the given radius is centred on centre. */
juce::Rectangle<int> knobBoundsAround (juce::Point<int> centre, int radius);
} // namespace ui
