/*
 * Draws a rotary knob as a grey machined disc rendered pixel by pixel, with a pointer, scale
 * ticks, a value text and a caption. The slider paints through Look, which keeps the rendered disc
 * and on each paint lays the pointer over it at the current angle. The component around it paints
 * the ticks and texts, placing them from the slider's bounds that resized() sets. A value change
 * therefore has to repaint the component too, which the listener callback does.
 */
#include "ui/HardwareKnob.h"

#include "ui/Palette.h"
#include "ui/PanelArt.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ui
{
namespace
{
constexpr float pictureScale = 3.0f; // knob picture pixels per design pixel
// -135 to +135 degrees, 0 up, written one turn on: JUCE 7 takes no negative rotary angles.
constexpr float rotaryStart = 3.9269908f, rotaryEnd = 8.6393798f;
constexpr int noiseCount = 4096;
// The fixed seed gives the same ring pattern on every render, so the knob's grain survives a
// rebuild of the picture.
constexpr juce::int64 noiseSeed = 11;
constexpr float capShare = 0.62f;   // cap radius / knob radius
constexpr float ridgeShare = 0.78f; // inner edge of the ridged band / knob radius
constexpr int ridgeCount = 48;

/** A point at radius from centre along angle (0 up, clockwise positive). */
juce::Point<float> polar (juce::Point<float> centre, float angle, float radius)
{
    return { centre.x + std::sin (angle) * radius, centre.y - std::cos (angle) * radius };
}

juce::Image renderKnobPicture (int size)
{
    const auto n = juce::roundToInt (static_cast<float> (size) * pictureScale);
    juce::Image image (juce::Image::ARGB, n, n, true);

    std::array<float, noiseCount> noise {};
    juce::Random random (noiseSeed);
    for (auto& value : noise)
        value = random.nextFloat() * 2.0f - 1.0f;

    const auto s = pictureScale;
    const auto c = static_cast<float> (n) / 2.0f;
    const auto capR = capShare * c;
    const auto ridgeR = ridgeShare * c;
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

    for (int j = 0; j < n; ++j)
    {
        for (int i = 0; i < n; ++i)
        {
            // Half a pixel moves the sample to the pixel's centre: with n = 180, x runs evenly
            // from -89.5 to 89.5.
            const auto x = static_cast<float> (i) - c + 0.5f;
            const auto y = static_cast<float> (j) - c + 0.5f;
            const auto t = std::sqrt (x * x + y * y);

            if (t > c)
                continue;

            // Zero points right here and the angle grows clockwise on screen, unlike the angles
            // polar() takes, where 0 is up.
            const auto theta = std::atan2 (y, x);
            float u;

            if (t < capR)
            {
                if (std::abs (t - capR) < 1.4f * s)
                {
                    u = 14.0f; // dark ring just inside the cap edge
                }
                else
                {
                    // Light from the upper left; noise by distance only gives fine concentric rings.
                    const auto light = std::cos (theta + juce::MathConstants<float>::twoPi / 3.0f);
                    // Nine noise steps per design pixel of radius; the remainder keeps the index
                    // inside the table on very large knobs.
                    const auto ring = noise[static_cast<size_t> (static_cast<int> (9.0f * t / s) % noiseCount)];
                    // Without noise, straight up near the cap edge gives (0.75 * 55 + 120 + 25) *
                    // 0.55, about 102, and straight down (120 - 25) * 0.55, about 52.
                    u = ((light > 0.0f ? light * light : 0.0f) * 55.0f + ring * 6.0f + 120.0f - (y / capR) * 25.0f)
                        * 0.55f;
                }
            }
            else
            {
                const auto ridge = std::cos (static_cast<float> (ridgeCount) * theta);
                // A base of 22 plus up to 16 on the ridge crests, scaled from 1.35 at the top to
                // 0.65 at the bottom. Between cap and ridges only the base is left.
                u = (1.0f - (y / c) * 0.35f) * ((t > ridgeR ? (ridge * 0.5f + 0.5f) * 16.0f : 0.0f) + 22.0f);
            }

            const auto alpha = juce::jlimit (0.0f, 1.0f, (c - t) * 1.5f); // edge about two thirds of a pixel wide
            const auto grey = static_cast<juce::uint8> (juce::jlimit (0, 255, static_cast<int> (u)));
            const auto blue = static_cast<juce::uint8> (std::min (static_cast<int> (u * 1.03f), 255));

            juce::PixelARGB pixel (static_cast<juce::uint8> (juce::roundToInt (alpha * 255.0f)), grey, grey, blue);
            // JUCE's ARGB images hold premultiplied colour, so the raw write below needs the
            // conversion first.
            pixel.premultiply();
            *reinterpret_cast<juce::PixelARGB*> (bitmap.getPixelPointer (i, j)) = pixel;
        }
    }

    return image;
}
} // namespace

void HardwareKnob::Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosition,
                                           float startAngle, float endAngle, juce::Slider&)
{
    const auto size = std::min (width, height);

    if (size <= 0)
        return;

    // Rendering visits every pixel, so the picture is kept until the slider's size changes;
    // turning the knob reuses it.
    if (! picture.isValid() || pictureSize != size)
    {
        picture = renderKnobPicture (size);
        pictureSize = size;
    }

    const auto fsize = static_cast<float> (size);
    const juce::Rectangle<float> square { static_cast<float> (x) + static_cast<float> (width) / 2.0f - fsize / 2.0f,
                                          static_cast<float> (y) + static_cast<float> (height) / 2.0f - fsize / 2.0f,
                                          fsize, fsize };

    juce::Path outline;
    outline.addEllipse (square);
    juce::DropShadow (palette::knobShadow, 10, { 0, 5 }).drawForPath (g, outline);

    g.setOpacity (1.0f);
    g.drawImage (picture, square, juce::RectanglePlacement::stretchToFit);

    // Position 0.5 gives 6.2831853, one full turn, which polar() puts straight up.
    const auto angle = startAngle + sliderPosition * (endAngle - startAngle);
    const auto radius = fsize / 2.0f;
    const auto centre = square.getCentre();
    g.setColour (palette::knobPointer);
    g.drawLine ({ polar (centre, angle, radius * capShare * 0.25f), polar (centre, angle, radius - 3.0f) }, 2.0f);
}

HardwareKnob::HardwareKnob (const juce::String& labelText) : label (labelText)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (rotaryStart, rotaryEnd, true);
    slider.setLookAndFeel (&look);
    slider.setPopupDisplayEnabled (false, false, nullptr, 2000);
    slider.addListener (this); // the value text is drawn by the knob; onValueChange is the owner's
    addAndMakeVisible (slider);
}

HardwareKnob::~HardwareKnob()
{
    // Members are still alive here, so the slider lets go of this listener and of look before
    // either goes away.
    slider.removeListener (this);
    slider.setLookAndFeel (nullptr);
}

void HardwareKnob::sliderValueChanged (juce::Slider*)
{
    repaint();
}

void HardwareKnob::resized()
{
    // Only the width counts: 84 gives half = 42 and a 60 pixel square at (12, 26). The label then
    // ends at y = 114, so the component needs to be 30 pixels taller than wide to show it.
    const auto half = getWidth() / 2;
    const auto side = 2 * half - 24;
    slider.setBounds (half - side / 2, half - side / 2 + 14, side, side);
}

void HardwareKnob::paint (juce::Graphics& g)
{
    const auto bounds = slider.getBounds().toFloat();
    const auto r = bounds.getWidth() / 2.0f;
    const auto centre = bounds.getCentre();

    g.setColour (palette::ink);
    for (int i = 0; i <= 10; ++i)
    {
        const auto angle = juce::degreesToRadians (static_cast<float> (27 * i - 135));
        const auto longTick = i % 5 == 0; // at -135, 0 and +135 degrees
        g.drawLine ({ polar (centre, angle, r + 4.0f), polar (centre, angle, r + (longTick ? 8.0f : 6.0f)) }, 1.0f);
    }

    auto valueText = slider.getTextFromValue (slider.getValue());
    const auto suffix = slider.getTextValueSuffix();
    // A text that already ends with the suffix is left alone, so the unit does not appear twice.
    if (suffix.isNotEmpty() && ! valueText.endsWith (suffix))
        valueText += suffix;

    const auto width = static_cast<float> (getWidth());
    drawPanelText (g, valueText, { 0.0f, bounds.getY() - 22.0f, width, 12.0f }, 8.0f, juce::Justification::centred,
                   palette::quietInk);
    drawPanelText (g, label, { 0.0f, bounds.getBottom() + 14.0f, width, 14.0f }, 9.0f, juce::Justification::centred,
                   palette::ink);
}
} // namespace ui
