#include "library/LibraryPanel.h"

#include "support/LcdTextReader.h"
#include "support/MemoryImageBuilder.h"
#include "support/MessagePump.h"
#include "ui/PanelRig.h"

#include <gtest/gtest.h>

using orvane::test::MemoryImageBuilder;
using orvane::test::PanelRig;
using Mode = ui::LibraryPanel::Mode;

namespace
{
/** Patch 0 plays tone 0 on the keys from firstKey up, nothing below. */
std::vector<uint8_t> diskFrom (int firstKey)
{
    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 2).sine (64.0, 0.8f);
    b.patch (0).name ("SINE").mapA (12, 120, 200).mapA (firstKey, 120, 0);
    return b.build();
}

std::unique_ptr<orvane::memory::SoundMemory> decoded (const std::vector<uint8_t>& image)
{
    std::string error;
    return orvane::memory::SoundMemory::fromImage (image, error, true);
}

/** The overlay's keycaps in the order it added them. */
std::vector<ui::Keycap*> keycapsOf (ui::LibraryPanel& overlay)
{
    std::vector<ui::Keycap*> keys;
    for (auto* child : overlay.getChildren())
        if (auto* key = dynamic_cast<ui::Keycap*> (child))
            keys.push_back (key);
    return keys;
}

/** Captions of the keycaps for which has() holds, joined by "|". */
juce::String captionsWhere (ui::LibraryPanel& overlay, const std::function<bool (const ui::Keycap&)>& has)
{
    juce::StringArray captions;
    for (auto* key : keycapsOf (overlay))
        if (has (*key))
            captions.add (key->getButtonText());
    return captions.joinIntoString ("|");
}

/** Status line 1 or 2 as the status LCD shows it. */
juce::String statusLine (ui::LibraryPanel& overlay, int line)
{
    PanelRig::rendersAfterPaint (overlay.statusLcd);
    return LcdTextReader (overlay.statusLcd.getCanvas()).readRow (2, line == 1 ? 2 : 11);
}
} // namespace

TEST (LibraryPanel, KeycapsFollowTheDiskTheMemoryTheViewAndTheMode)
{
    const auto noDisk = "SELECT A DISK, OR DOUBLE-CLICK A FOLDER OR CD/HD IMAGE";
    const struct Case
    {
        bool disk, memory, tones, audition;
        Mode mode;
        juce::String disabled, lit, hint;
    } cases[] = {
        { false, false, false, false, Mode::folder,
          "LOAD SET|LOAD BLOCK|LOAD PATCH|TONE > A|TONE > B|DEL P|DEL T|MEMO|AUDITION", "PATCH|AUDITION", noDisk },
        { false, true, false, false, Mode::favourites, "LOAD SET|LOAD BLOCK|LOAD PATCH|TONE > A|TONE > B|DEL T|AUDITION",
          "PATCH|FAVS|AUDITION", noDisk },
        { false, true, true, true, Mode::recent, "LOAD SET|LOAD BLOCK|LOAD PATCH|TONE > A|TONE > B|DEL P|AUDITION",
          "TONE|RECENT|AUDITION", noDisk },
        { true, false, false, false, Mode::search, "TONE > A|TONE > B|DEL P|DEL T|MEMO", "PATCH|SEARCH|AUDITION",
          "PICK A DISK PATCH AND A MEMORY PATCH, THEN LOAD PATCH" },
        { true, true, true, false, Mode::areas, "LOAD PATCH|DEL P", "TONE|AUDITION",
          "PICK A DISK TONE AND A MEMORY TONE, THEN TONE > A OR TONE > B" },
        { true, true, false, true, Mode::folder, "TONE > A|TONE > B|DEL T", "PATCH|AUDITION",
          "AUDITION: THE KEYBOARD PLAYS THE SELECTED DISK PATCH (NOT LOADED)" },
        { true, false, true, true, Mode::folder, "LOAD PATCH|DEL P|DEL T|MEMO", "TONE|AUDITION",
          "AUDITION: THE KEYBOARD PLAYS THE SELECTED DISK TONE (NOT LOADED)" },
    };

    for (const auto& c : cases)
    {
        PanelRig rig;
        auto& overlay = rig.panel.library;
        if (c.memory)
            rig.install (diskFrom (12));
        if (c.disk)
            overlay.diskMemory = decoded (diskFrom (12));
        if (c.audition)
            rig.h.processor.startAudition (diskFrom (12), 0, -1);
        overlay.showTones = c.tones;
        overlay.mode = c.mode;
        overlay.setStatus ("LINE ONE");

        overlay.updateButtons();

        const auto trace = juce::String ("disk ") + (c.disk ? "1" : "0") + " memory " + (c.memory ? "1" : "0")
                         + " tones " + (c.tones ? "1" : "0") + " mode " + juce::String ((int) c.mode);
        EXPECT_EQ (captionsWhere (overlay, [] (auto& key) { return ! key.isEnabled(); }), c.disabled) << trace;
        EXPECT_EQ (captionsWhere (overlay, [] (auto& key) { return key.getToggleState(); }), c.lit) << trace;
        EXPECT_EQ (statusLine (overlay, 1), "LINE ONE") << trace;
        EXPECT_EQ (statusLine (overlay, 2), c.hint) << trace;
    }
}

TEST (LibraryPanel, OnlyTheAuditionKeycapsOwnClickFlipsIt)
{
    PanelRig rig;
    auto& overlay = rig.panel.library;
    EXPECT_TRUE (overlay.auditionKey.getToggleState());

    overlay.diskMemory = decoded (diskFrom (12));
    overlay.updateButtons();
    overlay.patchKey.onClick();
    overlay.toneKey.onClick();
    EXPECT_TRUE (overlay.auditionKey.getToggleState());

    overlay.auditionKey.onClick();
    EXPECT_FALSE (overlay.auditionKey.getToggleState());
    overlay.updateButtons();
    EXPECT_FALSE (overlay.auditionKey.getToggleState());
    overlay.auditionKey.onClick();
    EXPECT_TRUE (overlay.auditionKey.getToggleState());
}

TEST (LibraryPanel, ChildrenSitWhereTheLayoutPutsThemLaterOnesOnTop)
{
    PanelRig rig;
    auto& o = rig.panel.library;
    ASSERT_EQ (o.getBounds(), juce::Rectangle<int> (0, 0, 940, 544));

    const struct
    {
        juce::Component& child;
        juce::Rectangle<int> bounds;
    } layout[] = {
        { o.browserList, { 17, 61, 334, 322 } },   { o.diskList, { 345, 61, 310, 322 } },
        { o.memoryList, { 657, 61, 270, 322 } },   { o.statusLcd, { 19, 481, 902, 62 } },
        { o.searchBox, { 190, 13, 420, 24 } },     { o.closeKey, { 860, 1, 62, 52 } },
        { o.upKey, { 26, 383, 58, 52 } },          { o.openKey, { 82, 383, 58, 52 } },
        { o.homeKey, { 138, 383, 58, 52 } },       { o.folderKey, { 194, 383, 66, 52 } },
        { o.searchKey, { 26, 433, 58, 52 } },      { o.favouritesKey, { 82, 433, 58, 52 } },
        { o.recentKey, { 138, 433, 58, 52 } },     { o.favouriteKey, { 194, 433, 66, 52 } },
        { o.patchKey, { 356, 383, 58, 52 } },      { o.toneKey, { 410, 383, 58, 52 } },
        { o.loadSetKey, { 478, 383, 70, 52 } },    { o.loadBlockKey, { 546, 383, 78, 52 } },
        { o.loadPatchKey, { 356, 433, 74, 52 } },  { o.toneAKey, { 426, 433, 64, 52 } },
        { o.toneBKey, { 486, 433, 64, 52 } },      { o.auditionKey, { 552, 433, 72, 52 } },
        { o.deletePatchKey, { 670, 383, 58, 52 } }, { o.deleteToneKey, { 724, 383, 58, 52 } },
        { o.newKey, { 778, 383, 58, 52 } },        { o.memoKey, { 832, 383, 58, 52 } },
        { o.saveDiskKey, { 670, 433, 92, 52 } },
    };
    for (const auto& item : layout)
        EXPECT_EQ (item.child.getBounds(), item.bounds) << item.child.getName();

    EXPECT_EQ (captionsWhere (o, [] (auto&) { return true; }),
               "UP|OPEN|HOME|FOLDER|PATCH|TONE|LOAD SET|LOAD BLOCK|LOAD PATCH|TONE > A|TONE > B|DEL P|DEL T|NEW|MEMO|"
               "SAVE DISK (SOON)|CLOSE|SEARCH|FAVS|RECENT|FAV +/-|AUDITION");

    o.setVisible (true);
    EXPECT_EQ (o.getComponentAt (488, 460), &o.toneBKey);
    EXPECT_EQ (o.getComponentAt (348, 200), &o.diskList);
    EXPECT_EQ (o.getComponentAt (5, 300), &o);
}

TEST (LibraryPanel, PaintsTheTexturesTopStripUnderAVeilAndADarkBottomEdge)
{
    // At 140 rows the overlay's 544 of 700 design rows are texture rows 0..107.
    const juce::Colour upper (0xff806040), lower (0xff00ff00);
    juce::Image texture (juce::Image::ARGB, 188, 140, false);
    texture.clear ({ 0, 0, 188, 108 }, upper);
    texture.clear ({ 0, 108, 188, 32 }, lower);

    orvane::test::ProcessorHarness h;
    ui::LibraryPanel overlay (h.processor, texture);
    overlay.setSize (940, 544);

    juce::Image image (juce::Image::ARGB, 940, 544, true);
    {
        juce::Graphics g (image);
        overlay.paint (g);
    }

    int lowerPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getGreen() > 120 && image.getPixelAt (x, y).getRed() < 40)
                ++lowerPixels;
    EXPECT_EQ (lowerPixels, 0);

    const auto veiled = upper.overlaidWith (juce::Colour (0x40000000));
    const auto outside = image.getPixelAt (5, 300);
    EXPECT_NEAR (outside.getRed(), veiled.getRed(), 1);
    EXPECT_NEAR (outside.getGreen(), veiled.getGreen(), 1);
    EXPECT_NEAR (outside.getBlue(), veiled.getBlue(), 1);

    for (const auto y : { 542, 543 })
        for (const auto x : { 0, 470, 939 })
            EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0xff050506u) << x << "," << y;
    EXPECT_NE (image.getPixelAt (470, 541).getARGB(), 0xff050506u);
}

TEST (LibraryPanel, EscapeClosesAndStopsTheAuditionOnlyWithoutModifiers)
{
    PanelRig rig;
    auto& overlay = rig.panel.library;
    auto& processor = rig.h.processor;

    for (const auto modifier : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                                 juce::ModifierKeys::altModifier })
    {
        overlay.setVisible (true);
        processor.startAudition (diskFrom (12), 0, -1);
        EXPECT_FALSE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, modifier, 0))) << modifier;
        EXPECT_TRUE (overlay.isVisible());
        EXPECT_TRUE (processor.auditionActive);
    }

    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (processor.auditionActive);
}

TEST (LibraryPanel, OneDraggedFileRaisesInterestTwoDoNot)
{
    PanelRig rig;
    auto& overlay = rig.panel.library;
    EXPECT_TRUE (overlay.isInterestedInFileDrag ({ "/tmp/a.img" }));
    EXPECT_FALSE (overlay.isInterestedInFileDrag ({ "/tmp/a.img", "/tmp/b.img" }));
    EXPECT_FALSE (overlay.isInterestedInFileDrag ({}));
}

TEST (LibraryPanel, StatusKeepsTheHintOnLineTwo)
{
    PanelRig rig;
    auto& overlay = rig.panel.library;
    overlay.diskMemory = decoded (diskFrom (12));
    overlay.setStatus ("LOADED P01");

    EXPECT_EQ (overlay.statusMessage, "LOADED P01");
    EXPECT_EQ (statusLine (overlay, 1), "LOADED P01");
    EXPECT_EQ (statusLine (overlay, 2), "PICK A DISK PATCH AND A MEMORY PATCH, THEN LOAD PATCH");

    overlay.updateButtons(); // puts the stored line back
    EXPECT_EQ (statusLine (overlay, 1), "LOADED P01");
}

TEST (LibraryPanel, ListModeKeysToggleBackToFolderOrAreas)
{
    PanelRig rig;
    auto& overlay = rig.panel.library;

    overlay.toggleListMode (Mode::favourites);
    EXPECT_EQ (overlay.mode, Mode::favourites);
    overlay.toggleListMode (Mode::recent);
    EXPECT_EQ (overlay.mode, Mode::recent);
    overlay.toggleListMode (Mode::recent);
    EXPECT_EQ (overlay.mode, Mode::folder);

    overlay.openedImage = orvane::DiskImage();
    overlay.recentKey.onClick();
    EXPECT_EQ (overlay.mode, Mode::recent);
    overlay.recentKey.onClick();
    EXPECT_EQ (overlay.mode, Mode::areas);
    overlay.favouritesKey.onClick();
    overlay.favouritesKey.onClick();
    EXPECT_EQ (overlay.mode, Mode::areas);
}

TEST (LibraryPanel, BackspaceInTheBrowserPostsAClickOfUp)
{
    PanelRig rig;
    auto& overlay = rig.panel.library;
    int ups = 0;
    overlay.upKey.onClick = [&ups] { ++ups; };

    EXPECT_TRUE (overlay.browserList.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (ups, 0) << "the list's key handler must return before the rows change";
    EXPECT_TRUE (orvane::test::pumpMessagesUntil ([&ups] { return ups == 1; }, 5000));
}

TEST (LibraryPanel, TypingInTheSearchBoxStartsTheCountdown)
{
    PanelRig rig;
    auto& overlay = rig.panel.library;
    overlay.stopTimer(); // a tick would move the countdown on
    EXPECT_EQ (overlay.searchCountdown, 0);
    overlay.searchBox.setText ("piano", true);
    EXPECT_TRUE (orvane::test::pumpMessagesUntil ([&overlay] { return overlay.searchCountdown == 3; }, 5000));
}

TEST (LibraryPanel, EscapeInTheSearchBoxLeavesSearchModeAndKeepsTheOverlayOpen)
{
    PanelRig rig;
    auto& overlay = rig.panel.library;
    overlay.setVisible (true);
    overlay.openedImage = orvane::DiskImage();
    overlay.mode = Mode::search;
    overlay.searchBox.setText ("piano", false);

    EXPECT_TRUE (overlay.searchBox.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (orvane::test::pumpMessagesUntil ([&overlay] { return overlay.mode == Mode::areas; }, 5000));
    EXPECT_TRUE (overlay.searchBox.isEmpty());
    EXPECT_TRUE (overlay.isVisible());
}

TEST (LibraryPanel, DestroyingTheOverlayStopsAnAuditionSoTheMemoryPlaysAgain)
{
    // The memory plays only key 60 and up, the auditioned disk only key 72 and up:
    // key 60 sounds exactly when the main memory renders.
    orvane::test::ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (diskFrom (60), "MAIN", {}));
    juce::Image texture;
    auto overlay = std::make_unique<ui::LibraryPanel> (h.processor, texture);

    h.processor.startAudition (diskFrom (72), 0, -1);
    EXPECT_EQ (h.noteBlock (60), 0.0f);

    overlay = nullptr;
    EXPECT_FALSE (h.processor.auditionActive);
    EXPECT_GT (h.noteBlock (60), 0.01f);
}

TEST (LibraryPanel, PanelsShareOneSettingsAndOneIndexWhileAnyLives)
{
    std::weak_ptr<orvane::AppSettings> settings;
    std::weak_ptr<orvane::DiskIndex> index;
    {
        PanelRig first;
        auto second = std::make_unique<PanelRig>();
        EXPECT_EQ (first.panel.library.settings, second->panel.library.settings);
        EXPECT_EQ (first.panel.library.diskIndex, second->panel.library.diskIndex);
        settings = first.panel.library.settings;
        index = first.panel.library.diskIndex;

        second = nullptr;
        EXPECT_FALSE (settings.expired());
        EXPECT_FALSE (index.expired());
    }
    EXPECT_TRUE (settings.expired());
    EXPECT_TRUE (index.expired());
}
