#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvane::test
{
/** A mouse event at a position of component, as the framework would deliver it; dragged when the
    mouse moved between its press and this event. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, int clicks = 1,
                                      bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             {},
             1.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &component,
             &component,
             now,
             position,
             now,
             clicks,
             dragged };
}
} // namespace orvane::test
