/*
 * Paints the keys of JUCE's MIDI keyboard as flat layers of gradients and bars, one method for
 * white keys and one for black. A pressed key changes its colours and shortens its front edge, so
 * it looks lowered. Hovering and the colours JUCE passes in are ignored in favour of the palette.
 */
#include "ui/OrvaneKeyboard.h"

#include "ui/Palette.h"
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
    // Half a dot is left free on both sides; jmax keeps a very narrow key from getting a negative
    // width.
    const auto innerWidth = juce::jmax (w - 1.0f, 0.0f);

    g.setGradientFill ({ isDown ? palette::whiteKeyDownTop : palette::whiteKeyTop, x + 0.5f, y,
                         isDown ? palette::whiteKeyDownBottom : palette::whiteKeyBottom, x + 0.5f, bottom, false });
    g.fillRect (x + 0.5f, y, innerWidth, h);

    const auto lip = isDown ? 3.0f : 5.0f;
    g.setColour (isDown ? palette::whiteKeyDownLip : palette::whiteKeyLip);
    g.fillRect (x + 0.5f, bottom - lip, innerWidth, lip);

    g.setColour (palette::whiteKeyGap);
    g.fillRect (x + w - 1.0f, y, 1.0f, h);

    // Just the C keys are labelled: note 60 gives 60 / 12 - 1 = 4, "C4".
    if (note % 12 == 0)
        drawPanelText (g, "C" + juce::String (note / 12 - 1), { x + 0.5f, bottom - 18.0f, innerWidth, 18.0f }, 7.0f,
                       juce::Justification::centredBottom, palette::octaveLabel);
}

void OrvaneKeyboard::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool,
                                    juce::Colour)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto bottom = y + h;

    // Drawn first so that the key itself covers the inner part of its shadow.
    juce::DropShadow (palette::blackKeyShadow, 4, { 2, 3 }).drawForRectangle (g, area.toNearestInt());

    g.setGradientFill (
        { isDown ? palette::blackKeyDownTop : palette::blackKeyTop, x, y, palette::blackKeyBottom, x, bottom, false });
    g.fillRect (area);

    const auto band = isDown ? 4.0f : 8.0f;
    g.setColour (palette::blackKeyBand);
    g.fillRect (x + 1.5f, bottom - band, juce::jmax (w - 3.0f, 0.0f), band);

    g.setColour (palette::blackKeyShine);
    // The shine starts 4 below the key's top and ends 2 above the band, so it grows when the band
    // shrinks on a press.
    g.fillRect (x + 2.0f, y + 4.0f, 1.0f, h - band - 6.0f);
}
} // namespace ui
