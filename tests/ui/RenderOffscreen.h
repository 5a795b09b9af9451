#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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
