/*
 * Checks a knob's layout, rotary range, tick marks and cached picture. Geometry is read straight
 * from the slider child, while ticks are judged by sampling pixels of an off-screen rendering. The
 * picture is created by painting, so the cache test has to render before it can inspect anything.
 */
#include "ui/HardwareKnob.h"

#include "ui/PanelArt.h"

#include "RenderOffscreen.h"

#include <gtest/gtest.h>

TEST (HardwareKnob, LaysTheSliderOutBelowTheValueRow)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> slider;
    };
    // The slider is 24 narrower and 60 lower than the knob: 100 x 136 leaves 76 x 76. At 20 x 60
    // the width would be -4, and the size stops at 0.
    for (auto c : { Case { 68, 104, { 12, 26, 44, 44 } }, Case { 69, 104, { 12, 26, 44, 44 } },
                    Case { 100, 136, { 12, 26, 76, 76 } }, Case { 20, 60, { 12, 26, 0, 0 } } })
    {
        ui::HardwareKnob knob ("TUNE");
        knob.setSize (c.width, c.height);
        EXPECT_EQ (knob.slider.getBounds(), c.slider) << c.width << " x " << c.height;
    }

    // The slider centre is relative to the knob, so adding the knob's position gives the point in
    // the parent that was asked for.
    ui::HardwareKnob knob ("VOLUME");
    knob.setBounds (ui::knobBoundsAround ({ 200, 300 }, 22));
    EXPECT_EQ (knob.slider.getBounds().getCentre() + knob.getPosition(), juce::Point<int> (200, 300));
}

TEST (HardwareKnob, SliderTurnsFromMinus135ToPlus135Degrees)
{
    ui::HardwareKnob knob ("FILTER");
    const auto rotary = knob.slider.getRotaryParameters();
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    // One turn on from -135 and +135 degrees: the same positions, with angles JUCE accepts.
    EXPECT_NEAR (rotary.startAngleRadians, -2.3561945f + juce::MathConstants<float>::twoPi, 1e-5f);
    EXPECT_NEAR (rotary.endAngleRadians, 2.3561945f + juce::MathConstants<float>::twoPi, 1e-5f);
    EXPECT_TRUE (rotary.stopAtEnd);
}

TEST (HardwareKnob, TicksAreLongAtTheEndsAndTheMiddle)
{
    constexpr float scale = 4.0f;
    ui::HardwareKnob knob ("TUNE");
    knob.setSize (68, 104); // slider centre (34, 48), radius 22
    const auto image = uitest::renderOnBlack (knob, scale);
    // Degrees run clockwise from the top, hence sine for x and minus cosine for y. For 0 degrees
    // at radius 27 the point is (34, 21), or pixel (136, 84) at 4x; the 3 x 3 window around it
    // absorbs rounding.
    const auto brightAt = [&image] (float degrees, float radius)
    {
        const auto a = juce::degreesToRadians (degrees);
        const juce::Point<float> p { 34.0f + std::sin (a) * radius, 48.0f - std::cos (a) * radius };
        return uitest::maxRed (image, juce::Rectangle<int> (juce::roundToInt (p.x * scale) - 1,
                                                            juce::roundToInt (p.y * scale) - 1, 3, 3))
               > 0xA0;
    };

    // Upper ticks only: the lower ones sit inside the slider's shadow.
    struct Case
    {
        float degrees;
        bool longTick;
    };
    for (auto c : { Case { 0.0f, true }, Case { -27.0f, false }, Case { 27.0f, false } })
    {
        EXPECT_TRUE (brightAt (c.degrees, 27.0f)) << c.degrees;
        // Radius 27 crosses short and long ticks, 29.5 only the long ones.
        EXPECT_EQ (brightAt (c.degrees, 29.5f), c.longTick) << c.degrees;
        // 13.5 degrees is half the 27-degree tick spacing.
        EXPECT_FALSE (brightAt (c.degrees + 13.5f, 27.0f)) << "between ticks at " << c.degrees + 13.5f;
    }
}

TEST (HardwareKnob, PictureIsRenderedOncePerSize)
{
    ui::HardwareKnob knob ("LEVEL");
    knob.setSize (68, 104);
    EXPECT_FALSE (knob.getLook().getPicture().isValid());

    uitest::renderOnBlack (knob);
    // This copy shares the pixel data and keeps it alive, so a later picture cannot reuse its
    // address and pass for the same one.
    const auto first = knob.getLook().getPicture();
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 132); // three times the 44-pixel slider
    EXPECT_EQ (first.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (first.getPixelAt (66, 66).getAlpha(), 255);

    knob.slider.setValue (0.7);
    uitest::renderOnBlack (knob);
    EXPECT_EQ (knob.getLook().getPicture().getPixelData(), first.getPixelData()) << "same size: the cached picture";

    knob.setSize (100, 136);
    uitest::renderOnBlack (knob);
    EXPECT_NE (knob.getLook().getPicture().getPixelData(), first.getPixelData());
    // The slider is now 100 - 24 = 76 pixels wide, and 3 x 76 = 228.
    EXPECT_EQ (knob.getLook().getPicture().getWidth(), 228);
}
