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

/** While one exists, an X error on the framework's own connection is dropped instead of
    reaching the error handler in force, which in a host may end the host: a host that destroys
    its window before the editor leaves it leaves requests about windows that are gone. Errors
    on other connections go to that handler as before. When the last one goes, the handler it
    replaced is back unless the host set another since; one of ours a host puts back later
    (a trap around the editor's close) goes at the next message, or at the framework's shutdown
    at the latest, so the host never keeps a handler in a module it unloads. Does nothing where
    there is no X. Message thread. */
class NativeErrorGuard
{
public:
    NativeErrorGuard();
    ~NativeErrorGuard();

    JUCE_DECLARE_NON_COPYABLE (NativeErrorGuard)
};

} // namespace orvane::platform
