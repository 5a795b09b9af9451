/*
 * Checks which component holds the keyboard focus after clicks, keys and closing overlays or
 * dialogs. Mouse and key events are handed to the editor window's peer, so JUCE's own routing
 * decides who receives them. A test first puts the focus on a known screen and waits for it, then
 * does something that must leave it there or bring it back. Focus changes may need messages to be
 * handled, hence the pumping between steps.
 */
#include "plugin/ProcessorHarness.h"
#include "support/MemoryImageBuilder.h"
#include "support/MessagePump.h"
#include "support/ShowOnDesktop.h"
#include "ui/OrvanePlayerEditor.h"

#include <gtest/gtest.h>

#include <typeinfo>

using orvane::test::pumpMessagesUntil;

namespace
{
/** Patches 1 and 2 used, both on one present tone. */
std::vector<uint8_t> twoPatchImage()
{
    // Two used patches give the down arrow somewhere to go: the displayed patch number rises by
    // one.
    orvane::test::MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 2).sine (64.0);
    b.patch (0).name ("ONE").mapA (0);
    b.patch (1).name ("TWO").mapA (0);
    return b.build();
}

// For failure messages. The type is added because a component's name may be empty; typeid looks
// through the base pointer to the actual class, and its spelling depends on the compiler.
juce::String focusedName()
{
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr ? focused->getName() + " (" + typeid (*focused).name() + ")" : juce::String ("none");
}

/** An editor in a window of its own; clicks and keys arrive through the window as the
    display sends them. */
struct FocusedEditor
{
    FocusedEditor() { orvane::test::showOnDesktop (editor); }

    /** Clicks the centre of a component of the panel. */
    void click (juce::Component& target)
    {
        // The peer takes positions in the editor's coordinates. getLocalPoint() converts through
        // each parent and its transform, so the click still lands on the target when the panel is
        // scaled.
        clickAt (editor.getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat()));
    }

    void clickAt (juce::Point<float> point)
    {
        // Two events make a click: the left button down, then no button at the same point. Without
        // the second the button would stay held and the click would never finish.
        for (auto buttons : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point, buttons,
                                                juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation,
                                                juce::Time::currentTimeMillis());
    }

    /** To the focused component, then up its parents; then runs what the key posted
        (a button's click on Return arrives as a message). */
    void press (int keyCode)
    {
        editor.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
        bool delivered = false;
        // Posted after the key's own messages, so once this one runs, those queued before it have
        // been handled.
        juce::MessageManager::callAsync ([&delivered] { delivered = true; });
        pumpMessagesUntil ([&delivered] { return delivered; });
    }

    // False asks for the focus on the component itself; a focused child does not count. The result
    // is false if the focus has not arrived when the wait ends.
    static bool focusReaches (juce::Component& component)
    {
        return pumpMessagesUntil ([&component] { return component.hasKeyboardFocus (false); });
    }

    // The order matters: the editor is built on the processor, and the two references point into
    // the editor.
    orvane::test::ProcessorHarness h;
    OrvanePlayerEditor editor { h.processor };
    OrvanePanel& panel = editor.panel;
    ui::LibraryPanel& library = panel.library;
};
} // namespace

TEST (KeyboardFocusWindow, KeycapClicksLeaveTheKeysWithTheScreens)
{
    FocusedEditor e;
    e.h.processor.installImage (twoPatchImage(), "DISK", {});
    e.click (e.panel.patchLcd);
    ASSERT_TRUE (e.focusReaches (e.panel.patchLcd));

    // Compared twice. The click must move the parameter away from this value; a Return that
    // reached the keycap would switch it back, so it must still differ afterwards.
    const auto filter = e.h.parameterValue ("filter");
    e.click (e.panel.tvfKey);
    ASSERT_NE (e.h.parameterValue ("filter"), filter) << "the click switched the filter";
    EXPECT_TRUE (e.panel.patchLcd.hasKeyboardFocus (false)) << focusedName();

    e.press (juce::KeyPress::returnKey);
    EXPECT_NE (e.h.parameterValue ("filter"), filter) << "Return clicked the keycap again";
    const auto patch = e.h.processor.getDisplayedPatch();
    e.press (juce::KeyPress::downKey);
    EXPECT_EQ (e.h.processor.getDisplayedPatch(), patch + 1) << "the arrow moved the patch screen";

    // The library's keycaps alike: the browser keeps its arrows.
    e.click (e.panel.libraryKey);
    ASSERT_TRUE (e.focusReaches (e.library.browserList));
    e.click (e.library.toneKey);
    ASSERT_TRUE (e.library.showTones);
    EXPECT_TRUE (e.library.browserList.hasKeyboardFocus (false)) << focusedName();
    e.press (juce::KeyPress::downKey);
    // The arrow selected the first row, so the key reached the list and not the keycap just
    // clicked.
    EXPECT_EQ (e.library.browserList.selectedRow, 0);
}

// Each row names a way to open an overlay and a way to close it. The loop focuses the middle
// screen, opens, closes, and expects the focus on the middle screen again.
TEST (KeyboardFocusWindow, ClosingAnOverlayGivesTheFocusBackToTheScreenThatHadIt)
{
    const auto pressEscape = [] (FocusedEditor& e) { e.press (juce::KeyPress::escapeKey); };
    const struct
    {
        const char* how;
        std::function<juce::Component&(FocusedEditor&)> open; // returns what takes the focus
        // Separate from what open returns, because the library hands the focus to its browser list
        // while the library as a whole is what must disappear.
        std::function<juce::Component&(FocusedEditor&)> overlay;
        std::function<void (FocusedEditor&)> close;
    } closes[] = {
        { "library, Escape",
          [] (FocusedEditor& e) -> juce::Component&
          {
              e.click (e.panel.libraryKey);
              return e.library.browserList;
          },
          [] (FocusedEditor& e) -> juce::Component& { return e.library; }, pressEscape },
        { "library, CLOSE",
          [] (FocusedEditor& e) -> juce::Component&
          {
              e.click (e.panel.libraryKey);
              return e.library.browserList;
          },
          [] (FocusedEditor& e) -> juce::Component& { return e.library; },
          [] (FocusedEditor& e) { e.click (e.library.closeKey); } },
        { "About card, Escape",
          [] (FocusedEditor& e) -> juce::Component&
          {
              e.click (e.panel.aboutKey);
              return e.panel.aboutPanel;
          },
          [] (FocusedEditor& e) -> juce::Component& { return e.panel.aboutPanel; }, pressEscape },
        { "About card, a click beside it",
          [] (FocusedEditor& e) -> juce::Component&
          {
              e.click (e.panel.aboutKey);
              return e.panel.aboutPanel;
          },
          [] (FocusedEditor& e) -> juce::Component& { return e.panel.aboutPanel; },
          [] (FocusedEditor& e)
          {
              auto& about = e.panel.aboutPanel;
              // Five units up and left of the card's corner: outside the card but still on the
              // overlay around it.
              e.clickAt (e.editor.getLocalPoint (&about, about.cardBounds().getTopLeft().toFloat()
                                                             - juce::Point<float> (5.0f, 5.0f)));
          } },
    };

    // One editor serves all rows, so a row that left its overlay open would spoil the next one.
    FocusedEditor e;
    for (const auto& c : closes)
    {
        e.click (e.panel.middleLcd);
        ASSERT_TRUE (e.focusReaches (e.panel.middleLcd)) << c.how;
        ASSERT_TRUE (e.focusReaches (c.open (e))) << c.how;

        c.close (e);
        // A click pumps no messages, so for the rows closed by mouse the overlay must be hidden
        // within the click itself.
        ASSERT_FALSE (c.overlay (e).isVisible()) << c.how;
        EXPECT_TRUE (e.focusReaches (e.panel.middleLcd)) << c.how << ": " << focusedName();
    }
}

TEST (KeyboardFocusWindow, ALibraryDialogGivesTheFocusBackWhenItCloses)
{
    FocusedEditor e;
    e.click (e.panel.libraryKey);
    ASSERT_TRUE (e.focusReaches (e.library.browserList));

    // The dialog is a window of its own, so the key goes to its peer and not the editor's. The
    // safe pointer turns null when the dialog is deleted; waiting for that makes sure it has gone
    // before the focus is checked.
    const auto answer = [] (int keyCode)
    {
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr);
        juce::Component::SafePointer<juce::AlertWindow> alive (dialog);
        dialog->getPeer()->handleKeyPress (juce::KeyPress (keyCode));
        ASSERT_TRUE (pumpMessagesUntil ([&alive] { return alive == nullptr; }));
    };

    // Delete in the MEMORY list asks first; cancelled, the list has the keys again.
    e.click (e.library.memoryList);
    ASSERT_TRUE (e.focusReaches (e.library.memoryList));
    // press() also runs the posted messages, so the question is open by the time answer() looks
    // for a modal dialog.
    e.press (juce::KeyPress::deleteKey);
    answer (juce::KeyPress::escapeKey);
    EXPECT_TRUE (e.focusReaches (e.library.memoryList)) << focusedName();

    // A notice opened by a keycap while the browser had the keys.
    e.click (e.library.browserList);
    ASSERT_TRUE (e.focusReaches (e.library.browserList));
    // The focus is expected back on the browser list, not on this keycap, because clicking a
    // keycap leaves the focus where it was.
    e.click (e.library.saveDiskKey);
    answer (juce::KeyPress::returnKey);
    EXPECT_TRUE (e.focusReaches (e.library.browserList)) << focusedName();
}
