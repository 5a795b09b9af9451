/*
 * Opens the library's folder chooser from its key on a real desktop window and cancels it. The
 * test first puts the browser list in a known folder, then checks where the chooser starts and
 * that folder, rows, mode and keyboard focus are the same afterwards. Chooser and focus changes
 * arrive through the message loop, so each is waited for by pumping messages.
 */
#include "plugin/ProcessorHarness.h"
#include "support/MessagePump.h"
#include "support/ShowOnDesktop.h"
#include "ui/OrvanePlayerEditor.h"

#include <gtest/gtest.h>

using orvane::test::pumpMessagesUntil;

namespace
{
// Returns the first chooser among the desktop's top-level components, or nullptr when there is
// none. The test polls it both for the chooser's opening and for its closing.
juce::FileChooserDialogBox* openChooser()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            return box;
    return nullptr;
}
} // namespace

TEST (LibraryBrowserWindow, FolderKeyOpensAChooserAtTheCurrentFolderAndCancellingChangesNothing)
{
    orvane::test::ProcessorHarness h;
    OrvanePlayerEditor editor (h.processor);
    ASSERT_TRUE (orvane::test::showOnDesktop (editor));

    auto& library = editor.panel.library;
    const auto folder = juce::File ("~").getChildFile ("chooser disks");
    // Creating the inner folder creates its parent too, and gives the browser a row to list.
    ASSERT_TRUE (folder.getChildFile ("inner").createDirectory());
    library.enterFolder (folder);
    library.showLibrary();
    ASSERT_TRUE (pumpMessagesUntil ([&library] { return library.browserList.hasKeyboardFocus (false); }));
    const auto rowsBefore = library.rows.size();

    library.folderKey.onClick();
    ASSERT_TRUE (pumpMessagesUntil ([] { return openChooser() != nullptr; }));
    auto* box = openChooser();
    EXPECT_EQ (box->getName(), "Choose a folder of disk images");
    auto* browser = dynamic_cast<juce::FileBrowserComponent*> (box->getContentComponent()->getChildComponent (0));
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), folder);
    EXPECT_FALSE (browser->isSaveMode());
    EXPECT_TRUE (browser->currentFileIsValid()); // the folder itself can be chosen

    // Result 0 is the cancelling answer.
    box->exitModalState (0);
    ASSERT_TRUE (pumpMessagesUntil ([] { return openChooser() == nullptr; }));
    EXPECT_EQ (library.currentFolder, folder.getFullPathName());
    EXPECT_EQ (library.rows.size(), rowsBefore);
    EXPECT_EQ (library.mode, ui::LibraryPanel::Mode::folder);
    EXPECT_TRUE (pumpMessagesUntil ([&library] { return library.browserList.hasKeyboardFocus (false); }))
        << "the browser has the keys again";

    library.closeLibrary();
    folder.deleteRecursively();
}
