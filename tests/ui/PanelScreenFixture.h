#pragma once

#include "support/MemoryImageBuilder.h"
#include "support/MouseEvents.h"
#include "ui/PanelRig.h"

#include <gtest/gtest.h>

namespace uitest
{
/** Lit dots of a canvas inside an area of dots. */
inline int litDots (const ui::LcdCanvas& canvas, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += canvas.getDot (x, y) ? 1 : 0;
    return count;
}

/** A processor with its front panel, for driving one of the panel's screens
    offscreen: render its dots, press keys, send mouse events. */
struct PanelScreenFixture : orvane::test::PanelRig,
                            juce::ChangeListener
{
    using Builder = orvane::test::MemoryImageBuilder;

    PanelScreenFixture() { processor.addChangeListener (this); }
    ~PanelScreenFixture() override { processor.removeChangeListener (this); }

    /** Installs the builder's image as it is (no W-30 graft, so an S-550 image
        keeps its 32 tones) and lets the panel sync. */
    void load (const Builder& builder)
    {
        std::string error;
        auto memory = orvane::memory::SoundMemory::fromImage (builder.build(), error, false);
        ASSERT_NE (memory, nullptr) << error;
        processor.installMemory (std::move (memory), "TEST", {}, true);
        panel.syncFromProcessor();
        processor.dispatchPendingMessages();
        broadcasts = 0;
    }

    void setMulti (bool multi)
    {
        setParameter ("mode", multi ? 1.0f : 0.0f);
        panel.syncFromProcessor();
    }

    /** Change messages the processor has sent since the last call. */
    int takeBroadcasts()
    {
        processor.dispatchPendingMessages();
        return std::exchange (broadcasts, 0);
    }

    static const ui::LcdCanvas& render (ui::LcdScreen& screen, ui::LcdCanvas& canvas)
    {
        canvas.resize (screen.getCanvas().width, screen.getCanvas().height);
        screen.render (canvas);
        return canvas;
    }

    /** The component position at the centre of dot (column, row) of a pitch-2 screen. */
    static juce::Point<float> atDot (int column, int row)
    {
        return { 11.0f + (static_cast<float> (column) + 0.5f) * 2.0f,
                 11.0f + (static_cast<float> (row) + 0.5f) * 2.0f };
    }

    static juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
    {
        return orvane::test::mouseEventAt (component, position);
    }

    /** One notch of a mouse wheel (not smooth); down = towards later rows. */
    static void wheel (juce::Component& component, bool down)
    {
        juce::MouseWheelDetails details { 0.0f, down ? -1.0f : 1.0f, false, false, false };
        component.mouseWheelMove (mouseAt (component, atDot (10, 10)), details);
    }

    static bool press (juce::Component& component, int keyCode, juce::ModifierKeys mods = {})
    {
        return component.keyPressed (juce::KeyPress (keyCode, mods, 0));
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++broadcasts; }

    OrvanePlayerProcessor& processor = h.processor;
    int broadcasts = 0;
};
} // namespace uitest
