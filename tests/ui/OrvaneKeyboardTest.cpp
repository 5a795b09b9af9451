/*
 * Checks how the keyboard draws its keys by rendering them offscreen and sampling pixels.
 * Whole-keyboard renders show labels and held keys, with notes pressed through the processor's
 * keyboard state, while single keys are drawn directly to compare mouse-over and colour arguments.
 * The sampled spots are tied to the lip and band heights of the drawing, so a change to those
 * heights moves the expected pixels too.
 */
#include "ui/OrvaneKeyboard.h"

#include "ui/PanelRig.h"
#include "ui/RenderOffscreen.h"

#include <gtest/gtest.h>

namespace
{
/** The panel's keyboard: notes 24 to 108 on 50 white keys of 17.6 pixels. */
struct PanelKeyboard : ::testing::Test
{
    juce::Image render() { return uitest::renderOnBlack (keyboard); }

    orvane::test::PanelRig rig;
    // The references point into rig, so rig has to stay declared before them: members are
    // initialised in declaration order.
    ui::OrvaneKeyboard& keyboard = rig.panel.keyboard;
    juce::MidiKeyboardState& state = rig.h.processor.getKeyboardState();
};

/** Whether any pixel of a white key's label area (its bottom 18 rows, inside
    the separator) is as dark as the label colour's anti-aliased edge. */
bool hasLabel (const juce::Image& image, juce::Rectangle<float> key)
{
    // Rounds outward to whole pixels, and the loop then skips one more on each side. A key from 0
    // to 17.6 is scanned at x 2 to 15, which keeps the dark separator from counting as a label.
    const auto area = key.withTop (key.getBottom() - 18.0f).reduced (1.0f, 0.0f).getSmallestIntegerContainer();
    // The limit of 170 lies between the lip's red value, 182, and the label's, 138, so blended
    // edge pixels of a letter can count while the lip does not.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX() + 1; x < area.getRight() - 1; ++x)
            if (image.getPixelAt (x, y).getRed() < 170) // lip B6B2A4, label 8A877C
                return true;
    return false;
}

// Draws one key that is not held, with mouse-over and colours chosen by the caller. A black key
// takes only the first colour, so b has no effect there.
juce::Image drawKey (ui::OrvaneKeyboard& keyboard, int note, bool isOver, juce::Colour a, juce::Colour b)
{
    return uitest::renderOnBlack (20, 140, 1.0f,
                                  [&] (juce::Graphics& g)
                                  {
                                      const juce::Rectangle<float> area { 1.3f, 0.0f, 17.6f, 136.0f };
                                      if (juce::MidiMessage::isMidiNoteBlack (note))
                                          keyboard.drawBlackNote (note, g, area.withWidth (12.0f), false, isOver, a);
                                      else
                                          keyboard.drawWhiteNote (note, g, area, false, isOver, a, b);
                                  });
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Walks the size of the first image, which is enough because both come from drawKey at 20 by
    // 140.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST_F (PanelKeyboard, OnlyTheCKeysCarryALabel)
{
    const auto image = render();
    for (int note = 24; note <= 108; ++note)
    {
        if (! juce::MidiMessage::isMidiNoteBlack (note))
        {
            EXPECT_EQ (hasLabel (image, keyboard.getRectangleForKey (note)), note % 12 == 0) << note;
        }
    }
}

TEST_F (PanelKeyboard, AHeldKeyIsDrawnDownAndMouseOverChangesNothing)
{
    // Has to be rendered before the notes go on, as it is the reference for the comparisons below.
    const auto up = render();
    state.noteOn (1, 62, 1.0f);
    state.noteOn (1, 63, 1.0f);
    const auto down = render();

    // White key D: a darker face and a lip of 3 instead of 5 pixels.
    const auto d = keyboard.getRectangleForKey (62);
    const auto dx = static_cast<int> (d.getCentreX());
    const auto bottom = static_cast<int> (d.getBottom());
    EXPECT_LT (down.getPixelAt (dx, 100).getBrightness(), up.getPixelAt (dx, 100).getBrightness());
    // The raised lip fills the last five rows, so bottom - 4 is inside it. Held, it fills three:
    // bottom - 4 is face again and bottom - 2 is lip.
    EXPECT_EQ (up.getPixelAt (dx, bottom - 4), juce::Colour (0xFFB6B2A4));
    EXPECT_NE (down.getPixelAt (dx, bottom - 4), juce::Colour (0xFFA8A496));
    EXPECT_EQ (down.getPixelAt (dx, bottom - 2), juce::Colour (0xFFA8A496));

    // Black key D#: its bottom band of 8 pixels shrinks to 4.
    const auto e = keyboard.getRectangleForKey (63);
    const auto ex = static_cast<int> (e.getCentreX());
    const auto blackBottom = static_cast<int> (e.getBottom());
    // Six rows above the bottom lies inside the band of 8 but outside the band of 4.
    EXPECT_EQ (up.getPixelAt (ex, blackBottom - 6), juce::Colour (0xFF2E2E33));
    EXPECT_NE (down.getPixelAt (ex, blackBottom - 6), juce::Colour (0xFF2E2E33));

    // Untouched keys stay as they were.
    const auto c = keyboard.getRectangleForKey (60);
    EXPECT_EQ (down.getPixelAt (static_cast<int> (c.getCentreX()), 100),
               up.getPixelAt (static_cast<int> (c.getCentreX()), 100));

    // One white and one black key. The colours change together with isOver, so equal pixels prove
    // that both are ignored.
    for (int note : { 60, 61 })
        EXPECT_TRUE (samePixels (drawKey (keyboard, note, false, juce::Colours::red, juce::Colours::blue),
                                 drawKey (keyboard, note, true, juce::Colours::green, juce::Colours::white)))
            << note;
}
