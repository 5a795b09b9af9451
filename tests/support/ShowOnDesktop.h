#pragma once

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvane::test
{
/** Puts the component on the desktop in a window of its own, waits until it shows, then brings it
    to the front: JUCE opens menus and tips, and moves the focus, only for the foreground process.
    True when it shows. */
inline bool showOnDesktop (juce::Component& component, int timeoutMs = 20000)
{
    component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    component.setVisible (true);
    const auto shown = pumpMessagesUntil ([&component] { return component.isShowing(); }, timeoutMs);
    component.toFront (true);
    pumpMessagesUntil ([] { return juce::Process::isForegroundProcess(); }, timeoutMs);
    return shown;
}
} // namespace orvane::test
