/*
 * Checks the dot-matrix screen at three levels: the raw dot image, the mapping of mouse positions
 * and wheel movement, and the component as painted. TestScreen draws whatever the test puts in
 * draw, and snapshot forces a paint at once, so no window is needed. The painting tests follow one
 * chain: refresh marks the picture as stale, the next paint calls render, and the resulting dots
 * are shown under the glass until another refresh. Raw dot colours are compared exactly, painted
 * ones against computed values with a tolerance because gradients and glass layers are blended in.
 */
#include "ui/LcdScreen.h"

#include "support/LcdTextReader.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
const juce::Colour litColour { 0xFFF2EFE2 };
const juce::Colour unlit { 0xFF2C46E8 };
const juce::Colour gap { 0xFF4F6CF4 };
// Joins neighbouring lit dots. It lies 35 % of the way from the lit colour to the gap colour, so
// it differs from both and a mix-up of the three fails.
const juce::Colour bridge = litColour.interpolatedWith (gap, 0.35f);

/** A screen that draws what draw says and notes whether render got lit dots. */
struct TestScreen : ui::LcdScreen
{
    TestScreen (int columns, int rows, float dotPitch) : ui::LcdScreen (columns, rows, dotPitch)
    {
        // Leaves 11 pixels on each side of the dots, so 20 columns and 4 rows at pitch 2 give 62 x
        // 30. The positions in the tests below count on the glass starting at 11, 11.
        setSize (juce::roundToInt (static_cast<float> (columns) * dotPitch) + 22,
                 juce::roundToInt (static_cast<float> (rows) * dotPitch) + 22);
    }

    void render (ui::LcdCanvas& canvas) override
    {
        // Looked at before draw runs, since draw lights dots itself. The flag is sticky: one lit
        // dot in any render leaves it set.
        for (auto dot : canvas.dots)
            receivedLitDots |= dot != 0;
        // Calling an empty std::function throws, and some tests paint without setting draw.
        if (draw)
            draw (canvas);
    }

    bool receivedLitDots = false;
    std::function<void (ui::LcdCanvas&)> draw;
};

// At scale 3, component position 10 lands on image pixel 30.
juce::Image snapshot (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

void expectColourNear (juce::Colour actual, juce::Colour expected, int tolerance, const std::string& where)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << where;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << where;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << where;
}
} // namespace

// A lit dot whose right or lower neighbour is lit gets the bridge colour in both of its bands, not
// just in the one facing that neighbour. Dot (1,0) has a lit neighbour only on its left, so its
// own bands keep the gap colour.
TEST (LcdScreen, DotImageCellsHaveGapBandsAndBridges)
{
    // Lit: a horizontal pair (0,0)-(1,0) and a vertical pair (3,0)-(3,1).
    ui::LcdCanvas canvas;
    canvas.resize (4, 2);
    for (auto [x, y] : { std::pair { 0, 0 }, { 1, 0 }, { 3, 0 }, { 3, 1 } })
        canvas.setDot (x, y, true);

    // Sizes come to 3 image pixels per unit of pitch: at 2.5, 4 columns are 30 wide and 2 rows 15
    // high. Cells then start at 0, 7.5, 15 and 22.5, and the dot columns 6, 13, 21 and 28 are the
    // last ones before each band, so a band that starts a pixel early is caught.
    struct Geometry
    {
        float pitch;
        int width, height;
        int dot[4], band[4]; // an image column inside each dot, and one in its right band
    };
    // Pitch 2: 6-pixel cells, band from offset 5. Pitch 2.5: 7.5-pixel cells, band from offset 6.3.
    const Geometry geometries[] = { { 2.0f, 24, 12, { 2, 8, 14, 20 }, { 5, 11, 17, 23 } },
                                    { 2.5f, 30, 15, { 6, 13, 21, 28 }, { 7, 14, 22, 29 } } };

    for (const auto& geo : geometries)
    {
        juce::Image image;
        ui::LcdScreen::buildDotImage (canvas, geo.pitch, image);
        ASSERT_EQ (image.getWidth(), geo.width);
        ASSERT_EQ (image.getHeight(), geo.height);

        const auto& d = geo.dot;
        const auto& b = geo.band; // the same offsets serve for rows
        struct Pixel
        {
            int x, y;
            juce::Colour colour;
            const char* what;
        };
        const Pixel pixels[] = {
            { d[0], d[0], litColour, "lit dot" },
            { b[0], d[0], bridge, "right band towards a lit right neighbour" },
            { d[0], b[0], bridge, "bottom band of a dot whose right neighbour is lit" },
            { b[0], b[0], gap, "corner square" },
            { b[1], d[0], gap, "lit dot without lit neighbours" },
            { d[1], b[0], gap, "lit dot without lit neighbours, bottom" },
            { d[2], d[0], unlit, "unlit dot" },
            { b[2], d[0], gap, "unlit dot beside a lit one" },
            { d[3], b[0], bridge, "bottom band towards a lit lower neighbour" },
            { b[3], d[0], bridge, "right band of a dot whose lower neighbour is lit" },
            { b[3], b[0], gap, "corner square of the vertical pair" },
            { d[3], d[1], litColour, "lit dot in the last row" },
            { d[3], b[1], gap, "last row, no lower neighbour" },
            { d[0], d[1], unlit, "unlit dot in the last row" },
        };

        for (const auto& p : pixels)
            EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), p.colour.getARGB())
                << "pitch " << geo.pitch << ", " << p.what << " at " << p.x << "," << p.y;

        // Compares the storage itself, not its contents: a rebuild of the same size that allocated
        // a new image would fail.
        const auto pixelData = image.getPixelData();
        ui::LcdScreen::buildDotImage (canvas, geo.pitch, image);
        EXPECT_EQ (image.getPixelData(), pixelData) << "a rebuild reuses the image";
    }
}

// The dot is the position less 11, divided by the pitch and rounded down. Left of the glass this
// matters: 10.9 gives -0.05 and so -1, where truncation would give 0. Counting goes on past the
// end, so 31 is column 10 although the last column is 9.
TEST (LcdScreen, DotAtMapsPositionsWithoutClamping)
{
    TestScreen screen (10, 4, 2.0f); // glass from 11 to 31 by 11 to 19

    struct Case
    {
        float x, y;
        int column, row;
    };
    for (auto c : { Case { 11.0f, 11.0f, 0, 0 }, Case { 12.9f, 13.0f, 0, 1 }, Case { 30.99f, 18.99f, 9, 3 },
                    Case { 10.9f, 11.0f, -1, 0 }, Case { 2.0f, 3.0f, -5, -4 }, Case { 31.0f, 19.0f, 10, 4 },
                    Case { 40.0f, 25.0f, 14, 7 } })
        EXPECT_EQ (screen.dotAt ({ c.x, c.y }), juce::Point<int> (c.column, c.row)) << c.x << "," << c.y;

    TestScreen wide (10, 4, 2.5f);
    // 7.5 / 2.5 is exactly 3, the start of a column, while 2.49 is still inside row 0.
    EXPECT_EQ (wide.dotAt ({ 11.0f + 7.5f, 11.0f + 2.49f }), juce::Point<int> (3, 0));
}

// Negative dy gives positive steps. Notches of -0.2 and -1.0 both count one step, while smooth
// events add 14 steps per unit of dy and pay out whole steps only: -0.05 adds 0.7, the next makes
// 1.4 and pays 1, and the 0.4 left plus 0.7 makes 1.1 and pays 1 again.
TEST (LcdScreen, WheelStepsCountNotchesAndCarrySmoothFractions)
{
    struct Event
    {
        float dy;
        bool smooth;
        int steps;
    };
    const std::vector<std::vector<Event>> sequences = {
        { { -0.2f, false, 1 }, { 0.2f, false, -1 }, { 0.00005f, false, 0 }, { -0.00005f, true, 0 } },
        { { -0.05f, true, 0 }, { -0.05f, true, 1 }, { -0.05f, true, 1 } }, // 0.7, 1.4, 1.1
        { { 0.1f, true, -1 }, { 0.03f, true, 0 }, { 0.03f, true, -1 } },   // -1.4, -0.82, -1.24
        { { -0.05f, true, 0 }, { -1.0f, false, 1 }, { -0.05f, true, 1 } }, // a notch keeps the fraction
        { { -0.5f, true, 7 }, { 0.05f, true, 0 } },                        // 7 then -0.7
    };

    for (size_t s = 0; s < sequences.size(); ++s)
    {
        // The carried fraction lives in the screen, so each sequence needs a new one.
        TestScreen screen (8, 2, 2.0f);
        for (size_t e = 0; e < sequences[s].size(); ++e)
        {
            const auto& event = sequences[s][e];
            juce::MouseWheelDetails wheel { 0.0f, event.dy, false, event.smooth, false };
            EXPECT_EQ (screen.wheelSteps (wheel), event.steps) << "sequence " << s << ", event " << e;
        }
    }
}

TEST (LcdScreen, RendersOnlyOnTheFirstPaintAfterRefresh)
{
    TestScreen screen (30, 8, 2.0f);
    int frame = 0;
    // Capturing frame by reference changes the picture without the screen knowing. NEXT is shorter
    // than FIRST and the second line has width 0, so a T or a bottom row left over from frame 0
    // would show.
    screen.draw = [&frame] (ui::LcdCanvas& canvas)
    {
        canvas.drawText (0, 0, frame == 0 ? "FIRST" : "NEXT", true, 1);
        canvas.fillRect (0, 7, frame == 0 ? 30 : 0, 1, true);
    };

    EXPECT_EQ (screen.getRenderCount(), 0) << "nothing renders before the first paint";
    snapshot (screen);
    EXPECT_EQ (screen.getRenderCount(), 1);
    EXPECT_EQ (LcdTextReader (screen.getCanvas()).readRow (0, 0), "FIRST");

    snapshot (screen);
    screen.focusGained (juce::Component::focusChangedDirectly);
    screen.focusLost (juce::Component::focusChangedDirectly);
    snapshot (screen);
    EXPECT_EQ (screen.getRenderCount(), 1) << "repaints and focus changes reuse the picture";

    frame = 1;
    // Two refreshes before a paint cost one render: the count goes from 1 to 2, not 3.
    screen.refresh();
    screen.refresh();
    EXPECT_EQ (screen.getRenderCount(), 1) << "refresh itself does not render";
    snapshot (screen);
    snapshot (screen);
    EXPECT_EQ (screen.getRenderCount(), 2);
    EXPECT_FALSE (screen.receivedLitDots) << "render always starts from an unlit canvas";
    EXPECT_EQ (LcdTextReader (screen.getCanvas()).readRow (0, 0), "NEXT");
    EXPECT_FALSE (screen.getCanvas().getDot (29, 7)) << "nothing of the previous picture survives";
}

TEST (LcdScreen, SnapshotShowsBezelOutlineHighlightFrameAndDots)
{
    TestScreen screen (20, 4, 2.0f); // 62 x 30
    screen.draw = [] (ui::LcdCanvas& canvas) { canvas.fillRect (0, 0, 10, 4, true); };
    const auto image = snapshot (screen, 3.0f);
    const auto at = [&image] (float x, float y)
    { return image.getPixelAt (juce::roundToInt (x * 3), juce::roundToInt (y * 3)); };
    const auto h = 30.0f;
    // The bezel is a vertical gradient over the full height; y 28.5 is 95 % of the way to the
    // bottom colour.
    const auto bezelAt = [h] (float y)
    { return juce::Colour (0xFF121214).interpolatedWith (juce::Colour (0xFF050506), y / h); };

    expectColourNear (at (31.0f, 0.2f), juce::Colour (0xFF3E3E43), 2, "outline");
    expectColourNear (at (31.0f, 5.0f), bezelAt (5.0f), 2, "bezel");
    expectColourNear (at (31.0f, 28.5f), bezelAt (28.5f).overlaidWith (juce::Colour (0x40FFFFFF)), 3,
                      "lower highlight");
    expectColourNear (at (31.0f, 10.2f), juce::Colours::black, 3, "glass frame");

    // Dots of the last row, under the glass layers: lit ones stay near white, unlit ones blue.
    const auto litPixel = at (13.0f, 17.7f), unlitPixel = at (49.0f, 17.7f);
    // Both samples sit in row 3, as (17.7 - 11) / 2 = 3.35. x 13 is in column 1, which is lit, and
    // x 49 in column 19, which is not. Bounds are enough here because the glass layers tint the
    // dots.
    EXPECT_GT (litPixel.getRed(), 0xA0);
    EXPECT_GT (litPixel.getBlue(), 0xA0);
    EXPECT_GT (unlitPixel.getBlue(), unlitPixel.getRed() + 0x60);
}

TEST (LcdScreen, ScreenTooShortForGlassStillShadesUnderTheBezelTopEdge)
{
    TestScreen screen (20, 4, 2.0f);
    screen.setSize (62, 21); // glass 40 x 0: no sheen, vignette or glare, but the shadow strip stays
    const auto image = snapshot (screen, 3.0f);
    const auto at = [&image] (float x, float y)
    { return image.getPixelAt (juce::roundToInt (x * 3), juce::roundToInt (y * 3)); };
    const auto sum = [] (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); };

    const auto y = 12.5f; // below the glass frame, above the lower highlight
    const auto bezel = juce::Colour (0xFF121214).interpolatedWith (juce::Colour (0xFF050506), y / 21.0f);
    // At y 12.5 the shadow is 1.5 into its 9-pixel fade: 0x70 / 255 = 0.44, times 1 - 1.5 / 9 =
    // 0.83, is an alpha of about 0.37.
    const auto shadowAlpha = 0x70 / 255.0f * (1.0f - (y - 11.0f) / 9.0f);

    expectColourNear (at (8.0f, y), bezel, 2, "bezel left of the glass");
    expectColourNear (at (31.0f, y), bezel.overlaidWith (juce::Colours::black.withAlpha (shadowAlpha)), 2,
                      "top shadow");
    // The sums are about 20 and 32, so the margin of 6 cannot come from rounding.
    EXPECT_LT (sum (at (31.0f, y)) + 6, sum (at (8.0f, y)));
}

TEST (LcdScreen, NarrowComponentsHaveAnEmptyGlassAndNoHighlight)
{
    // Unlit and gap colours both qualify, with blue 188 and 165 above red; the bezel greys do not.
    const auto isDotBlue = [] (juce::Colour c) { return c.getBlue() > c.getRed() + 0x40; };

    TestScreen screen (8, 3, 2.0f);
    // The borders alone take 22 pixels, so a width of 20 leaves no glass, yet the paint still has
    // to render once.
    screen.setSize (20, 28);
    const auto image = snapshot (screen);
    EXPECT_EQ (screen.getRenderCount(), 1);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_FALSE (isDotBlue (image.getPixelAt (x, y))) << x << "," << y;

    // Sets its own width on each call, so the order in which the two calls below run does not
    // matter. The highlight is missing at 12 and present at 13.
    const auto highlightRowBrightness = [&screen] (int width)
    {
        screen.setSize (width, 28);
        return snapshot (screen).getPixelAt (6, 26).getBrightness();
    };
    EXPECT_GT (highlightRowBrightness (13), highlightRowBrightness (12) + 0.1f);
}

TEST (LcdScreen, CachedPictureFollowsTheScaleItIsShownAtAndTheNextRefresh)
{
    const auto leftHalf = [] (ui::LcdCanvas& canvas) { canvas.fillRect (0, 0, 10, 4, true); };
    TestScreen screen (20, 4, 2.0f), fresh (20, 4, 2.0f);
    screen.draw = fresh.draw = leftHalf;

    snapshot (screen, 1.0f);
    // The first paint cached the picture at 1x. This one has to rebuild it for 2x from the same
    // dots, without a second render, and match a screen painted at 2x from the start.
    const auto repainted = snapshot (screen, 2.0f);
    const auto painted = snapshot (fresh, 2.0f);
    EXPECT_EQ (screen.getRenderCount(), 1);
    for (int y = 0; y < painted.getHeight(); ++y)
        for (int x = 0; x < painted.getWidth(); ++x)
            ASSERT_EQ (repainted.getPixelAt (x, y), painted.getPixelAt (x, y)) << x << "," << y;

    screen.draw = [] (ui::LcdCanvas& canvas) { canvas.fillRect (10, 0, 10, 4, true); };
    screen.refresh();
    // Position 13, 13 is in column 1, row 1, lit before the refresh and unlit after it. Before the
    // glass layers red is 0xF2 for a lit dot and 0x2C for an unlit one.
    const auto dotRed = [&screen] { return snapshot (screen, 2.0f).getPixelAt (2 * 13, 2 * 13).getRed(); };
    EXPECT_LT (dotRed(), 0x80) << "the first dot is unlit after the refresh";
}
