#include "ui/ZoneStrip.h"

#include "support/MemoryImageBuilder.h"
#include "support/MouseEvents.h"
#include "ui/PanelRig.h"
#include "ui/RenderOffscreen.h"

#include <gtest/gtest.h>

using orvane::test::MemoryImageBuilder;
using orvane::test::PanelRig;

namespace
{
constexpr float imageScale = 4.0f; // image pixels per design pixel: strokes and blocks cover whole pixels
const juce::Colour background { 0xFF08080A };

// Block rows of the 11-pixel strip: black keys at 1.75..4.75, white keys at 6.25..9.25.
constexpr float blackRow = 3.25f, whiteRow = 7.75f;

bool isBlack (int key)
{
    return juce::MidiMessage::isMidiNoteBlack (key);
}

/** Key centre in strip coordinates. */
float centreOf (OrvanePanel& panel, int key)
{
    return panel.keyboard.getRectangleForKey (key).getCentreX()
           + static_cast<float> (panel.keyboard.getX() - panel.zoneStrip.getX());
}

juce::Colour pixelAt (const juce::Image& image, float x, float y)
{
    return image.getPixelAt (static_cast<int> (x * imageScale), static_cast<int> (y * imageScale));
}

/** The colour at the middle of a key's block. */
juce::Colour blockColour (const juce::Image& strip, OrvanePanel& panel, int key)
{
    return pixelAt (strip, centreOf (panel, key), isBlack (key) ? blackRow : whiteRow);
}

/** The colour on the middle of a block outline's left edge. */
juce::Colour outlineColour (const juce::Image& strip, OrvanePanel& panel, int key)
{
    const auto halfWidth = isBlack (key) ? 3.0f : 4.5f;
    return pixelAt (strip, centreOf (panel, key) - halfWidth + 0.5f, isBlack (key) ? blackRow : whiteRow);
}

juce::Colour lighter (juce::uint32 argb)
{
    const juce::Colour c (argb);
    auto lift = [] (int v) { return static_cast<juce::uint8> (std::floor (255.0 - (255.0 - v) * 0.625)); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

juce::Image renderStrip (OrvanePanel& panel)
{
    return uitest::renderOnBlack (panel.zoneStrip, imageScale);
}

/** Tones 0, 1, 6, 7 and 12 present; ROM tone 34 named; patch 0 plays
    0 on key 60, 6 on 61 and 62, 12 on 64, 1 on 65, 7 on 67, 34 on 69 and
    the empty tone 5 on 71. */
MemoryImageBuilder zoneDisk()
{
    MemoryImageBuilder disk;
    for (int t : { 0, 1, 6, 7, 12 })
        disk.tone (t).sine (40.0);
    disk.romTone (2).name ("ROMSTR");
    auto patch = disk.patch (0);
    for (auto [key, tone] :
         { std::pair { 60, 0 }, { 61, 6 }, { 62, 6 }, { 64, 12 }, { 65, 1 }, { 67, 7 }, { 69, 34 }, { 71, 5 } })
        patch.mapA (key, key, tone);
    return disk;
}
} // namespace

TEST (ZoneStrip, KeysShowTheirToneColourAndTheDisplayedToneLighter)
{
    PanelRig rig;
    rig.install (zoneDisk().build());
    auto& panel = rig.panel;
    panel.selectTone (1);
    const auto strip = renderStrip (panel);

    for (int key : { 60, 61, 62, 64 }) // tones 0, 6 and 12 share a colour
        EXPECT_EQ (blockColour (strip, panel, key), juce::Colour (0xFFFF5032)) << key;
    EXPECT_EQ (blockColour (strip, panel, 67), juce::Colour (0xFFFFA028)); // tone 7
    EXPECT_EQ (blockColour (strip, panel, 65), lighter (0xFFFFA028));      // tone 1 is displayed

    // White keys sit in the lower half, black keys in the upper half.
    EXPECT_EQ (pixelAt (strip, centreOf (panel, 60), blackRow), background);
    EXPECT_EQ (pixelAt (strip, centreOf (panel, 61), whiteRow), background);

    for (int key : { 59, 63, 66, 72, 108 }) // unmapped
        EXPECT_EQ (blockColour (strip, panel, key), background) << key;
}

TEST (ZoneStrip, RomTonesShowAnOutlineAndEmptyTonesNothing)
{
    PanelRig rig;
    rig.install (zoneDisk().build());
    auto& panel = rig.panel;

    panel.selectTone (0);
    auto strip = renderStrip (panel);
    EXPECT_EQ (outlineColour (strip, panel, 69), juce::Colour (0xFF5A5A62));
    EXPECT_EQ (blockColour (strip, panel, 69), background); // not filled
    EXPECT_EQ (outlineColour (strip, panel, 71), background);
    EXPECT_EQ (blockColour (strip, panel, 71), background);

    panel.selectTone (34);
    strip = renderStrip (panel);
    EXPECT_EQ (outlineColour (strip, panel, 69), juce::Colour (0xFF9A9AA2));
}

TEST (ZoneStrip, DuringTonePlayEveryKeyShowsThePlayedTone)
{
    PanelRig rig;
    rig.install (zoneDisk().build());
    auto& panel = rig.panel;
    rig.h.processor.setTonePlay (7);
    panel.syncFromProcessor();
    ASSERT_EQ (panel.displayedTone, 7);
    const auto strip = renderStrip (panel);

    for (int key = 24; key <= 108; ++key)
        EXPECT_EQ (blockColour (strip, panel, key), lighter (0xFFFFA028)) << key;
}

TEST (ZoneStrip, WithoutAMemoryOnlyTheFrameIsDrawn)
{
    orvane::test::ProcessorHarness h;
    OrvanePanel panel (h.processor);
    const auto strip = renderStrip (panel);
    for (int key = 24; key <= 108; ++key)
        EXPECT_EQ (blockColour (strip, panel, key), background) << key;

    panel.zoneStrip.mouseDown (orvane::test::mouseEventAt (panel.zoneStrip, { centreOf (panel, 60), whiteRow }));
    EXPECT_EQ (panel.displayedTone, -1);
}

TEST (ZoneStrip, AClickPicksTheNearestKeyOfItsHalfsColour)
{
    PanelRig rig;
    rig.install (zoneDisk().build());
    auto& panel = rig.panel;
    rig.h.processor.setTonePlay (12); // a click reads the keymap, never the tone-play index
    panel.syncFromProcessor();

    const struct
    {
        float dx; // from the key's centre
        int key;
        float row;
        int tone; // displayed afterwards
    } cases[] = {
        { 0.0f, 67, whiteRow, 7 },  { -5.0f, 67, whiteRow, 7 }, { 2.0f, 61, blackRow, 6 },
        { 0.0f, 69, whiteRow, 34 }, { 0.0f, 71, whiteRow, 5 }, // an empty tone may still be displayed
        { 0.0f, 66, blackRow, 5 },                             // key 66 maps no tone: unchanged
        { 0.0f, 60, whiteRow, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        panel.zoneStrip.mouseDown (
            orvane::test::mouseEventAt (panel.zoneStrip, { centreOf (panel, c.key) + c.dx, c.row }));
        EXPECT_EQ (panel.displayedTone, c.tone);
    }
    EXPECT_EQ (rig.h.processor.getTonePlay(), 12);
}

TEST (ZoneStrip, KeyAtTakesTheNearestCentreAndTheLowerKeyOnATie)
{
    PanelRig rig;
    rig.install (zoneDisk().build());
    const auto& strip = rig.panel.zoneStrip;
    const auto& keyboard = rig.panel.keyboard;
    auto centre = [&keyboard] (int key) { return keyboard.getRectangleForKey (key).getCentreX(); };

    EXPECT_EQ (strip.keyAt (centre (60) + 3.0f, false), 60);
    EXPECT_EQ (strip.keyAt (centre (62) - 3.0f, false), 62);
    EXPECT_EQ (strip.keyAt (-100.0f, false), 24);
    EXPECT_EQ (strip.keyAt (-100.0f, true), 25);
    EXPECT_EQ (strip.keyAt (5000.0f, false), 108);
    EXPECT_EQ (strip.keyAt (5000.0f, true), 106);

    // Key centres are not whole numbers: test every neighbouring pair whose midpoint is an exact tie.
    int ties = 0;
    for (int key = 24; key < 108; ++key)
    {
        const auto next = isBlack (key + 1) ? key + 2 : key + 1;
        if (isBlack (key) || next > 108)
            continue;
        const auto mid = (centre (key) + centre (next)) / 2.0f;
        if (mid - centre (key) != centre (next) - mid)
            continue;
        ++ties;
        EXPECT_EQ (strip.keyAt (mid, false), key) << key;
    }
    EXPECT_GT (ties, 0);
}
