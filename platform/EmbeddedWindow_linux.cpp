#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/EmbeddedWindow.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace orvane::platform
{
namespace
{
// Each time a guard puts ours in force it goes in front of the handler it replaced, and a host
// handler set over ours may call ours back: one error can reach ours once per such place. The
// n-th time it does, it goes on to what the n-th latest place replaced, so that each handler of
// the chain gets it once. Xlib may call the handler on any thread that uses a connection; the
// rest is the message thread's.
constexpr size_t maxPlaces = 16;
juce::SpinLock placesLock;
std::array<XErrorHandler, maxPlaces> replaced {}; // oldest first, never our own
size_t placeCount = 0;
std::atomic<int> guards { 0 };
thread_local size_t timesReached = 0; // by the error in hand

int dropOwnErrors (::Display* display, XErrorEvent* error)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (guards > 0 && windowSystem != nullptr && display == windowSystem->getDisplay())
        return 0;

    XErrorHandler next = nullptr;
    {
        const juce::SpinLock::ScopedLockType lock (placesLock);
        if (timesReached < placeCount)
            next = replaced[placeCount - 1 - timesReached];
    }

    if (next == nullptr)
        return 0;

    const juce::ScopedValueSetter<size_t> deeper (timesReached, timesReached + 1);
    return next (display, error);
}

/** Puts ours in force, in front of the handler it replaces. */
void putOursInFront()
{
    const juce::SpinLock::ScopedLockType lock (placesLock);
    const auto current = juce::X11Symbols::getInstance()->xSetErrorHandler (dropOwnErrors);

    // A host that saved ours and put it back hands us our own.
    if (current == dropOwnErrors)
        return;

    // A handler calls the one it replaced last: an older place of ours that it replaced is
    // out of the chain. When all places are taken, the oldest goes.
    auto* first = replaced.data();
    placeCount = (size_t) (std::remove (first, first + placeCount, current) - first);

    if (placeCount == maxPlaces)
        placeCount = (size_t) (std::move (first + 1, first + placeCount, first) - first);

    replaced[placeCount++] = current;
}

/** Puts back the handler ours last replaced, unless another one was set since. */
void putBackHandlerBefore()
{
    const juce::SpinLock::ScopedLockType lock (placesLock);

    if (guards > 0 || placeCount == 0)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const auto current = x->xSetErrorHandler (replaced[placeCount - 1]);

    if (current == dropOwnErrors)
        --placeCount;
    else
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

    putOursInFront();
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
