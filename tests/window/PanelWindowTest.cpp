#include "plugin/ProcessorHarness.h"
#include "support/MessagePump.h"
#include "ui/OrvanePlayerEditor.h"

#include <gtest/gtest.h>

using orvane::test::ProcessorHarness;
using orvane::test::pumpMessagesUntil;

namespace
{
// Generous: a loaded machine running the sanitizer build paints slowly.
constexpr int patienceMs = 20000;

/** An editor in a window of its own, as a host shows it. */
struct ShownEditor
{
    explicit ShownEditor (float scale)
    {
        h.processor.editorScale = scale;
        editor.reset (new OrvanePlayerEditor (h.processor));
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        pumpMessagesUntil ([this] { return editor->isShowing(); }, patienceMs);
        editor->toFront (true); // JUCE shows tips and menus only for the foreground process
        pumpMessagesUntil ([] { return juce::Process::isForegroundProcess(); }, patienceMs);
    }

    ~ShownEditor() { editor = nullptr; }

    /** Moves the pointer to a design point of the panel. JUCE reads the pointer's
        position from X but sees no motion after a warp, so the move also goes
        through the window's peer. */
    void moveMouseTo (juce::Point<float> designPoint)
    {
        juce::Desktop::setMousePosition (editor->localPointToGlobal (toEditor (designPoint)).roundToInt());
        sendMouse (designPoint, {});
    }

    /** Presses or releases the left button at a design point of the panel. */
    void pressMouse (juce::Point<float> designPoint, bool down)
    {
        sendMouse (designPoint, down ? juce::ModifierKeys::leftButtonModifier : 0);
    }

    juce::Point<float> toEditor (juce::Point<float> designPoint) const
    {
        return editor->getLocalPoint (&editor->panel, designPoint);
    }

    void sendMouse (juce::Point<float> designPoint, juce::ModifierKeys buttons)
    {
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, toEditor (designPoint),
                                             buttons, juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation,
                                             juce::Time::currentTimeMillis());
    }

    ProcessorHarness h;
    std::unique_ptr<OrvanePlayerEditor> editor;
};
} // namespace

TEST (PanelWindow, HoveringOverAKeycapShowsItsTooltipInsideThePanel)
{
    ShownEditor shown (1.5f);
    auto& panel = shown.editor->panel;
    auto& tip = panel.tooltipWindow;
    ASSERT_EQ (tip.getParentComponent(), &panel);
    ASSERT_FALSE (tip.isVisible());

    shown.moveMouseTo (panel.diskKey.getBounds().getCentre().toFloat());

    EXPECT_TRUE (pumpMessagesUntil ([&tip] { return tip.isVisible(); }, patienceMs));
    EXPECT_EQ (tip.getTipFor (panel.diskKey), "Follow the Out Assign stored on the disk (Out 1-8)");

    // Placed in the panel's design coordinates beside the pointer, so it scales with the editor.
    const auto pointer = panel.diskKey.getBounds().getCentre().toFloat();
    EXPECT_TRUE (panel.getLocalBounds().contains (tip.getBounds()));
    EXPECT_LT (tip.getBounds().toFloat().getConstrainedPoint (pointer).getDistanceFrom (pointer), 30.0f);
}

TEST (PanelWindow, ChangingTheKeyboardChannelReleasesAHeldKey)
{
    ShownEditor shown (1.0f);
    auto& processor = shown.h.processor;
    auto& keyboard = shown.editor->panel.keyboard;
    shown.h.setParameter ("mode", 1.0f);
    processor.setPartChannel (0, -1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shown.editor->panel.multiMode; }, patienceMs));

    const auto key = shown.editor->panel.getLocalPoint (&keyboard, keyboard.getRectangleForKey (60).getCentre());
    shown.moveMouseTo (key);
    shown.pressMouse (key, true);
    ASSERT_TRUE (processor.keyboardState.isNoteOn (1, 60));

    processor.setPartChannel (0, 4);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return keyboard.getMidiChannel() == 5; }, patienceMs));
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 60));
    shown.pressMouse (key, false);
}
