#include "ui/OrvaneKeyboard.h"

#include "ui/PanelArt.h"

namespace ui
{
OrvaneKeyboard::OrvaneKeyboard (juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent (keyboardState, juce::KeyboardComponentBase::horizontalKeyboard)
{
}

void OrvaneKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool,
                                    juce::Colour, juce::Colour)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto bottom = y + h;
    const auto innerWidth = juce::jmax (w - 1.0f, 0.0f);

    g.setGradientFill ({juce::Colour (isDown ? 0xFFD8D4C6 : 0xFFEEEBE0), x + 0.5f, y,
                        juce::Colour (isDown ? 0xFFC4C0B2 : 0xFFD8D4C4), x + 0.5f, bottom, false});
    g.fillRect (x + 0.5f, y, innerWidth, h);

    const auto lip = isDown ? 3.0f : 5.0f;
    g.setColour (juce::Colour (isDown ? 0xFFA8A496 : 0xFFB6B2A4));
    g.fillRect (x + 0.5f, bottom - lip, innerWidth, lip);

    g.setColour (juce::Colour (0xFF3A3A38));
    g.fillRect (x + w - 1.0f, y, 1.0f, h);

    if (note % 12 == 0)
        drawPanelText (g, "C" + juce::String (note / 12 - 1), {x + 0.5f, bottom - 18.0f, innerWidth, 18.0f}, 7.0f,
                       juce::Justification::centredBottom, juce::Colour (0xFF8A877C));
}

void OrvaneKeyboard::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool,
                                    juce::Colour)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto bottom = y + h;

    juce::DropShadow (juce::Colour (0xB0000000), 4, {2, 3}).drawForRectangle (g, area.toNearestInt());

    g.setGradientFill (
        {juce::Colour (isDown ? 0xFF2A2A2E : 0xFF1E1E21), x, y, juce::Colour (0xFF0C0C0D), x, bottom, false});
    g.fillRect (area);

    const auto band = isDown ? 4.0f : 8.0f;
    g.setColour (juce::Colour (0xFF2E2E33));
    g.fillRect (x + 1.5f, bottom - band, juce::jmax (w - 3.0f, 0.0f), band);

    g.setColour (juce::Colour (0x40FFFFFF));
    g.fillRect (x + 2.0f, y + 4.0f, 1.0f, h - band - 6.0f);
}
} // namespace ui
