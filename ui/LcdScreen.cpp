/*
 * Shows a subclass's dots as an LCD behind glass, through two cached pictures. refresh() only
 * marks the dots stale; the next paint() has render() light a spare canvas and, if the dots
 * differ, builds dotImage from them and drops screenImage. screenImage holds the bezel, dots and
 * glass at the display's pixel size and is rebuilt when it is missing or that size changes. Focus
 * rings are drawn last, straight to the target, so gaining or losing focus touches neither
 * picture. Separate helpers turn mouse positions, wheel turns and keys into dots and list rows.
 */
#include "ui/LcdScreen.h"

#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui
{
namespace
{
constexpr float imageScale = 3.0f;   // dot image pixels per design pixel
constexpr float gapFraction = 0.16f; // share of a cell taken by its gap band
constexpr float bridgeMix = 0.35f;   // how far a bridge sits from the lit colour towards the gap

constexpr float bezelCorner = 6.0f;
} // namespace

LcdScreen::LcdScreen (int columns, int rows, float dotPitch) : columnCount (columns), rowCount (rows), pitch (dotPitch)
{
    // Both canvases keep this one size, since paint() swaps them and compares their dots.
    dotCanvas.resize (columnCount, rowCount);
    renderedCanvas.resize (columnCount, rowCount);
    setOpaque (false);
}

LcdScreen::~LcdScreen() = default;

void LcdScreen::refresh()
{
    // Several calls before the next paint cost one render.
    dirty = true;
    repaint();
}

void LcdScreen::focusGained (FocusChangeType)
{
    repaint();
}

void LcdScreen::focusLost (FocusChangeType)
{
    repaint();
}

juce::Point<int> LcdScreen::dotAt (juce::Point<float> position) const
{
    // Floor, not a plain cast, which rounds toward zero: with a pitch of 2, x = 10 on the bezel
    // gives -0.5 and so -1, where a cast would report column 0.
    return { static_cast<int> (std::floor ((position.x - bezel) / pitch)),
             static_cast<int> (std::floor ((position.y - bezel) / pitch)) };
}

std::optional<int> LcdScreen::listKeyTarget (int keyCode, int current, int count, int pageRows)
{
    int target;
    if (keyCode == juce::KeyPress::upKey)
        target = current - 1;
    else if (keyCode == juce::KeyPress::downKey)
        target = current + 1;
    else if (keyCode == juce::KeyPress::pageUpKey)
        target = current - pageRows;
    else if (keyCode == juce::KeyPress::pageDownKey)
        target = current + pageRows;
    else if (keyCode == juce::KeyPress::homeKey)
        target = 0;
    else if (keyCode == juce::KeyPress::endKey)
        target = count - 1;
    else
        return std::nullopt;
    // Page down from row 5 of 10 with 8 rows to a page asks for 13 and gets 9. count has to be at
    // least 1, or the limits cross.
    return juce::jlimit (0, count - 1, target);
}

int LcdScreen::wheelSteps (const juce::MouseWheelDetails& wheel)
{
    constexpr float stepsPerSmoothUnit = 14.0f;
    const auto dy = wheel.deltaY;

    if (std::abs (dy) < 0.0001f)
        return 0;

    // A notched wheel moves one row per event whatever its delta; turning up is positive in JUCE,
    // hence the opposite sign.
    if (! wheel.isSmooth)
        return dy < 0.0f ? 1 : -1;

    // Two events of -0.05 add 0.7 each: the first gives no step, the second reaches 1.4, gives one
    // step down and leaves 0.4.
    wheelRemainder -= dy * stepsPerSmoothUnit;
    const auto steps = static_cast<int> (wheelRemainder);
    wheelRemainder -= static_cast<float> (steps);
    return steps;
}

void LcdScreen::buildDotImage (const LcdCanvas& canvas, float dotPitch, juce::Image& image)
{
    const auto p = dotPitch * imageScale;
    const auto imageWidth = juce::roundToInt (static_cast<float> (canvas.width) * p);
    const auto imageHeight = juce::roundToInt (static_cast<float> (canvas.height) * p);

    if (imageWidth <= 0 || imageHeight <= 0)
    {
        image = {};
        return;
    }

    // The new image is not cleared, as the loops below write every pixel.
    if (! image.isValid() || image.getWidth() != imageWidth || image.getHeight() != imageHeight)
        image = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, false);

    // At a pitch of 2 a cell is 6 pixels wide and 0.16 * 6 = 0.96 is raised to 1, so pixel 5 of
    // each cell, counted from 0, is gap.
    const auto band = std::max (1.0f, gapFraction * p);

    // Per image column: its dot column and whether it lies in that cell's right band.
    std::vector<int> columnOf (static_cast<size_t> (imageWidth));
    std::vector<bool> inRightBand (static_cast<size_t> (imageWidth));

    for (int px = 0; px < imageWidth; ++px)
    {
        // The limit keeps the last pixels on an existing dot column should the division round up
        // to canvas.width.
        const auto c = std::min (static_cast<int> (static_cast<float> (px) / p), canvas.width - 1);
        columnOf[static_cast<size_t> (px)] = c;
        inRightBand[static_cast<size_t> (px)] = static_cast<float> (px) - static_cast<float> (c) * p >= p - band;
    }

    const auto lit = palette::lcdLit.getPixelARGB(), unlit = palette::lcdUnlit.getPixelARGB(),
               gap = palette::lcdGap.getPixelARGB();
    const auto bridge = palette::lcdLit.interpolatedWith (palette::lcdGap, bridgeMix).getPixelARGB();

    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

    for (int py = 0; py < imageHeight; ++py)
    {
        const auto r = std::min (static_cast<int> (static_cast<float> (py) / p), canvas.height - 1);
        const auto inBottomBand = static_cast<float> (py) - static_cast<float> (r) * p >= p - band;
        const auto* dotRow = canvas.dots.data() + r * canvas.width;
        const auto* rowBelow = r + 1 < canvas.height ? dotRow + canvas.width : nullptr;
        auto* out = reinterpret_cast<juce::PixelARGB*> (bitmap.getLinePointer (py));

        for (int px = 0; px < imageWidth; ++px)
        {
            const auto c = columnOf[static_cast<size_t> (px)];
            const auto inRight = inRightBand[static_cast<size_t> (px)];
            const bool dotLit = dotRow[c] != 0;

            // The cell body shows the dot itself. A lit dot with a lit neighbour to the right or
            // below gets the bridge colour in both its bands, so strokes look joined; the corner
            // where the bands cross stays gap.
            if (! inBottomBand && ! inRight)
                out[px] = dotLit ? lit : unlit;
            else if (dotLit && ! (inBottomBand && inRight)
                     && ((c + 1 < canvas.width && dotRow[c + 1] != 0) || (rowBelow != nullptr && rowBelow[c] != 0)))
                out[px] = bridge;
            else
                out[px] = gap;
        }
    }
}

// The order is the stacking: bezel, dots, glass effects, then the frame over the glass edge.
void LcdScreen::paintScreen (juce::Graphics& g) const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto inset = static_cast<float> (bezel);
    const juce::Rectangle<float> glass { inset, inset, std::max (w - 2 * inset, 0.0f), std::max (h - 2 * inset, 0.0f) };
    const auto gw = glass.getWidth(), gh = glass.getHeight();

    g.setGradientFill ({ palette::bezelTop, 0.0f, 0.0f, palette::bezelBottom, 0.0f, h, false });
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, bezelCorner);

    g.setColour (palette::bezelOutline);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), bezelCorner, 1.0f);

    if (w > 12.0f)
    {
        g.setColour (palette::bezelHighlight);
        g.fillRect (juce::Rectangle<float> (6.0f, static_cast<float> (static_cast<int> (h)) - 2.0f, w - 12.0f, 1.0f));
    }

    // drawImage uses the context's current opacity, which the colours set above may have changed.
    g.setOpacity (1.0f);

    if (dotImage.isValid())
        g.drawImage (dotImage, glass, juce::RectanglePlacement::stretchToFit);

    // The sheen, vignette and glare gradients span the glass: without glass
    // they have zero length and no defined colours. The top shadow's gradient
    // has a fixed length, so it is painted whatever the glass.
    const auto hasGlass = ! glass.isEmpty();
    const auto centre = glass.getCentre();

    if (hasGlass)
    {
        g.setGradientFill ({ palette::glassSheen, centre, palette::glassSheenEdge, glass.getTopLeft(), true });
        g.fillRect (glass); // sheen

        g.setGradientFill (
            { palette::glassVignetteCentre, centre, palette::glassVignette, glass.getBottomRight(), true });
        g.fillRect (glass); // vignette
    }

    g.setGradientFill ({ palette::glassTopShadow, 0.0f, inset, palette::glassTopShadowEnd, 0.0f, inset + 9.0f, false });
    g.fillRect (juce::Rectangle<float> (inset, inset, gw, 9.0f)); // shadow under the bezel's top edge

    if (hasGlass)
    {
        juce::Path glare;
        glare.startNewSubPath (inset, inset);
        glare.lineTo (inset + 0.55f * gw, inset);
        glare.lineTo (inset + 0.3f * gw, inset + gh);
        glare.lineTo (inset, inset + gh);
        glare.closeSubPath();

        g.setGradientFill (
            { palette::glassGlare, inset, inset, palette::glassGlareEnd, inset + 0.4f * gw, inset + gh, false });
        g.fillPath (glare);
    }

    g.setColour (palette::glassFrame);
    g.drawRect (juce::Rectangle<float> (inset - 1.0f, inset - 1.0f, gw + 2.0f, gh + 2.0f), 1.5f);
}

void LcdScreen::paint (juce::Graphics& g)
{
    if (dirty)
    {
        // The panel refreshes every screen on each change of its state; a screen whose dots
        // came out the same keeps its pictures, which cost far more than rendering.
        renderedCanvas.clear();
        // After a swap this canvas holds older dots, which is why it was cleared: render() only
        // has to light dots.
        render (renderedCanvas);
        ++renderCount;
        // The image test matters on the first paint: a render that lights nothing equals the empty
        // dotCanvas, and no picture would be built.
        if (renderedCanvas.dots != dotCanvas.dots || ! dotImage.isValid())
        {
            // The swap exchanges the buffers without copying; the old dots stay in renderedCanvas
            // until the next clear.
            std::swap (dotCanvas, renderedCanvas);
            buildDotImage (dotCanvas, pitch, dotImage);
            screenImage = {};
        }
        dirty = false;
    }

    // The bezel, dots and glass layers cost far more than an image draw:
    // painted once per refresh at the pixel scale they are shown at, then reused.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixelWidth = juce::roundToInt (static_cast<float> (getWidth()) * scale);
    const auto pixelHeight = juce::roundToInt (static_cast<float> (getHeight()) * scale);

    if (pixelWidth <= 0 || pixelHeight <= 0)
        paintScreen (g);
    else
    {
        if (! screenImage.isValid() || screenImage.getWidth() != pixelWidth || screenImage.getHeight() != pixelHeight)
        {
            // Cleared to transparent, because the bezel's rounded corners leave pixels unpainted.
            screenImage = juce::Image (juce::Image::ARGB, pixelWidth, pixelHeight, true);
            juce::Graphics imageGraphics (screenImage);
            // paintScreen works in component units. The ratio of sizes is used rather than scale
            // because the pixel size was rounded: 101 at 1.25 gives 126, not 126.25.
            imageGraphics.addTransform (
                juce::AffineTransform::scale (static_cast<float> (pixelWidth) / static_cast<float> (getWidth()),
                                              static_cast<float> (pixelHeight) / static_cast<float> (getHeight())));
            paintScreen (imageGraphics);
        }

        g.setOpacity (1.0f);
        g.drawImage (screenImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    if (hasKeyboardFocus (false))
    {
        g.setColour (palette::focusRing);
        g.drawRoundedRectangle (1.5f, 1.5f, std::max (w - 3.0f, 0.0f), std::max (h - 3.0f, 0.0f), 5.5f, 1.2f);
        g.setColour (palette::focusHalo);
        g.drawRoundedRectangle (3.0f, 3.0f, std::max (w - 6.0f, 0.0f), std::max (h - 6.0f, 0.0f), 4.5f, 1.0f);
    }
}
} // namespace ui
