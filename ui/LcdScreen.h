#pragma once

#include "ui/LcdCanvas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace ui
{
/** A dot-matrix LCD of fixed columns and rows at a fixed dot pitch (design
    pixels per dot), painted behind glass inside an 11-pixel bezel. Subclasses
    light the dots in render(); the base caches the dots as a picture that is
    rebuilt only on the first paint after refresh(). Message thread only. */
class LcdScreen : public juce::Component
{
public:
    static constexpr int bezel = 11; // design pixels from every edge to the glass

    LcdScreen (int columns, int rows, float dotPitch);
    ~LcdScreen() override;

    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    /** Lights the dots of the whole picture on an all-unlit canvas of
        columns x rows dots. Called only from paint, only after refresh. */
    virtual void render (LcdCanvas& canvas) = 0;

    /** Marks the picture stale and repaints; the next paint calls render. */
    void refresh();

    /** The dot under a component position; not clamped (the bezel gives a
        negative value or one of at least columns or rows). */
    juce::Point<int> dotAt (juce::Point<float> position) const;

    /** Whole list steps for one wheel event, positive = down. A smooth wheel's
        fraction carries over to the next event. */
    int wheelSteps (const juce::MouseWheelDetails& wheel);

    /** The row a list cursor on `current` moves to for an arrow, page, Home or End key,
        within 0..count-1 with `pageRows` to a page; nothing for any other key. */
    static std::optional<int> listKeyTarget (int keyCode, int current, int count, int pageRows);

    /** The dots of the last render. */
    const LcdCanvas& getCanvas() const noexcept { return dotCanvas; }

    /** How many times render has run: shows a test whether a screen was refreshed. */
    int getRenderCount() const noexcept { return renderCount; }

    /** Writes the canvas into image at three image pixels per design pixel,
        one cell per dot with gap bands on its right and bottom; reuses the
        image when it already has the right size. */
    static void buildDotImage (const LcdCanvas& canvas, float dotPitch, juce::Image& image);

private:
    /** Bezel, dots and glass: everything but the focus rings. */
    void paintScreen (juce::Graphics& g) const;

    // Named apart from the constructor's and render's parameters, which
    // subclasses repeat.
    const int columnCount;
    const int rowCount;
    const float pitch;        // design pixels per dot
    LcdCanvas dotCanvas;      // the dots the pictures show
    LcdCanvas renderedCanvas; // the last render, before it is compared with them
    juce::Image dotImage;
    juce::Image screenImage; // paintScreen at the last paint's pixel scale; invalid once the dots change
    bool dirty = true;
    int renderCount = 0;
    float wheelRemainder = 0.0f; // list steps, carried between smooth wheel events

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LcdScreen)
};
} // namespace ui
