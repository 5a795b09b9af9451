/*
 * Runs the editor's WAV export on real desktop windows, from the export command through the folder
 * chooser to the result box. The fixture loads a memory of one tone, opens an editor on it and
 * replaces the panel's information box with a recorder, so the outcome is read from the recorded
 * text. Dialogs are found by type among the desktop's windows, and their buttons by text among the
 * child components. Tests that have to answer the folder dialog skip themselves when a desktop
 * program runs it, since its buttons are then out of reach.
 */
#include "plugin/ProcessorHarness.h"
#include "support/MemoryImageBuilder.h"
#include "support/MessagePump.h"
#include "support/ShowOnDesktop.h"
#include "ui/OrvanePlayerEditor.h"

#include <gtest/gtest.h>

using orvane::test::MemoryImageBuilder;
using orvane::test::ProcessorHarness;
using orvane::test::pumpMessagesFor;
using orvane::test::pumpMessagesUntil;

namespace
{
// The count is what tells two memories apart in a result: imageWithTones (3) adds tones 0, 1 and
// 2, and its export reports 3 tones.
std::vector<uint8_t> imageWithTones (int count)
{
    MemoryImageBuilder b;
    for (int t = 0; t < count; ++t)
        b.tone (t);
    b.sine (0, 0, 1, 64.0);
    return b.build();
}

/** The windows of one kind on the desktop. */
template <typename Window>
std::vector<Window*> openWindows()
{
    // The desktop lists top-level windows, so a component inside another one is not found. The
    // pointers own nothing and go stale when a window closes, so ask again after each step that
    // may close one.
    std::vector<Window*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<Window*> (desktop.getComponent (i)))
            windows.push_back (window);
    return windows;
}

/** JUCE's own folder dialogs; none when JUCE runs a desktop dialog program instead. */
std::vector<juce::FileChooserDialogBox*> openDialogs()
{
    return openWindows<juce::FileChooserDialogBox>();
}

// Searches depth first and returns the first button whose text matches exactly, or null. The
// parent itself is not tested.
juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* button = findButton (*child, text))
            return button;
    }
    return nullptr;
}

/** An editor on a processor with a memory, its information box recorded instead of shown. */
class ExportFlowWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (h.processor.installImage (imageWithTones (1), "FIRST.img", {}));
        editor = std::make_unique<OrvanePlayerEditor> (h.processor);
        // Set before a test can export, so no real box opens and takes the focus. Title and text
        // are joined with a bar, so one string comparison checks both.
        editor->panel.showInfoBox = [this] (const juce::String& title, const juce::String& text)
        { boxes.add (title + "|" + text); };
    }

    void TearDown() override
    {
        // The editor goes while the processor it was built on still lives; this also closes a
        // chooser a test left open.
        editor = nullptr;
        documents.deleteRecursively();
    }

    // Without a desktop program JUCE shows its own dialog, which a test can drive.
    const bool juceDialog = ! juce::FileChooser::isPlatformDialogAvailable();
    const juce::File documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ProcessorHarness h;
    std::unique_ptr<OrvanePlayerEditor> editor;
    juce::StringArray boxes;
};
} // namespace

TEST_F (ExportFlowWindow, ReturnsWithTheDialogOpenAndASecondExportReplacesIt)
{
    auto& panel = editor->panel;
    panel.exportWav();
    // Kept for its address alone: the second export replaces the chooser, so this pointer must not
    // be followed after that.
    const auto* first = panel.folderChooser.get();
    ASSERT_NE (first, nullptr);
    if (juceDialog)
    {
        // No messages have been pumped since exportWav(), so the dialog is already up when that
        // call returns.
        ASSERT_EQ (openDialogs().size(), 1u);
        EXPECT_EQ (openDialogs()[0]->getName(), "Choose a folder for the exported WAV files");
        EXPECT_TRUE (openDialogs()[0]->isCurrentlyModal());
    }

    panel.exportWav();
    EXPECT_NE (panel.folderChooser.get(), first);
    if (juceDialog)
    {
        EXPECT_EQ (openDialogs().size(), 1u);
    }

    pumpMessagesFor (200); // the replaced dialog's cancellation reaches nobody
    EXPECT_TRUE (boxes.isEmpty());
}

TEST_F (ExportFlowWindow, ChoosingAFolderExportsTheMemoryLoadedThen)
{
    if (! juceDialog)
        GTEST_SKIP() << "a desktop dialog program runs the chooser; only JUCE's own dialog can be driven";

    ASSERT_TRUE (documents.createDirectory()); // the dialog opens there
    editor->panel.exportWav();
    // The memory changes while the dialog is open. The export must then report 3 tones in a folder
    // called SECOND, not 1 tone in FIRST.
    ASSERT_TRUE (h.processor.installImage (imageWithTones (3), "SECOND.img", {}));

    ASSERT_EQ (openDialogs().size(), 1u);
    auto* open = findButton (*openDialogs()[0], "Open");
    ASSERT_NE (open, nullptr);
    // triggerClick() posts a message, so nothing is exported until the pump below runs.
    open->triggerClick();

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! boxes.isEmpty(); }));
    EXPECT_EQ (boxes, juce::StringArray ("Export complete|3 tones written to\n"
                                         + documents.getChildFile ("SECOND").getFullPathName()));
    EXPECT_TRUE (openDialogs().empty());
}

// The folder chooser and the result box each take the keys while open; closed, they give
// them back to the screen that had them, or the computer keyboard no longer plays.
TEST_F (ExportFlowWindow, GivesTheKeyboardFocusBackWhenTheChooserAndTheResultBoxClose)
{
    if (! juceDialog)
        GTEST_SKIP() << "a desktop dialog program runs the chooser; only JUCE's own dialog can be driven";

    ASSERT_TRUE (documents.createDirectory());
    auto& panel = editor->panel;
    // The fixture's recorder never takes the focus, so this test puts the real box back.
    panel.showInfoBox = OrvanePanel::showInformationBox;
    ASSERT_TRUE (orvane::test::showOnDesktop (*editor));
    panel.patchLcd.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&panel] { return panel.patchLcd.hasKeyboardFocus (false); }));

    // Waiting for the focus to leave comes first: otherwise the check for its return could pass at
    // once, before the dialog had taken it.
    const auto focusLeaves = [&panel]
    { return pumpMessagesUntil ([&panel] { return ! panel.patchLcd.hasKeyboardFocus (false); }); };
    const auto focusReturns = [&panel]
    { return pumpMessagesUntil ([&panel] { return panel.patchLcd.hasKeyboardFocus (false); }, 10000); };

    // A failed ASSERT in here leaves only the lambda; the test itself goes on with its next line.
    const auto answerChooser = [&] (const juce::String& answer)
    {
        panel.exportKey.onClick();
        ASSERT_EQ (openDialogs().size(), 1u);
        ASSERT_TRUE (focusLeaves());
        auto* button = findButton (*openDialogs()[0], answer);
        ASSERT_NE (button, nullptr);
        button->triggerClick();
    };

    answerChooser ("Cancel");
    EXPECT_TRUE (focusReturns()) << "after a cancelled chooser";

    answerChooser ("Open"); // the result box follows at once
    ASSERT_TRUE (pumpMessagesUntil ([] { return openWindows<juce::AlertWindow>().size() == 1; }));
    auto* box = openWindows<juce::AlertWindow>()[0];
    ASSERT_TRUE (focusLeaves());
    auto* ok = findButton (*box, "OK");
    ASSERT_NE (ok, nullptr);
    ok->triggerClick();
    EXPECT_TRUE (focusReturns()) << "after the result box";
}

// An export that ran after the editor had gone would show up as a recorded box or as an entry in
// the documents folder. The pause gives a late callback time to arrive before both are checked.
TEST_F (ExportFlowWindow, ClosingTheEditorWithTheDialogOpenRunsNoCallback)
{
    ASSERT_TRUE (documents.createDirectory());
    editor->panel.exportWav();

    editor = nullptr;
    EXPECT_TRUE (openDialogs().empty());
    pumpMessagesFor (200);
    EXPECT_TRUE (boxes.isEmpty());
    EXPECT_TRUE (documents.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

TEST (ExportFlowBox, IsAnAsynchronousInformationBoxWithOneOkButton)
{
    // Nobody presses OK yet, so reaching the next line shows that the call does not wait for an
    // answer.
    OrvanePanel::showInformationBox ("Export complete", "0 tones written to\n/tmp/x");

    const auto alerts = openWindows<juce::AlertWindow>();
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0]->getName(), "Export complete");
    EXPECT_EQ (alerts[0]->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    EXPECT_TRUE (alerts[0]->isCurrentlyModal());
    ASSERT_EQ (alerts[0]->getNumButtons(), 1);
    auto* ok = findButton (*alerts[0], "OK");
    ASSERT_NE (ok, nullptr);

    // The click arrives as a message, so the box closes during the pump. Waiting for that also
    // keeps it from being counted by a later test that expects exactly one alert window.
    ok->triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([] { return openWindows<juce::AlertWindow>().empty(); }));
}
