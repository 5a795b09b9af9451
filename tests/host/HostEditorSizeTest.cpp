// GoogleTest first: the X headers define names it uses.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "host/PluginHost.h"
#include "window/XErrors.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <functional>
#include <map>

using namespace Steinberg;

namespace juce
{
void PrintTo (const Rectangle<int>& r, std::ostream* out)
{
    *out << r.toString();
}
} // namespace juce

namespace
{
constexpr juce::uint32 hostColour = 0xffff00ff; // no pixel of the panel has it

/** The host's own window, painted where the plug-in's window does not cover it. */
struct HostWindow final : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (hostColour)); }
};

/** A host's frame around the plug-in's view on Linux: the view's run loop, and the host's answer
    to a size the view asks for. Every host resizes its window; some then call onSize, others
    (Qtractor 1.6) call it only when the view reports another size than the one asked. */
class HostFrame final : public IPlugFrame, public Linux::IRunLoop
{
public:
    HostFrame (juce::Component& windowIn, bool callsOnSizeIn) : window (windowIn), callsOnSize (callsOnSizeIn) {}

    ~HostFrame()
    {
        for (const auto& [fd, handler] : handlers)
            juce::LinuxEventLoop::unregisterFdCallback (fd);
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *object = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            *object = static_cast<Linux::IRunLoop*> (this);
        else
            *object = nullptr;
        return *object != nullptr ? kResultOk : kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override
    {
        window.setSize (size->getWidth(), size->getHeight());
        if (callsOnSize)
            view->onSize (size);
        return kResultTrue;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers[fd] = handler;
        juce::LinuxEventLoop::registerFdCallback (fd, [handler] (int ready) { handler->onFDIsSet (ready); });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        for (auto it = handlers.begin(); it != handlers.end();)
        {
            if (it->second != handler)
            {
                ++it;
                continue;
            }
            juce::LinuxEventLoop::unregisterFdCallback (it->first);
            it = handlers.erase (it);
        }
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kNotImplemented; }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override { return kNotImplemented; }

private:
    juce::Component& window;
    const bool callsOnSize;
    std::map<Linux::FileDescriptor, Linux::IEventHandler*> handlers;
};

template <typename Interface>
Interface* queried (FUnknown* object)
{
    Interface* result = nullptr;
    if (object != nullptr)
        object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result));
    return result;
}

/** A second edit controller of a loaded plug-in, made from the module's factory and joined to its
    component, as a host makes one: JUCE's hosting keeps its own controller's views to itself. */
struct EditController
{
    explicit EditController (juce::AudioPluginInstance& plugin)
    {
        auto* component = host::componentOf (plugin);
        const auto binary = juce::File (ORVANE_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Orvane Player.so");
        if (component == nullptr || ! module.open (binary.getFullPathName()))
            return;
        TUID controllerId;
        component->getControllerClassId (controllerId);
        using GetFactory = IPluginFactory* (PLUGIN_API*) ();
        if (auto* getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory")))
            factory = getFactory();
        if (factory == nullptr
            || factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller))
                   != kResultOk)
            return;

        controller->initialize (nullptr);
        componentPoint = queried<Vst::IConnectionPoint> (component);
        controllerPoint = queried<Vst::IConnectionPoint> (controller);
        if (componentPoint != nullptr && controllerPoint != nullptr)
            controllerPoint->connect (componentPoint);
    }

    ~EditController()
    {
        if (controllerPoint != nullptr)
        {
            controllerPoint->disconnect (componentPoint);
            controllerPoint->release();
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (factory != nullptr)
            factory->release();
    }

    juce::DynamicLibrary module;
    IPluginFactory* factory = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};

/** The plug-in's editor view in a host's window, opened as a host opens it: the view's size first,
    the host's window at that size, then the view attached to the window. */
struct OpenView
{
    OpenView (Vst::IEditController& controller, bool callsOnSize) : frame (window, callsOnSize)
    {
        view = controller.createView (Vst::ViewType::kEditor);
        if (view == nullptr)
            return;
        openedAt = viewSize();
        window.setBounds (juce::Rectangle<int> (40, 40, openedAt.getWidth(), openedAt.getHeight()));
        window.addToDesktop (0);
        window.setVisible (true);
        view->setFrame (&frame);
        view->attached (window.getPeer()->getNativeHandle(), kPlatformTypeX11EmbedWindowID);
    }

    ~OpenView()
    {
        if (view == nullptr)
            return;
        view->removed();
        view->setFrame (nullptr);
        view->release();
    }

    juce::Rectangle<int> viewSize() const
    {
        ViewRect size;
        view->getSize (&size);
        return { size.getWidth(), size.getHeight() };
    }

    /** The host resizes its window, as when the musician drags its border: the view checks the
        size, then is told it. */
    void hostResizesTo (int width, int height)
    {
        ViewRect size (0, 0, width, height);
        view->checkSizeConstraint (&size);
        window.setSize (size.getWidth(), size.getHeight());
        view->onSize (&size);
    }

    HostWindow window;
    HostFrame frame;
    IPlugView* view = nullptr;
    juce::Rectangle<int> openedAt;
};

/** What the window system shows of the host's window and the plug-in's window inside it. */
struct Screen
{
    ::Window hostWindow (const OpenView& open) const
    {
        return reinterpret_cast<::Window> (open.window.getPeer()->getNativeHandle());
    }

    /** The plug-in's window: the one child of the host's. */
    ::Window pluginWindow (const OpenView& open) const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display.get(), hostWindow (open), &root, &parent, &children, &count);
        const auto child = count == 1 ? children[0] : 0;
        if (children != nullptr)
            XFree (children);
        return child;
    }

    juce::Rectangle<int> sizeOf (::Window window) const
    {
        XWindowAttributes attributes {};
        if (window == 0 || XGetWindowAttributes (display.get(), window, &attributes) == 0)
            return {};
        return { attributes.width, attributes.height };
    }

    /** Pixels of the host's window that show the host's own colour. */
    int uncoveredPixels (const OpenView& open) const
    {
        const auto size = sizeOf (hostWindow (open));
        auto* image = XGetImage (display.get(), hostWindow (open), 0, 0, (unsigned) size.getWidth(),
                                 (unsigned) size.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return -1;
        int count = 0;
        for (int y = 0; y < size.getHeight(); ++y)
            for (int x = 0; x < size.getWidth(); ++x)
                count += (XGetPixel (image, x, y) & 0xffffff) == (hostColour & 0xffffff) ? 1 : 0;
        XDestroyImage (image);
        return count;
    }

    /** Drags the bottom right corner of the plug-in's window by (dx, dy), where the panel's
        resize grip lies, as the window system hands a mouse drag to the window under it. */
    void dragCorner (const OpenView& open, int dx, int dy)
    {
        const auto window = pluginWindow (open);
        const auto size = sizeOf (window);
        XEvent event {};
        auto& button = event.xbutton;
        button.window = window;
        button.root = DefaultRootWindow (display.get());
        button.same_screen = True;
        button.x = size.getWidth() - 5;
        button.y = size.getHeight() - 5;
        button.button = Button1;
        button.type = ButtonPress;
        send (event);

        for (int step = 1; step <= 10; ++step)
        {
            auto& motion = event.xmotion;
            motion.type = MotionNotify;
            motion.state = Button1Mask;
            motion.x = size.getWidth() - 5 + step * dx / 10;
            motion.y = size.getHeight() - 5 + step * dy / 10;
            send (event);
        }

        button.type = ButtonRelease;
        button.state = Button1Mask;
        send (event);
    }

    void send (XEvent& event)
    {
        event.xany.display = display.get();
        event.xbutton.time = ++time;
        XSendEvent (display.get(), event.xany.window, False, NoEventMask, &event);
        XSync (display.get(), False);
        host::runMessages (20);
    }

    std::unique_ptr<Display, decltype (&XCloseDisplay)> display { XOpenDisplay (nullptr), XCloseDisplay };
    Time time = 1000;
};

/** Xlib ready before the first window: the host's and the plug-in's. */
struct XlibFirst final : ::testing::Environment
{
    void SetUp() override { orvane::test::prepareXlib(); }
};
[[maybe_unused]] const auto* const xlibFirst = ::testing::AddGlobalTestEnvironment (new XlibFirst);

/** Runs the host's and the plug-in's messages until the condition holds, for at most 20 seconds. */
bool runUntil (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 20000; waited += 50)
    {
        if (condition())
            return true;
        host::runMessages (50);
    }
    return condition();
}

/** The plug-in's state with only this editor scale stored. */
juce::MemoryBlock stateWithEditorScale (float scale)
{
    juce::XmlElement root ("OrvanePlayerState");
    root.setAttribute ("editorScale", scale);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    return host::hostStateFor (blob);
}

struct HostAnswer
{
    const char* name;
    bool callsOnSize;
};

void PrintTo (const HostAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

class HostEditorSize : public ::testing::TestWithParam<HostAnswer>
{
protected:
    void SetUp() override
    {
        ASSERT_NE (plugin, nullptr);
        ASSERT_NE (controller.controller, nullptr);
        ASSERT_NE (screen.display, nullptr);
    }

    std::unique_ptr<OpenView> open()
    {
        auto view = std::make_unique<OpenView> (*controller.controller, GetParam().callsOnSize);
        EXPECT_NE (view->view, nullptr);
        return view;
    }

    /** Waits until the view, the host's window and the plug-in's window all have the size, and the
        plug-in's window covers the host's; then says which of these hold. */
    void expectShownWholeAt (const OpenView& open, juce::Rectangle<int> size)
    {
        const auto shownWhole = [&]
        {
            return open.viewSize() == size && screen.sizeOf (screen.hostWindow (open)) == size
                && screen.sizeOf (screen.pluginWindow (open)) == size && screen.uncoveredPixels (open) == 0;
        };
        runUntil (shownWhole);
        EXPECT_EQ (open.viewSize(), size);
        EXPECT_EQ (screen.sizeOf (screen.hostWindow (open)), size);
        EXPECT_EQ (screen.sizeOf (screen.pluginWindow (open)), size);
        EXPECT_EQ (screen.uncoveredPixels (open), 0);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin = host::loadPlugin();
    EditController controller { *plugin };
    Screen screen;
};
} // namespace

// The panel's resize grip asks the host for a size; the host takes it with or without onSize, and
// the musician's later resize by the host's border still sets the size.
TEST_P (HostEditorSize, TheResizeGripGrowsTheEditorAndItsWindowWhole)
{
    const auto shown = open();
    expectShownWholeAt (*shown, { 940, 700 });

    screen.dragCorner (*shown, 302, 225);
    expectShownWholeAt (*shown, { 1242, 925 });

    shown->hostResizesTo (1075, 801);
    expectShownWholeAt (*shown, { 1075, 801 });
}

// A project whose editor was last used larger opens it at that size (in Ardour at the design size
// first, then at that size), whole, however the host answers; and so does every reopen.
TEST_P (HostEditorSize, AnEditorStoredLargerOpensWholeAtThatSize)
{
    const auto state = stateWithEditorScale (1242.0f / 940.0f);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    host::runMessages();
    const auto openingSize = juce::PluginHostType().isArdour() ? juce::Rectangle<int> (940, 700)
                                                               : juce::Rectangle<int> (1242, 925);

    for (const auto* opening : { "first", "again" })
    {
        SCOPED_TRACE (opening);
        const auto shown = open();
        EXPECT_EQ (shown->openedAt, openingSize);
        expectShownWholeAt (*shown, { 1242, 925 });
    }
}

INSTANTIATE_TEST_SUITE_P (Hosts,
                          HostEditorSize,
                          ::testing::Values (HostAnswer { "ResizesItsWindowOnly", false },
                                             HostAnswer { "CallsOnSize", true }),
                          [] (const auto& info) { return std::string (info.param.name); });
