#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvane::platform
{

/** Stops the window system's focus-in and focus-out notices reaching the peer of a window
    embedded in a host's window. Keyboard focus then moves only by clicks and by the
    components themselves: a host that keeps or takes back the native focus no longer makes
    the framework hand focus back to the component that had it before the last click, and a
    host that destroys its window first leaves no focus notice to be answered about it.
    Does nothing for a window of its own, or where focus notices are harmless. Message thread. */
void ignoreNativeFocusChanges (juce::ComponentPeer& peer);

} // namespace orvane::platform
