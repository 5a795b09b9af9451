#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/EmbeddedWindow.h"

#include <atomic>

namespace orvane::platform
{
namespace
{
// Xlib may call the handler on any thread that uses a connection; the rest is the message thread's.
std::atomic<XErrorHandler> handlerBefore { nullptr }; // never our own
std::atomic<int> guards { 0 };
thread_local bool chaining = false;

int dropOwnErrors (::Display* display, XErrorEvent* error)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (guards > 0 && windowSystem != nullptr && display == windowSystem->getDisplay())
        return 0;

    // A handler set after ours may chain back to it: the error has reached that one already.
    const auto next = handlerBefore.load();

    if (chaining || next == nullptr)
        return 0;

    const juce::ScopedValueSetter<bool> inside (chaining, true);
    return next (display, error);
}

/** Puts back the handler ours replaced, unless another one was set since. */
void putBackHandlerBefore()
{
    if (guards > 0 || handlerBefore == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const auto current = x->xSetErrorHandler (handlerBefore);

    if (current != dropOwnErrors)
        x->xSetErrorHandler (current);
}

/** Made after the window system, so gone before it: with the framework shut down the module
    may be unloaded, and no handler in force may point into it. */
struct CheckAtShutdown : juce::DeletedAtShutdown
{
    ~CheckAtShutdown() override
    {
        putBackHandlerBefore();
        instance = nullptr;
    }

    static inline CheckAtShutdown* instance = nullptr;
};
} // namespace

NativeErrorGuard::NativeErrorGuard()
{
    ++guards;

    if (CheckAtShutdown::instance == nullptr)
    {
        juce::XWindowSystem::getInstance(); // made first, so deleted after the check
        CheckAtShutdown::instance = new CheckAtShutdown();
    }

    // A host that saved ours and put it back hands us our own.
    const auto current = juce::X11Symbols::getInstance()->xSetErrorHandler (dropOwnErrors);

    if (current != dropOwnErrors)
        handlerBefore = current;
}

NativeErrorGuard::~NativeErrorGuard()
{
    if (--guards > 0)
        return;

    putBackHandlerBefore();
    // A host that trapped errors around the close puts back what it saved, which may be ours.
    juce::MessageManager::callAsync (putBackHandlerBefore);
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
