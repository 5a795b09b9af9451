/*
 * Tests the panel with pointer input sent to a real editor window. Positions are given in the
 * panel's design coordinates, and ShownEditor converts them to the scaled editor before passing
 * them to the window's peer. Menus, focus, tooltips and changes of mode or channel follow through
 * the message loop, so tests wait for them by pumping messages. The processor belongs to the
 * harness and outlives the editor, which lets a test close the editor first and look at the
 * processor afterwards.
 */
#include "plugin/ProcessorHarness.h"
#include "support/MemoryImageBuilder.h"
#include "support/MessagePump.h"
#include "support/ShowOnDesktop.h"
#include "ui/OrvanePlayerEditor.h"

#include <gtest/gtest.h>

using orvane::test::ProcessorHarness;
using orvane::test::pumpMessagesUntil;

namespace
{
// Generous: a loaded machine running the sanitizer build paints slowly.

/** An editor in a window of its own, as a host shows it. */
struct ShownEditor
{
    // The scale is set on the processor before the editor is constructed, so the editor starts at
    // that size.
    explicit ShownEditor (float scale)
    {
        h.processor.setEditorScale (scale);
        editor.reset (new OrvanePlayerEditor (h.processor));
        editor->setTopLeftPosition (40, 40);
        orvane::test::showOnDesktop (*editor);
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
        // Releasing is the same event with no button down; the 0 converts to empty modifier keys.
        sendMouse (designPoint, down ? juce::ModifierKeys::leftButtonModifier : 0);
    }

    // Takes the panel's transform into account, so callers use the same design point at any editor
    // scale.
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

    // Declared before the editor, which is built on its processor, and therefore destroyed after
    // it.
    ProcessorHarness h;
    std::unique_ptr<OrvanePlayerEditor> editor;
};
} // namespace

TEST (PanelWindow, HoveringOverAKeycapShowsItsTooltipInsideThePanel)
{
    // A scale other than 1, so that design and window coordinates differ and a mix-up between them
    // would show.
    ShownEditor shown (1.5f);
    auto& panel = shown.editor->panel;
    auto& tip = panel.tooltipWindow;
    // The tooltip is a child of the panel, not a desktop window of its own, so its bounds below
    // are in panel coordinates.
    ASSERT_EQ (tip.getParentComponent(), &panel);
    ASSERT_FALSE (tip.isVisible());

    shown.moveMouseTo (panel.diskKey.getBounds().getCentre().toFloat());

    EXPECT_TRUE (pumpMessagesUntil ([&tip] { return tip.isVisible(); }));
    EXPECT_EQ (tip.getTipFor (panel.diskKey), "Follow the Out Assign stored on the disk (Out 1-8)");

    // Placed in the panel's design coordinates beside the pointer, so it scales with the editor.
    const auto pointer = panel.diskKey.getBounds().getCentre().toFloat();
    EXPECT_TRUE (panel.getLocalBounds().contains (tip.getBounds()));
    // Measures from the pointer to the nearest point of the tooltip, which is the pointer itself,
    // at distance 0, if the tooltip covers it.
    EXPECT_LT (tip.getBounds().toFloat().getConstrainedPoint (pointer).getDistanceFrom (pointer), 30.0f);
}

TEST (PanelWindow, ChangingTheKeyboardChannelReleasesAHeldKey)
{
    ShownEditor shown (1.0f);
    auto& processor = shown.h.processor;
    auto& keyboard = shown.editor->panel.keyboard;
    shown.h.setParameter ("mode", 1.0f);
    // With part 0 on channel -1, the keyboard plays on MIDI channel 1, as the held note shows.
    processor.setPartChannel (0, -1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shown.editor->panel.multiMode; }));

    const auto key = shown.editor->panel.getLocalPoint (&keyboard, keyboard.getRectangleForKey (60).getCentre());
    shown.moveMouseTo (key);
    shown.pressMouse (key, true);
    ASSERT_TRUE (processor.getKeyboardState().isNoteOn (1, 60));

    // Part channels count from 0 and MIDI channels from 1, so 4 here becomes channel 5 on the
    // keyboard. The button is still down at this moment; the note on channel 1 has to end without
    // a release.
    processor.setPartChannel (0, 4);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return keyboard.getMidiChannel() == 5; }));
    EXPECT_FALSE (processor.getKeyboardState().isNoteOn (1, 60));
    shown.pressMouse (key, false);
}

namespace
{
/** The design point at the centre of dot (column, row) of a pitch-2 panel screen. */
juce::Point<float> screenDot (const ui::LcdScreen& screen, int column, int row)
{
    // Dots start 11 units inside the screen and are 2 units apart, and the added half aims at a
    // dot's centre. Dot (20, 30) lies 11 + 20.5 * 2 = 52 to the right of and 11 + 30.5 * 2 = 72
    // below the screen's corner.
    return screen.getPosition().toFloat()
           + juce::Point<float> (11.0f + (static_cast<float> (column) + 0.5f) * 2.0f,
                                 11.0f + (static_cast<float> (row) + 0.5f) * 2.0f);
}

// The move comes first so that the pointer is already over the target when the button goes down.
void clickAt (ShownEditor& shown, juce::Point<float> designPoint)
{
    shown.moveMouseTo (designPoint);
    shown.pressMouse (designPoint, true);
    shown.pressMouse (designPoint, false);
}

// An open popup menu is a modal component, so 0 means that no menu is open.
int openMenus()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}
} // namespace

TEST (PanelWindow, AClickOnThePatchOrMiddleScreenTakesTheKeyboardFocus)
{
    ShownEditor shown (1.0f);
    auto& panel = shown.editor->panel;

    clickAt (shown, screenDot (panel.patchLcd, 20, 30));
    EXPECT_TRUE (pumpMessagesUntil ([&panel] { return panel.patchLcd.hasKeyboardFocus (false); }));
    EXPECT_EQ (shown.h.processor.getDisplayedPatch(), 0) << "without a memory a click chooses nothing";

    clickAt (shown, screenDot (panel.middleLcd, 40, 30));
    EXPECT_TRUE (pumpMessagesUntil ([&panel] { return panel.middleLcd.hasKeyboardFocus (false); }));
}

TEST (PanelWindow, PartTableClicksAndReturnOpenTheirMenusAgainstTheMiddleScreen)
{
    ShownEditor shown (1.0f);
    auto& processor = shown.h.processor;
    processor.newMemory(); // keys act only with a memory
    shown.h.setParameter ("mode", 1.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shown.editor->panel.multiMode; }));
    auto& screen = shown.editor->panel.middleLcd;

    /** The height of the menu that opens after action, 0 for none. */
    auto menuHeightAfter = [&] (const std::function<void()>& action)
    {
        action();
        // No menu within the time limit is a valid result, not a failure: the click left of the
        // channel column expects 0.
        if (! pumpMessagesUntil ([] { return openMenus() > 0; }, 1000))
            return 0;

        // Placed beside the screen: level with its left edge, above or below it.
        const auto menu = juce::ModalComponentManager::getInstance()->getModalComponent (0)->getScreenBounds();
        const auto target = screen.getScreenBounds();
        EXPECT_NEAR (menu.getX(), target.getX(), 4);
        EXPECT_TRUE (std::abs (menu.getY() - target.getBottom()) <= 4
                     || std::abs (menu.getBottom() - target.getY()) <= 4)
            << menu.toString() << " against " << target.toString();

        // Waits until the menu is gone, or the next call would take it for its own. The bounds
        // were copied above, so the height can still be returned.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (pumpMessagesUntil ([] { return openMenus() == 0; }));
        return menu.getHeight();
    };
    // Makes a click on a part's row, 9 dots high: part 2 is hit at dot row 9 * 2 + 14 = 32, part 3
    // at 41. Column and part are captured by value because the returned function runs after they
    // have gone out of scope.
    auto click = [&] (int column, int part)
    { return [&, column, part] { clickAt (shown, screenDot (screen, column, 9 * part + 14)); }; };

    const auto patchMenu = menuHeightAfter (click (60, 2)); // 16 patches
    EXPECT_EQ (processor.getSelectedPart(), 2);
    const auto channelMenu = menuHeightAfter (click (20, 3)); // "Off" and 16 channels
    EXPECT_EQ (processor.getSelectedPart(), 3);
    EXPECT_GT (patchMenu, 0);
    // 17 entries need more height than 16, which tells the two menus apart without reading them.
    EXPECT_GT (channelMenu, patchMenu);

    EXPECT_EQ (menuHeightAfter (click (5, 4)), 0) << "left of the channel column only selects";
    EXPECT_EQ (processor.getSelectedPart(), 4);

    // Part 4 is still selected, and Return opens a menu as high as the patch menu.
    EXPECT_EQ (menuHeightAfter ([&] { screen.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }), patchMenu);
}

TEST (PanelWindow, ThePatchMenuOutlivesTheEditorHarmlessly)
{
    ShownEditor shown (1.0f);
    auto& processor = shown.h.processor;
    shown.h.setParameter ("mode", 1.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shown.editor->panel.multiMode; }));
    // A patch other than 0, so a late callback that stored its empty result would be visible in
    // the last check.
    processor.setPartPatch (2, 5);

    clickAt (shown, screenDot (shown.editor->panel.middleLcd, 60, 9 * 2 + 14));
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenus() > 0; }));

    // The host closes the editor with the menu open; the menu's callback comes later.
    shown.editor = nullptr;
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpMessagesUntil ([] { return openMenus() == 0; }));
    // Leaves time for the callback after the menu has closed, with the editor already deleted.
    orvane::test::pumpMessagesFor (100);
    EXPECT_EQ (processor.getPart (2).patch.load(), 5);
}

TEST (PanelWindow, APressOnTheKeyboardPlaysTheLoadedMemoryOnTheKeyboardsChannel)
{
    orvane::test::MemoryImageBuilder disk;
    disk.tone (0).sine (64.0);
    disk.patch (0).mapA (0);
    ShownEditor shown (1.0f);
    auto& processor = shown.h.processor;
    auto& keyboard = shown.editor->panel.keyboard;
    processor.installImage (disk.build(), "DISK", {});
    shown.h.setParameter ("mode", 1.0f);
    processor.setPartChannel (0, 4); // part A, patch 1, on MIDI channel 5
    ASSERT_TRUE (pumpMessagesUntil ([&] { return keyboard.getMidiChannel() == 5; }));
    // Silence before the press, so the sound measured below can only come from the key.
    ASSERT_EQ (shown.h.block(), 0.0f);

    const auto key = shown.editor->panel.getLocalPoint (&keyboard, keyboard.getRectangleForKey (60).getCentre());
    shown.moveMouseTo (key);
    shown.pressMouse (key, true);

    // Both channels are checked: the note must be on the keyboard's channel 5 and not on channel 1
    // as well.
    EXPECT_TRUE (processor.getKeyboardState().isNoteOn (5, 60));
    EXPECT_FALSE (processor.getKeyboardState().isNoteOn (1, 60));
    EXPECT_GT (shown.h.block(), 0.0f);
    shown.pressMouse (key, false);
}
