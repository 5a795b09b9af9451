/*
 * Draws the pieces the panel's painting shares: condensed text, LEDs, section captions and the
 * logo, plus the bounds of a knob. Text and captions both take their font from panelFont, so the
 * width measured for a caption is the width drawn. Apart from the logo picture, nothing is kept
 * between calls, but the drawing functions leave their colour, font or opacity set on the Graphics
 * they are given.
 */
#include "ui/PanelArt.h"

#include "ui/Palette.h"

#include <OrvaneLogo.h>

namespace ui
{
namespace
{
constexpr float panelFontSqueeze = 0.86f;

constexpr float plateFontHeight = 8.5f;

const juce::Image& logoPicture()
{
    // Loaded on the first call; the static then holds its own reference, so the picture outlives
    // any purge of the image cache.
    static const juce::Image logo = juce::ImageCache::getFromMemory (OrvaneLogo::orvane_logo_png,
                                                                     OrvaneLogo::orvane_logo_pngSize);
    return logo;
}
} // namespace

juce::Font panelFont (float height)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::bold)
        .withHorizontalScale (panelFontSqueeze);
}

void drawPanelText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                    juce::Justification justification, juce::Colour colour)
{
    g.setFont (panelFont (height));
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

void drawLed (juce::Graphics& g, juce::Point<float> centre, bool lit, float radius)
{
    const auto body = juce::Rectangle<float> (2 * radius, 2 * radius).withCentre (centre);

    if (lit)
    {
        // The gradient turns fully transparent at 4 radii, exactly where the ellipse ends, so the
        // glow has no visible rim. It goes first because the body must cover its centre.
        g.setGradientFill (
            { palette::ledGlow, centre, palette::ledGlowEdge, centre.translated (4 * radius, 0.0f), true });
        g.fillEllipse (body.withSizeKeepingCentre (8 * radius, 8 * radius));
    }

    g.setColour (lit ? palette::ledLit : palette::ledUnlit);
    g.fillEllipse (body);

    g.setColour (palette::ledRim);
    g.drawEllipse (body, 0.6f);

    if (lit)
    {
        g.setColour (palette::ledShine);
        g.fillEllipse (juce::Rectangle<float> (0.9f * radius, 0.9f * radius)
                           .withCentre (centre.translated (-0.2f * radius, -0.25f * radius)));
    }
}

void drawSectionPlate (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption)
{
    const auto font = panelFont (plateFontHeight);
    const auto captionWidth = font.getStringWidthFloat (caption);
    const auto x = area.getX(), y = area.getY(), right = area.getRight();
    // The caption starts at x + 10, so 3 pixels stay clear on both sides: with x = 20 and a 40
    // pixel caption, the line covers 20 to 27, the text 30 to 70, and the line resumes at 73.
    const auto lineResumes = x + 13.0f + captionWidth;

    g.setColour (palette::plateLine);
    g.fillRect (juce::Rectangle<float> (x, y, 7.0f, 1.0f));

    if (lineResumes < right) // a caption wider than the area leaves no line on its right
        g.fillRect (juce::Rectangle<float> (lineResumes, y, right - lineResumes, 1.0f));

    g.fillRect (juce::Rectangle<float> (x, y, 1.0f, 7.0f));
    g.fillRect (juce::Rectangle<float> (right - 1.0f, y, 1.0f, 7.0f));

    g.setColour (palette::ink);
    g.setFont (font);
    g.drawText (caption, juce::Rectangle<float> (x + 10.0f, y - 6.0f, captionWidth + 2.0f, 12.0f),
                juce::Justification::centredLeft, false);
}

juce::Rectangle<float> drawLogo (juce::Graphics& g, juce::Point<float> position, float height)
{
    const auto& logo = logoPicture();
    const auto drawnHeight = 1.42f * height;
    const auto bandHeight = 1.68f * height; // the picture sits centred in this band
    // For height 10 the picture is 14.2 high and starts 1.3 below position. The width follows the
    // picture's own proportions, so stretchToFit does not distort it.
    const juce::Rectangle<float> area { position.x, position.y + (bandHeight - drawnHeight) / 2.0f,
                                        static_cast<float> (logo.getWidth()) * drawnHeight
                                            / static_cast<float> (logo.getHeight()),
                                        drawnHeight };
    // drawImage uses the current opacity, so a translucent colour set earlier would fade the logo.
    g.setOpacity (1.0f);
    g.drawImage (logo, area, juce::RectanglePlacement::stretchToFit);
    return area;
}

juce::Rectangle<int> knobBoundsAround (juce::Point<int> centre, int radius)
{
    // The slider's centre is not the middle of these bounds: radius 20 around (100, 100) gives x
    // 68, y 54, 64 by 100, with 26 pixels spare above the circle and 34 below.
    return { centre.x - radius - 12, centre.y - radius - 26, 2 * radius + 24, 2 * radius + 60 };
}
} // namespace ui
