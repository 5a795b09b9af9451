#include "ui/AboutPanel.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

TEST (AboutPanelWindow, ShowTakesTheFocusAndEscapeCloses)
{
    juce::Component window;
    ui::AboutPanel about (juce::AudioProcessor::wrapperType_VST3);
    window.addChildComponent (about);
    window.setSize (940, 700);
    about.setBounds (window.getLocalBounds());
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&] { return window.isShowing(); }));

    about.show();
    EXPECT_TRUE (orvane::test::pumpMessagesUntil ([&] { return about.hasKeyboardFocus (false); }));

    // Through the window, as a key from the display arrives: the focused overlay takes it.
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (about.isVisible());
}
