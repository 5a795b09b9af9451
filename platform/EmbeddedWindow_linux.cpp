#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/EmbeddedWindow.h"

namespace orvane::platform
{
namespace
{
XErrorHandler handlerBefore = nullptr;
int guards = 0;

int dropOwnErrors (::Display* display, XErrorEvent* error)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem != nullptr && display == windowSystem->getDisplay())
        return 0;

    return handlerBefore != nullptr ? handlerBefore (display, error) : 0;
}
} // namespace

NativeErrorGuard::NativeErrorGuard()
{
    if (guards++ == 0)
        handlerBefore = juce::X11Symbols::getInstance()->xSetErrorHandler (dropOwnErrors);
}

NativeErrorGuard::~NativeErrorGuard()
{
    if (--guards > 0)
        return;

    // Another handler set since stays in force.
    auto* x = juce::X11Symbols::getInstance();
    const auto current = x->xSetErrorHandler (handlerBefore);

    if (current != dropOwnErrors)
        x->xSetErrorHandler (current);
}

void ignoreNativeFocusChanges (juce::ComponentPeer& peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    const auto window = reinterpret_cast<::Window> (peer.getNativeHandle());

    if (windowSystem == nullptr || window == 0)
        return;

    auto* x = juce::X11Symbols::getInstance();
    auto* display = windowSystem->getDisplay();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int childCount = 0;

    if (x->xQueryTree (display, window, &root, &parent, &children, &childCount) == 0)
        return;

    if (children != nullptr)
        x->xFree (children);

    // A window of its own keeps the usual focus handling.
    XWindowAttributes attributes;

    if (parent != root && x->xGetWindowAttributes (display, window, &attributes) != 0)
        x->xSelectInput (display, window, attributes.your_event_mask & ~FocusChangeMask);
}

} // namespace orvane::platform
