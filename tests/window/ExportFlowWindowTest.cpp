#include "plugin/ProcessorHarness.h"
#include "support/MemoryImageBuilder.h"
#include "support/MessagePump.h"
#include "ui/OrvanePlayerEditor.h"

#include <gtest/gtest.h>

using orvane::test::MemoryImageBuilder;
using orvane::test::ProcessorHarness;
using orvane::test::pumpMessagesFor;
using orvane::test::pumpMessagesUntil;

namespace
{
std::vector<uint8_t> imageWithTones (int count)
{
    MemoryImageBuilder b;
    for (int t = 0; t < count; ++t)
        b.tone (t);
    b.sine (0, 0, 1, 64.0);
    return b.build();
}

/** The JUCE folder dialogs on the desktop. None when JUCE runs a desktop dialog program instead. */
std::vector<juce::FileChooserDialogBox*> openDialogs()
{
    std::vector<juce::FileChooserDialogBox*> dialogs;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            dialogs.push_back (dialog);
    return dialogs;
}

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
        editor->panel.showInfoBox = [this] (const juce::String& title, const juce::String& text)
        { boxes.add (title + "|" + text); };
    }

    void TearDown() override
    {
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
    const auto* first = panel.folderChooser.get();
    ASSERT_NE (first, nullptr);
    if (juceDialog)
    {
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
    ASSERT_TRUE (h.processor.installImage (imageWithTones (3), "SECOND.img", {}));

    ASSERT_EQ (openDialogs().size(), 1u);
    auto* open = findButton (*openDialogs()[0], "Open");
    ASSERT_NE (open, nullptr);
    open->triggerClick();

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! boxes.isEmpty(); }));
    EXPECT_EQ (boxes, juce::StringArray ("Export complete|3 tones written to\n"
                                         + documents.getChildFile ("SECOND").getFullPathName()));
    EXPECT_TRUE (openDialogs().empty());
}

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
