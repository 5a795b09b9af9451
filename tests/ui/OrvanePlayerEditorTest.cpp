/*
 * Checks how the player editor and the processor agree on window size and scale. The editor sizes
 * itself from the processor's scale when built and writes a new one back when resized. The panel
 * keeps its logical 940 x 700 bounds while a transform does the scaling.
 */
#include "plugin/ProcessorHarness.h"
#include "ui/OrvanePlayerEditor.h"

#include <gtest/gtest.h>

using orvane::test::ProcessorHarness;

TEST (OrvanePlayerEditor, OpensAtTheStoredScaleClamped)
{
    // The scale left in the processor matches the whole-pixel width: 0.1 is raised to the minimum,
    // 627 pixels, so 627 / 940 remains. A width of 1242 gives a height of 924.9, rounded to 925.
    const struct
    {
        float stored;
        int width, height;
        float scaleAfter;
    } cases[] = {
        { 5.0f, 1880, 1400, 2.0f },
        { 0.1f, 627, 467, 627.0f / 940.0f },
        { 1.0f, 940, 700, 1.0f },
        { 1.5f, 1410, 1050, 1.5f },
        { 1242.0f / 940.0f, 1242, 925, 1242.0f / 940.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        ProcessorHarness h;
        h.processor.setEditorScale (c.stored);
        OrvanePlayerEditor editor (h.processor);

        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        EXPECT_FLOAT_EQ (h.processor.getEditorScale(), c.scaleAfter);
        EXPECT_EQ (editor.panel.getBounds(), juce::Rectangle<int> (0, 0, 940, 700));
    }
}

TEST (OrvanePlayerEditor, AHostResizeScalesThePanelAndStoresTheScale)
{
    ProcessorHarness h;
    OrvanePlayerEditor editor (h.processor);

    // 1200 * 700 / 940 is 893.6, hence 894. The scale follows the width, as 894 / 700 would come
    // out slightly larger.
    editor.setSize (1200, 894);
    EXPECT_FLOAT_EQ (h.processor.getEditorScale(), 1200.0f / 940.0f);
    EXPECT_EQ (editor.panel.getBounds(), juce::Rectangle<int> (0, 0, 940, 700));
    EXPECT_EQ (editor.panel.getTransform(), juce::AffineTransform::scale (1200.0f / 940.0f));
    EXPECT_EQ (editor.getLocalArea (&editor.panel, editor.panel.getLocalBounds()).getWidth(), 1200);

    // A zero width would store scale 0 and make the transform singular.
    editor.setSize (0, 0);
    EXPECT_FLOAT_EQ (h.processor.getEditorScale(), 1200.0f / 940.0f);
    EXPECT_EQ (editor.panel.getTransform(), juce::AffineTransform::scale (1200.0f / 940.0f));
}

TEST (OrvanePlayerEditor, TheProcessorCreatesIt)
{
    ProcessorHarness h;
    std::unique_ptr<juce::AudioProcessorEditor> editor (h.processor.createEditorIfNeeded());
    EXPECT_NE (dynamic_cast<OrvanePlayerEditor*> (editor.get()), nullptr);
    // The caller owns the editor, but the processor still points to it as the active one; that
    // link must go before the unique_ptr deletes it.
    h.processor.editorBeingDeleted (editor.get());
}

// What a host's resize meets: the panel's own limits, aspect kept.
TEST (OrvanePlayerEditor, AHostCanShrinkItToTheSmallestPanelAndNoFurther)
{
    ProcessorHarness h;
    OrvanePlayerEditor editor (h.processor);
    auto* constrainer = editor.getConstrainer();

    const struct
    {
        int askedWidth, askedHeight, width, height;
    } cases[] = {
        { 626, 466, 626, 466 },
        { 300, 200, 626, 466 },
        { 4000, 3000, 1880, 1400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.askedWidth) + " x " + juce::String (c.askedHeight));
        // The flags stand for top, left, bottom and right, so this is a drag of the bottom right
        // corner.
        constrainer->setBoundsForComponent (&editor, { c.askedWidth, c.askedHeight }, false, false, true, true);
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
    }
}
