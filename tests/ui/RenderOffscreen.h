#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace uitest
{
/** An image of width x height design pixels at scale image pixels each,
    filled black, with draw called in design coordinates. */
inline juce::Image renderOnBlack (int width, int height, float scale, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (width) * scale),
                       juce::roundToInt (static_cast<float> (height) * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

/** A component (and its children) painted on black. */
inline juce::Image renderOnBlack (juce::Component& component, float scale = 1.0f)
{
    return renderOnBlack (component.getWidth(), component.getHeight(), scale,
                          [&component] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
}

/** The bounds of the print in a rectangle of image pixels: the pixels whose red, green and blue all
    reach the grey of the quietest text on the panel. Empty when there is none. */
inline juce::Rectangle<int> printBounds (const juce::Image& image, juce::Rectangle<int> area)
{
    constexpr int quietestPrint = 0x90;
    juce::Rectangle<int> print;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() >= quietestPrint && c.getGreen() >= quietestPrint && c.getBlue() >= quietestPrint)
                print = print.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                        : print.getUnion (juce::Rectangle<int> (x, y, 1, 1));
        }
    return print;
}

/** What a user would find wrong with a keycap's caption in an image of the keycap's parent at 1x:
    no print below the LED row, print on the cap instead of under it, print wider than the cap
    or off its centre. Empty when the caption reads under its cap. */
inline juce::String captionFault (const juce::Image& image, const juce::Component& keycap)
{
    constexpr int ledRow = 15, captionRow = 20, capSide = 6; // design pixels above, below and beside the cap
    const auto bounds = keycap.getBounds();
    const auto print = printBounds (image, bounds.withTrimmedTop (ledRow));
    if (print.isEmpty())
        return "no caption";
    if (print.getY() < bounds.getBottom() - captionRow)
        return "print on the cap at y " + juce::String (print.getY());
    if (print.getX() < bounds.getX() + capSide || print.getRight() > bounds.getRight() - capSide)
        return "caption wider than its cap: x " + juce::String (print.getX()) + " to "
               + juce::String (print.getRight());
    if (std::abs (print.getCentreX() - bounds.getCentreX()) > 2)
        return "caption centred at x " + juce::String (print.getCentreX()) + ", the cap at "
               + juce::String (bounds.getCentreX());
    return {};
}

/** The brightest red channel in a rectangle of image pixels. */
inline int maxRed (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax (best, static_cast<int> (image.getPixelAt (x, y).getRed()));
    return best;
}
} // namespace uitest
