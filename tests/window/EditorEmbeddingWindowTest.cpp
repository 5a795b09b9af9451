// GoogleTest first: the X headers define names it uses.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "plugin/ProcessorHarness.h"
#include "support/MessagePump.h"
#include "support/RunOrGiveUp.h"
#include "ui/OrvanePlayerEditor.h"

#include <algorithm>
#include <optional>
#include <poll.h>
#include <vector>

using orvane::test::ProcessorHarness;
using orvane::test::pumpMessagesUntil;

namespace
{

/** The editor inside a window that stands for the host's, as a VST3 host on Linux shows it. */
struct EmbeddedEditor
{
    explicit EmbeddedEditor (float editorScale = 1.0f)
    {
        host.setBounds (40, 40, 940, 700);
        host.addToDesktop (0);
        host.setVisible (true);
        h.processor.setEditorScale (editorScale);
        editor = std::make_unique<OrvanePlayerEditor> (h.processor);
        editor->addToDesktop (0, host.getPeer()->getNativeHandle());
        editor->setVisible (true);
        pumpMessagesUntil ([this] { return host.isShowing() && editor->isShowing(); });
    }

    ~EmbeddedEditor() { editor = nullptr; }

    /** Moves the X focus to window, as another program does, and waits until every notice it
        caused has been handled. */
    void focusNativeWindow (void* window)
    {
        XSetInputFocus (otherProgram.get(), reinterpret_cast<::Window> (window), RevertToParent, CurrentTime);
        waitForNotices();
    }

    /** Waits until every notice the server has sent so far has been handled. JUCE reads its
        connection when the socket has data, so a message of no meaning to it goes last: notices
        Xlib queued while waiting for a reply are handled along with it. */
    void waitForNotices()
    {
        XEvent nudge {};
        nudge.xclient.type = ClientMessage;
        nudge.xclient.window = reinterpret_cast<::Window> (host.getPeer()->getNativeHandle());
        nudge.xclient.message_type = XInternAtom (otherProgram.get(), "ORVANE_TEST_NUDGE", False);
        nudge.xclient.format = 32;
        XSendEvent (otherProgram.get(), nudge.xclient.window, False, NoEventMask, &nudge);
        XSync (otherProgram.get(), False);

        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        ASSERT_TRUE (pumpMessagesUntil (
            [display]
            {
                pollfd unread { ConnectionNumber (display), POLLIN, 0 };
                return XQLength (display) == 0 && poll (&unread, 1, 0) == 0;
            }));
    }

    std::unique_ptr<Display, decltype (&XCloseDisplay)> otherProgram { XOpenDisplay (nullptr), XCloseDisplay };
    ProcessorHarness h;
    juce::Component host;
    std::unique_ptr<OrvanePlayerEditor> editor;
};
} // namespace

// A host that takes the keyboard and hands it back must not make the framework return
// focus to the screen that had it before the musician clicked another one.
TEST (EditorEmbedding, KeyboardFocusStaysWhereItWasLastPut)
{
    EmbeddedEditor shown;
    auto& panel = shown.editor->panel;

    panel.patchLcd.grabKeyboardFocus();
    shown.waitForNotices();
    ASSERT_TRUE (panel.patchLcd.hasKeyboardFocus (false));

    shown.focusNativeWindow (shown.host.getPeer()->getNativeHandle()); // the host takes the keys

    panel.middleLcd.grabKeyboardFocus();
    shown.waitForNotices();
    EXPECT_TRUE (panel.middleLcd.hasKeyboardFocus (false));
    EXPECT_FALSE (panel.patchLcd.hasKeyboardFocus (false));
}

// An editor the musician enlarged opens at that size in the host's window, and keeps it there.
TEST (EditorEmbedding, AnEnlargedEditorKeepsItsSizeInTheHostsWindow)
{
    EmbeddedEditor shown (1242.0f / 940.0f);
    auto& editor = *shown.editor;

    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1242, 925));
    EXPECT_EQ (editor.panel.getTransform(), juce::AffineTransform::scale (1242.0f / 940.0f));
    EXPECT_FLOAT_EQ (shown.h.processor.getEditorScale(), 1242.0f / 940.0f);
}

namespace
{
std::vector<Display*> reportedErrors;

int recordError (Display* display, XErrorEvent*)
{
    reportedErrors.push_back (display);
    return 0;
}

/** Asks about a window that does not exist, as a request about a window the host destroyed does. */
void askAboutAMissingWindow (Display* display)
{
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry (display, 0x3fffffff, &root, &x, &y, &width, &height, &border, &depth);
    XSync (display, False);
}
} // namespace

// An error about a window the host already destroyed must not reach a handler that may end the
// host; the host's own errors still reach it, and its handler is back once the editor has gone.
TEST (EditorEmbedding, ItsWindowSystemErrorsStayOutOfTheHostsHandler)
{
    const auto handlerBefore = XSetErrorHandler (recordError);
    reportedErrors.clear();
    std::unique_ptr<Display, decltype (&XCloseDisplay)> hostConnection { XOpenDisplay (nullptr), XCloseDisplay };
    Display* editorConnection = nullptr;
    {
        EmbeddedEditor shown;
        editorConnection = juce::XWindowSystem::getInstance()->getDisplay();
        XSync (editorConnection, False);
        reportedErrors.clear(); // Xvfb has no window manager: some of JUCE's requests fail

        askAboutAMissingWindow (editorConnection);
        EXPECT_TRUE (reportedErrors.empty());

        askAboutAMissingWindow (hostConnection.get());
        EXPECT_EQ (reportedErrors, std::vector<Display*> { hostConnection.get() });
    }
    reportedErrors.clear();
    askAboutAMissingWindow (editorConnection);
    EXPECT_EQ (reportedErrors, std::vector<Display*> { editorConnection });
    XSetErrorHandler (handlerBefore);
}

namespace
{
Display* hostDisplay = nullptr;
int hostErrors = 0, laterHostErrors = 0, trapErrors = 0;

int hostHandler (Display* display, XErrorEvent*)
{
    hostErrors += display == hostDisplay ? 1 : 0;
    return 0;
}

int laterHostHandler (Display* display, XErrorEvent*)
{
    laterHostErrors += display == hostDisplay ? 1 : 0;
    return 0;
}

int hostTrap (Display* display, XErrorEvent*)
{
    trapErrors += display == hostDisplay ? 1 : 0;
    return 0;
}

XErrorHandler handlerInForce()
{
    const auto handler = XSetErrorHandler (hostTrap);
    XSetErrorHandler (handler);
    return handler;
}

enum class Step
{
    openFirst,
    openSecond,
    closeFirst,
    closeSecond,
    hostSetsAnotherHandler,
    hostTraps,
    hostEndsTrap,
};

struct HostPattern
{
    const char* name;
    std::vector<Step> steps;
    XErrorHandler expectedHandler;
};

/** An error on the host's own connection, asked for from a thread of its own: a handler that
    calls itself for ever fails the run instead of hanging it. */
void expectTheHostsErrorReaches (XErrorHandler handler)
{
    hostErrors = laterHostErrors = trapErrors = 0;
    orvane::test::runOrGiveUp ([] { askAboutAMissingWindow (hostDisplay); });
    EXPECT_EQ (hostErrors, handler == hostHandler ? 1 : 0);
    EXPECT_EQ (laterHostErrors, handler == laterHostHandler ? 1 : 0);
    EXPECT_EQ (trapErrors, 0);
}
} // namespace

// However a host sets, traps and restores its X error handler around our editors, the handler
// it expects ends up in force, gets each of its errors once, and no handler of ours stays.
TEST (EditorEmbedding, TheHostsErrorHandlerSurvivesItsOwnPatterns)
{
    using S = Step;
    const std::vector<HostPattern> patterns {
        { "a trap around the close", { S::openFirst, S::hostTraps, S::closeFirst, S::hostEndsTrap }, hostHandler },
        { "a handler set after the open",
          { S::openFirst, S::hostSetsAnotherHandler, S::closeFirst },
          laterHostHandler },
        { "a handler set between two opens",
          { S::openFirst, S::hostSetsAnotherHandler, S::openSecond, S::closeFirst, S::closeSecond },
          laterHostHandler },
        { "two editors closed in the order opened",
          { S::openFirst, S::openSecond, S::closeFirst, S::closeSecond },
          hostHandler },
        { "two editors closed in reverse order",
          { S::openFirst, S::openSecond, S::closeSecond, S::closeFirst },
          hostHandler },
        { "a trap around the last of two closes",
          { S::openFirst, S::openSecond, S::closeSecond, S::hostTraps, S::closeFirst, S::hostEndsTrap },
          hostHandler },
    };

    const auto handlerBeforeTest = XSetErrorHandler (hostHandler);
    std::unique_ptr<Display, decltype (&XCloseDisplay)> hostConnection { XOpenDisplay (nullptr), XCloseDisplay };
    hostDisplay = hostConnection.get();

    for (const auto& pattern : patterns)
    {
        SCOPED_TRACE (pattern.name);
        XSetErrorHandler (hostHandler);
        std::unique_ptr<EmbeddedEditor> first, second;
        XErrorHandler savedByTrap = nullptr;

        for (const auto step : pattern.steps)
        {
            switch (step)
            {
                case S::openFirst:
                    first = std::make_unique<EmbeddedEditor>();
                    break;
                case S::openSecond:
                    second = std::make_unique<EmbeddedEditor>();
                    break;
                case S::closeFirst:
                    first = nullptr;
                    break;
                case S::closeSecond:
                    second = nullptr;
                    break;
                case S::hostSetsAnotherHandler:
                    XSetErrorHandler (laterHostHandler);
                    break;
                case S::hostTraps:
                    savedByTrap = XSetErrorHandler (hostTrap);
                    break;
                case S::hostEndsTrap:
                    XSetErrorHandler (savedByTrap);
                    break;
            }
        }

        EXPECT_TRUE (pumpMessagesUntil ([&] { return handlerInForce() == pattern.expectedHandler; }, 10000));
        expectTheHostsErrorReaches (pattern.expectedHandler);

        // The next editor still hands the host's errors on, and leaves the same handler behind.
        {
            EmbeddedEditor next;
            expectTheHostsErrorReaches (pattern.expectedHandler);
        }
        EXPECT_TRUE (pumpMessagesUntil ([&] { return handlerInForce() == pattern.expectedHandler; }, 10000));
        expectTheHostsErrorReaches (pattern.expectedHandler);
    }

    hostDisplay = nullptr;
    XSetErrorHandler (handlerBeforeTest);
}

namespace
{
XErrorHandler replacedByChain = nullptr;
int chainErrors = 0;

/** A host handler that hands each error on to the handler it replaced. */
int chainingHostHandler (Display* display, XErrorEvent* error)
{
    chainErrors += display == hostDisplay ? 1 : 0;
    return replacedByChain != nullptr ? replacedByChain (display, error) : 0;
}
} // namespace

// A host that sets a handler calling the one it replaced, at any point while two editors open
// and close: each of its errors reaches that handler and the host's first one once each.
TEST (EditorEmbedding, AChainingHostHandlerAndTheOneItReplacedGetEachErrorOnce)
{
    enum Step
    {
        openFirst,
        closeFirst,
        openSecond,
        closeSecond,
        hostChains,
    };

    const auto handlerBeforeTest = XSetErrorHandler (hostHandler);
    std::unique_ptr<Display, decltype (&XCloseDisplay)> hostConnection { XOpenDisplay (nullptr), XCloseDisplay };
    hostDisplay = hostConnection.get();

    std::vector<int> order { openFirst, closeFirst, openSecond, closeSecond, hostChains };
    do
    {
        const auto at = [&order] (int step) { return std::find (order.begin(), order.end(), step); };
        if (at (closeFirst) < at (openFirst) || at (closeSecond) < at (openSecond))
            continue;

        juce::String name;
        for (const auto step : order)
            name << step;
        SCOPED_TRACE (name.toStdString());

        XSetErrorHandler (hostHandler);
        replacedByChain = nullptr;
        std::optional<orvane::platform::NativeErrorGuard> first, second;
        const auto expectEachHandlerReachedOnce = [&]
        {
            hostErrors = chainErrors = 0;
            orvane::test::runOrGiveUp ([] { askAboutAMissingWindow (hostDisplay); });
            EXPECT_EQ (hostErrors, 1);
            EXPECT_EQ (chainErrors, replacedByChain != nullptr ? 1 : 0);
        };

        for (const auto step : order)
        {
            switch (step)
            {
                case openFirst:
                    first.emplace();
                    break;
                case closeFirst:
                    first.reset();
                    break;
                case openSecond:
                    second.emplace();
                    break;
                case closeSecond:
                    second.reset();
                    break;
                case hostChains:
                    replacedByChain = XSetErrorHandler (chainingHostHandler);
                    break;
            }
            expectEachHandlerReachedOnce();
        }

        EXPECT_TRUE (pumpMessagesUntil ([] { return handlerInForce() == chainingHostHandler; }, 10000));
        expectEachHandlerReachedOnce();
    } while (std::next_permutation (order.begin(), order.end()));

    replacedByChain = nullptr;
    hostDisplay = nullptr;
    XSetErrorHandler (handlerBeforeTest);
}
