/*
 * Renders the panel's drawing helpers into offscreen images on black and checks the result pixel
 * by pixel. Sample points and expected sizes are worked out from the same centre, radius or
 * rectangle that is passed to the helper, so a change in its geometry shows up as a wrong colour
 * at a known place. The knob layout is plain arithmetic and is checked without an image.
 */
#include "ui/PanelArt.h"

#include "RenderOffscreen.h"

#include <gtest/gtest.h>

namespace
{
// Compares red, green and blue separately, so antialiasing and gradients may shift a channel by up
// to the tolerance. Alpha is not compared.
void expectColourNear (juce::Colour actual, juce::uint32 expected, int tolerance, const std::string& what)
{
    const juce::Colour e (expected);
    EXPECT_NEAR (actual.getRed(), e.getRed(), tolerance) << what;
    EXPECT_NEAR (actual.getGreen(), e.getGreen(), tolerance) << what;
    EXPECT_NEAR (actual.getBlue(), e.getBlue(), tolerance) << what;
}
} // namespace

TEST (PanelArt, LedBodyHighlightAndGlowFollowTheLitState)
{
    constexpr float scale = 8.0f, r = 2.6f;
    const juce::Point<float> centre { 20.0f, 20.0f };
    // Converts a logical point to a pixel of the enlarged image. The body point at 21.3 lands on
    // 21.3 * 8 = 170.4, so pixel 170.
    const auto pixel = [] (const juce::Image& image, juce::Point<float> p)
    { return image.getPixelAt (juce::roundToInt (p.x * scale), juce::roundToInt (p.y * scale)); };

    // Both samples lie inside the radius, on opposite sides of the centre: this one clear of the
    // highlight, the other within it.
    const auto body = centre + juce::Point<float> (0.5f * r, 0.5f * r);
    const auto shine = centre + juce::Point<float> (-0.2f * r, -0.25f * r);

    const auto lit = uitest::renderOnBlack (40, 40, scale,
                                            [&] (juce::Graphics& g) { ui::drawLed (g, centre, true, r); });
    expectColourNear (pixel (lit, body), 0xFFFF4A2D, 2, "lit body");
    expectColourNear (pixel (lit, shine), 0xFFFFD2C0, 2, "highlight");

    const auto dark = uitest::renderOnBlack (40, 40, scale,
                                             [&] (juce::Graphics& g) { ui::drawLed (g, centre, false, r); });
    expectColourNear (pixel (dark, body), 0xFF4A1914, 2, "unlit body");
    expectColourNear (pixel (dark, shine), 0xFF4A1914, 2, "no highlight when unlit");
    // The strip starts outside the rim, at (20 + 1.3 * 2.6) * 8 = 187 pixels, and runs to the
    // right edge of the 320 pixel image. Red found there can come only from the glow.
    const auto besideTheRim = juce::Rectangle<int> (320, 320).withTrimmedLeft (
        juce::roundToInt ((centre.x + 1.3f * r) * scale));
    EXPECT_EQ (uitest::maxRed (dark, besideTheRim), 0) << "no glow when unlit";
    EXPECT_GT (uitest::maxRed (lit, besideTheRim), 0x20) << "glow when lit";
}

TEST (PanelArt, SectionPlateFramesItsCaptionEvenWhenTheCaptionIsTooWide)
{
    const juce::Colour line (0xFF6E6E74);
    struct Case
    {
        const char* caption;
        int width;
    };

    for (auto c : { Case { "FILTER", 140 }, Case { "A MUCH LONGER CAPTION", 30 } })
    {
        // The right tick is in the last column inside the plate: for width 140 that is 20 + 140 -
        // 1 = 159.
        const int x = 20, y = 20, right = x + c.width - 1;
        const auto captionWidth = ui::panelFont (8.5f).getStringWidthFloat (c.caption);
        const auto image = uitest::renderOnBlack (260, 40, 1.0f,
                                                  [&] (juce::Graphics& g) {
                                                      ui::drawSectionPlate (g,
                                                                            juce::Rectangle<float> ((float) x,
                                                                                                    (float) y,
                                                                                                    (float) c.width,
                                                                                                    10.0f),
                                                                            c.caption);
                                                  });

        EXPECT_EQ (image.getPixelAt (x + 3, y), line) << c.caption << ": left piece";
        EXPECT_EQ (image.getPixelAt (x + 8, y).getARGB(), 0xFF000000u) << c.caption << ": gap before the caption";
        EXPECT_EQ (image.getPixelAt (x, y + 6), line) << c.caption << ": left tick";
        EXPECT_EQ (image.getPixelAt (right, y + 6), line) << c.caption << ": right tick";
        EXPECT_EQ (image.getPixelAt (x, y + 7).getARGB(), 0xFF000000u) << c.caption << ": ticks are 7 long";
        EXPECT_GT (uitest::maxRed (image, { x + 10, y - 6, juce::roundToInt (captionWidth) + 2, 12 }), 0xB0)
            << c.caption;

        // The top line starts again 13 pixels plus the caption width, rounded up, from the left
        // edge. If that is already past the right edge, as with a caption too wide for its plate,
        // the loop expects nothing but black.
        const auto lineResumes = x + 13 + static_cast<int> (std::ceil (captionWidth));
        for (int px = lineResumes; px < 260; ++px)
        {
            // The tick is drawn in the line colour, but this column is not below right, so the
            // rule that follows would expect black.
            if (px == right)
                continue; // the tick
            const auto expected = px < right ? line : juce::Colours::black;
            ASSERT_EQ (image.getPixelAt (px, y), expected) << c.caption << ": top line at " << px;
        }
    }
}

TEST (PanelArt, LogoKeepsItsProportionsInAFixedBand)
{
    juce::Rectangle<float> area;
    const auto image = uitest::renderOnBlack (300, 60, 1.0f,
                                              [&area] (juce::Graphics& g) {
                                                  area = ui::drawLogo (g, { 10.0f, 20.0f }, 20.0f);
                                              });

    EXPECT_FLOAT_EQ (area.getX(), 10.0f);
    EXPECT_NEAR (area.getY(), 22.6f, 1e-4f);
    EXPECT_NEAR (area.getHeight(), 28.4f, 1e-4f);
    // The width follows from the height and the picture's 3346 : 365 proportions: 28.4 * 3346 /
    // 365 is about 260.3, which fits the 300 pixel image.
    EXPECT_NEAR (area.getWidth(), 28.4f * 3346.0f / 365.0f, 0.01f);
    EXPECT_GT (uitest::maxRed (image, area.toNearestInt()), 0x80) << "the embedded picture draws";
    // The band spans 22.6 to 51.0, so rows 0 to 21 and 52 to 59 must stay black.
    EXPECT_EQ (uitest::maxRed (image, { 0, 0, 300, 22 }), 0);
    EXPECT_EQ (uitest::maxRed (image, { 0, 52, 300, 8 }), 0);
}

TEST (PanelArt, KnobBoundsCentreTheSlider)
{
    // The width is twice the radius plus 24, and the height twice the radius plus 60. For radius
    // 22 that gives 68 x 104, with the centre 34 from the left and 48 from the top, so there is
    // more room below the knob than above.
    EXPECT_EQ (ui::knobBoundsAround ({ 100, 200 }, 22), juce::Rectangle<int> (66, 152, 68, 104));
    EXPECT_EQ (ui::knobBoundsAround ({ 0, 0 }, 30), juce::Rectangle<int> (-42, -56, 84, 120));
}
