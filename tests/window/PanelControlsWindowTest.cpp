#include "plugin/ProcessorHarness.h"
#include "support/MemoryImageBuilder.h"
#include "support/MessagePump.h"
#include "support/ShowOnDesktop.h"
#include "ui/OrvanePlayerEditor.h"

#include <gtest/gtest.h>

using orvane::test::pumpMessagesUntil;

namespace
{
// Generous: a loaded machine running the sanitizer build paints slowly.

std::unique_ptr<OrvanePlayerEditor> showEditor (OrvanePlayerProcessor& processor, float scale)
{
    processor.setEditorScale (scale);
    auto editor = std::make_unique<OrvanePlayerEditor> (processor);
    editor->setTopLeftPosition (40, 40);
    orvane::test::showOnDesktop (*editor);
    return editor;
}

/** The desktop window other than the editor's, or nullptr: an open menu. */
juce::Component* menuWindow (const juce::Component& editor)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != &editor && window->isShowing())
            return window;
    return nullptr;
}
} // namespace

TEST (PanelControlsWindow, VoiceModeMenuOpensAtItsKeycapAndOutlivesAClosedEditor)
{
    orvane::test::ProcessorHarness h;
    auto editor = showEditor (h.processor, 1.0f);
    auto& key = editor->panel.voiceModeKey;

    key.onClick();
    ASSERT_TRUE (pumpMessagesUntil ([&editor] { return menuWindow (*editor) != nullptr; }));
    const auto keyArea = key.getScreenBounds();
    const auto menuArea = menuWindow (*editor)->getScreenBounds();
    EXPECT_TRUE (menuArea.getY() == keyArea.getBottom() || menuArea.getBottom() == keyArea.getY())
        << menuArea.toString() << " against " << keyArea.toString();
    EXPECT_LT (std::abs (menuArea.getX() - keyArea.getX()), keyArea.getWidth());

    // As the VST3 wrapper closes an editor: dismiss every menu, delete the editor,
    // then the menu's callback arrives with result 0.
    const auto voiceMode = h.parameterValue ("voicemode");
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    editor = nullptr;
    orvane::test::pumpMessagesFor (300);
    EXPECT_EQ (h.parameterValue ("voicemode"), voiceMode);
}

TEST (PanelControlsWindow, AFileDroppedOnTheScaledEditorLoads)
{
    orvane::test::MemoryImageBuilder disk;
    disk.tone (0);
    disk.patch (0).mapA (0);
    const juce::TemporaryFile floppy (".img");
    const auto& bytes = disk.image();
    floppy.getFile().replaceWithData (bytes.data(), bytes.size());

    orvane::test::ProcessorHarness h;
    auto editor = showEditor (h.processor, 2.0f);

    // Over the main LCD: the drop finds the panel through the screen's parent.
    juce::ComponentPeer::DragInfo info;
    info.files = { floppy.getFile().getFullPathName() };
    info.position = editor->getLocalPoint (&editor->panel, juce::Point<int> (300, 150));
    ASSERT_EQ (info.position, juce::Point<int> (600, 300));
    EXPECT_TRUE (editor->getPeer()->handleDragDrop (info));

    EXPECT_TRUE (pumpMessagesUntil ([&h] { return h.processor.getMemory() != nullptr; }));
    EXPECT_EQ (h.processor.getMemoryName(), floppy.getFile().getFileName());
}
