/*
 * Renders single keys off screen and checks their pixels: cap position, LED, highlight and caption
 * colour. The tests share one geometry, a key 54 high with the LED above row 13, the cap from row
 * 15 and the caption in the bottom 17 rows. A change to that layout therefore moves the sample
 * points in several tests at once.
 */
#include "ui/Keycap.h"

#include "RenderOffscreen.h"

#include <gtest/gtest.h>

namespace
{
/** The row, among 13..21 at column x, with the brightest red: the cap's top highlight line. */
int highlightRow (const juce::Image& image, int x)
{
    // Starting below any red value makes a black column return 13, not -1; the strict comparison
    // keeps the upper row on a tie. Row 13 lies below the LED, whose red would otherwise win.
    int row = -1, best = -1;
    for (int y = 13; y <= 21; ++y)
        if (image.getPixelAt (x, y).getRed() > best)
            best = image.getPixelAt (x, y).getRed(), row = y;
    return row;
}
} // namespace

TEST (Keycap, CapMovesDownWhilePressedAndTheLedStays)
{
    struct Case
    {
        bool down;
        int highlight;
    };
    // 54 high: cap rows 15..34 (16..35 pressed); face 15.5 high (17 pressed), then the lip.
    for (auto c : { Case { false, 16 }, Case { true, 17 } })
    {
        ui::Keycap key ("LOAD", true);
        key.setSize (60, 54);
        key.setToggleState (true, juce::dontSendNotification);
        key.setState (c.down ? juce::Button::buttonDown : juce::Button::buttonNormal);
        const auto image = uitest::renderOnBlack (key);

        EXPECT_EQ (highlightRow (image, 30), c.highlight) << "down " << c.down;

        // Row 31 tells the two states apart: the face ends at 15 + 15.5 = 30.5 when the key is up
        // and at 16 + 17 = 33 when it is down.
        const auto row31 = image.getPixelAt (30, 31);
        if (c.down)
            EXPECT_GT (row31.getRed(), 0x2A + 8) << "face reaches row 31 while pressed";
        else
            EXPECT_EQ (row31.getARGB(), 0xFF2A2B2Eu) << "lip";

        const auto led = image.getPixelAt (30, 7);
        EXPECT_GT (led.getRed(), 0xC0) << "lit LED at (30, 7), down " << c.down;
        // Bright red alone would also fit a white pixel, so green has to stay under half of it.
        EXPECT_LT (led.getGreen(), led.getRed() / 2);
    }
}

TEST (Keycap, LedFollowsToggleStateOnlyWhenTheKeyHasOne)
{
    struct Case
    {
        bool hasLed, toggled;
        int minRed, maxRed;
    };
    // An unlit LED still shows a dark red, whereas a key without one leaves the area black even
    // when toggled on.
    for (auto c : { Case { true, true, 0xC0, 0xFF }, Case { true, false, 0x40, 0x50 }, Case { false, true, 0, 0 },
                    Case { false, false, 0, 0 } })
    {
        ui::Keycap key ("MODE", c.hasLed);
        key.setSize (50, 54);
        key.setToggleState (c.toggled, juce::dontSendNotification);
        // Rows 0 to 12 hold the LED but no part of the cap.
        const auto red = uitest::maxRed (uitest::renderOnBlack (key), { 0, 0, 50, 13 });
        EXPECT_GE (red, c.minRed) << "led " << c.hasLed << " toggled " << c.toggled;
        EXPECT_LE (red, c.maxRed) << "led " << c.hasLed << " toggled " << c.toggled;
    }
}

TEST (Keycap, NarrowCapsLoseTheHighlightThenTheCap)
{
    struct Case
    {
        int width;
        bool capDrawn, highlight;
    };
    for (auto c : { Case { 10, false, false }, Case { 18, true, false }, Case { 19, true, true } })
    {
        ui::Keycap key ("X", false);
        key.setSize (c.width, 54);
        const auto image = uitest::renderOnBlack (key);
        const auto x = c.width / 2;

        // One column through the middle of the cap, rows 15 to 33, is enough to see whether it was
        // drawn.
        EXPECT_EQ (uitest::maxRed (image, { x, 15, 1, 19 }) > 0x20, c.capDrawn) << c.width;
        if (c.capDrawn)
        {
            // Row 16 is the highlight line of an unpressed key and row 18 plain face. Column 9 is
            // the middle for both widths that get here, as 18 / 2 and 19 / 2 are both 9.
            EXPECT_EQ (image.getPixelAt (9, 16).getRed() > image.getPixelAt (9, 18).getRed() + 0x10, c.highlight)
                << c.width;
        }
    }
}

TEST (Keycap, CaptionDimsWhenTheKeyOrItsParentIsDisabled)
{
    struct Case
    {
        bool enabled, parentEnabled;
        int expectedRed;
    };
    // In the last row the key's own flag stays on; JUCE reports a component as disabled when its
    // parent is.
    for (auto c : { Case { true, true, 0xEC }, Case { false, true, 0x96 }, Case { true, false, 0x96 } })
    {
        juce::Component parent;
        ui::Keycap key ("WWW", false);
        parent.setSize (60, 54);
        parent.addAndMakeVisible (key);
        key.setBounds (parent.getLocalBounds());
        key.setEnabled (c.enabled);
        parent.setEnabled (c.parentEnabled);

        // At 4x the caption's strokes cover whole pixels, so the brightest one is the caption colour.
        const auto red = uitest::maxRed (uitest::renderOnBlack (key, 4.0f), { 0, (54 - 17) * 4, 60 * 4, 17 * 4 });
        EXPECT_NEAR (red, c.expectedRed, 3) << "enabled " << c.enabled << " parent " << c.parentEnabled;
    }
}
