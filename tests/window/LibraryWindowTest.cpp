/*
 * Opens the library with its key while another overlay is showing and the main LCD has been asked
 * to take the focus, then checks that the library is in front and holds the keys. Focus is waited
 * for through the message loop, whereas visibility is checked directly.
 */
#include "plugin/ProcessorHarness.h"
#include "support/MessagePump.h"
#include "support/ShowOnDesktop.h"
#include "ui/OrvanePlayerEditor.h"

#include <gtest/gtest.h>

using orvane::test::pumpMessagesUntil;

TEST (LibraryWindow, ShowingPutsTheOverlayInFrontWithTheBrowserFocused)
{
    orvane::test::ProcessorHarness h;
    OrvanePlayerEditor editor (h.processor);
    ASSERT_TRUE (orvane::test::showOnDesktop (editor));

    auto& panel = editor.panel;
    auto& library = panel.library;
    panel.mainLcd.grabKeyboardFocus();
    panel.aboutPanel.show(); // a dropped volume image opens the library over the About overlay
    panel.libraryKey.onClick();

    EXPECT_TRUE (library.isShowing());
    EXPECT_TRUE (pumpMessagesUntil ([&library] { return library.browserList.hasKeyboardFocus (false); }))
        << "focus: "
        << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                ? juce::Component::getCurrentlyFocusedComponent()->getName()
                : juce::String ("none"));
    // A higher child index is drawn later, so in front. The hit test below confirms that a click
    // reaches the list.
    EXPECT_GT (panel.getIndexOfChildComponent (&library), panel.getIndexOfChildComponent (&panel.aboutPanel));
    EXPECT_EQ (panel.getComponentAt (panel.getLocalPoint (&library, library.browserList.getBounds().getCentre())),
               &library.browserList);

    library.closeKey.onClick();
    EXPECT_FALSE (library.isVisible());
}
