#pragma once

#include "plugin/ProcessorHarness.h"
#include "ui/OrvanePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvane::test
{
/** A front panel on its own processor, driven without a display: change
    messages are delivered and timer ticks run when the test says so. */
struct PanelRig
{
    PanelRig() = default;

    /** Delivers the processor's pending change message to the panel. */
    void deliverChanges() { h.processor.dispatchPendingMessages(); }

    void tick() { panel.timerCallback(); }

    void install (const std::vector<uint8_t>& image, const juce::String& name = "DISK")
    {
        h.processor.installImage (image, name, {});
        deliverChanges();
    }

    /** Writes a parameter as the host would (the panel sees it on its next tick). */
    void setParameter (const juce::String& id, float value) { h.setParameter (id, value); }

    /** Paints one screen; returns how often it has rendered so far. */
    static int rendersAfterPaint (ui::LcdScreen& screen)
    {
        juce::Image image (juce::Image::ARGB, screen.getWidth(), screen.getHeight(), true);
        juce::Graphics g (image);
        screen.paintEntireComponent (g, false);
        return screen.getRenderCount();
    }

    /** The render counts of the main, patch, middle and wave LCDs after painting them. */
    std::vector<int> lcdRenders()
    {
        return { rendersAfterPaint (panel.mainLcd), rendersAfterPaint (panel.patchLcd),
                 rendersAfterPaint (panel.middleLcd), rendersAfterPaint (panel.waveLcd) };
    }

    ProcessorHarness h;
    OrvanePanel panel { h.processor };
};
} // namespace orvane::test
