#pragma once

#include "plugin/ProcessorHarness.h"
#include "support/MemoryImageBuilder.h"
#include "ui/OrvanePanel.h"

namespace uitest
{
/** A front panel on a processor that has loaded disk, synced as after the
    load's change message. */
struct LoadedPanel
{
    explicit LoadedPanel (const orvane::test::MemoryImageBuilder& disk)
    {
        h.processor.loadImageBytes (disk.build(), "TEST.OUT", {});
        panel.syncFromProcessor();
    }

    orvane::test::ProcessorHarness h;
    OrvanePanel panel { h.processor };
};

/** A mouse event on component at position (component pixels). */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, position, now, 1, false };
}
} // namespace uitest
