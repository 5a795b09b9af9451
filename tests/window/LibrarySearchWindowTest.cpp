#include "plugin/ProcessorHarness.h"
#include "support/MessagePump.h"
#include "support/ShowOnDesktop.h"
#include "ui/OrvanePlayerEditor.h"

#include <gtest/gtest.h>

using orvane::test::pumpMessagesUntil;
using Mode = ui::LibraryPanel::Mode;

namespace
{
/** An editor on the desktop with the library shown and the search box focused, holding text. */
struct SearchingLibrary
{
    SearchingLibrary()
    {
        orvane::test::showOnDesktop (editor);
        editor.panel.libraryKey.onClick();
        library.searchKey.onClick();
        pumpMessagesUntil ([this] { return library.searchBox.hasKeyboardFocus (false); });
        library.searchBox.insertTextAtCaret ("violin"); // as typed: undoable
    }

    /** As the window system delivers a key: to the focused component, then up its parents. */
    bool press (int keyCode) { return editor.getPeer()->handleKeyPress (juce::KeyPress (keyCode)); }

    orvane::test::ProcessorHarness h;
    OrvanePlayerEditor editor { h.processor };
    ui::LibraryPanel& library = editor.panel.library;
};
} // namespace

TEST (LibrarySearchWindow, SearchFocusesTheBoxAndReturnThereSearchesAndFocusesTheBrowser)
{
    SearchingLibrary s;
    EXPECT_TRUE (s.library.searchBox.hasKeyboardFocus (false));
    EXPECT_EQ (s.library.mode, Mode::folder) << "SEARCH with an empty box starts nothing";

    EXPECT_TRUE (s.press (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpMessagesUntil ([&s] { return s.library.browserList.hasKeyboardFocus (false); }));
    EXPECT_EQ (s.library.mode, Mode::search);
    EXPECT_EQ (s.library.searchText, "violin");

    // SEARCH again, with text in the box: the box takes the focus and the search runs again.
    s.library.mode = Mode::folder;
    s.library.searchKey.onClick();
    EXPECT_TRUE (pumpMessagesUntil ([&s] { return s.library.searchBox.hasKeyboardFocus (false); }));
    EXPECT_EQ (s.library.mode, Mode::search);
}

TEST (LibrarySearchWindow, EscapeInTheBoxLeavesSearchModeWithTheOverlayOpen)
{
    SearchingLibrary s;
    s.library.startSearch();
    ASSERT_EQ (s.library.mode, Mode::search);

    EXPECT_TRUE (s.press (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpMessagesUntil ([&s] { return s.library.browserList.hasKeyboardFocus (false); }));
    EXPECT_EQ (s.library.mode, Mode::folder);
    EXPECT_TRUE (s.library.searchBox.isEmpty());
    EXPECT_FALSE (s.library.searchBox.undo()) << "the typing is gone from the undo history";
    EXPECT_EQ (s.library.searchText, "violin") << "kept until the next search";
    EXPECT_TRUE (s.library.isVisible());

    // Escape elsewhere in the overlay still closes it.
    EXPECT_TRUE (s.press (juce::KeyPress::escapeKey));
    EXPECT_FALSE (s.library.isVisible());
}
