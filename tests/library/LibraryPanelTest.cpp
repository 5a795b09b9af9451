/*
 * Checks the library panel itself: which keycaps are enabled or lit, where things lie, what is
 * painted, how keys and the search box behave, and what the panel does to an audition and to
 * shared objects as it goes. Several tests set the panel's state fields directly and then call
 * updateButtons(), which works out keycaps and hint from them. Others go through the key handlers,
 * and where a reaction is posted as a message they pump the message loop until it arrives. Where
 * the timer would interfere, it is stopped and its ticks are given by hand.
 */
#include "library/LibraryPanel.h"

#include "support/LcdTextReader.h"
#include "support/LibraryDisks.h"
#include "support/MemoryImageBuilder.h"
#include "support/MessagePump.h"
#include "ui/PanelRig.h"
#include "ui/RenderOffscreen.h"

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
    // The second mapA overwrites the first from firstKey up, so the order matters: diskFrom (60)
    // leaves keys 12 to 59 on the silent entry and gives 60 to 120 to tone 0. With firstKey 12 the
    // whole range sounds.
    b.patch (0).name ("SINE").mapA (12, 120, 200).mapA (firstKey, 120, 0);
    return b.build();
}

// Gives a memory that a test can put straight into diskMemory, without a file or the browser. The
// error text is dropped, so a test that depends on success has to check the result.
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
    // The two status lines start at canvas rows 2 and 11.
    return LcdTextReader (overlay.statusLcd.getCanvas()).readRow (2, line == 1 ? 2 : 11);
}
} // namespace

TEST (LibraryPanel, KeycapsFollowTheDiskTheMemoryTheViewAndTheMode)
{
    const auto noDisk = "SELECT A DISK, OR DOUBLE-CLICK A FOLDER OR CD/HD IMAGE";
    // The table shows three rules at work. Without a disk the load keys and AUDITION are disabled;
    // without a memory the delete keys and MEMO are. The view then leaves either the patch keys or
    // the tone keys enabled. LOAD PATCH needs a disk but no memory, as the fourth case shows.
    const struct Case
    {
        bool disk, memory, tones, audition;
        Mode mode;
        juce::String disabled, lit, hint;
    } cases[] = {
        { false, false, false, false, Mode::folder,
          "LOAD SET|LOAD BLOCK|LOAD PATCH|TONE > A|TONE > B|DEL P|DEL T|MEMO|AUDITION", "PATCH|AUDITION", noDisk },
        { false, true, false, false, Mode::favourites,
          "LOAD SET|LOAD BLOCK|LOAD PATCH|TONE > A|TONE > B|DEL T|AUDITION", "PATCH|FAVS|AUDITION", noDisk },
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
        // Starts the same audition whatever the view, so the word PATCH or TONE in the hint
        // follows showTones. In the third case an audition runs with no disk in the pane, and the
        // hint asking for a disk wins.
        if (c.audition)
            rig.h.processor.startAudition (diskFrom (12), 0, -1);
        // View and mode are set as bare fields, so the result rests on updateButtons() alone and
        // not on what a key handler did on the way.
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

    // A disk is needed for the AUDITION keycap to be enabled; the clicks on PATCH and TONE then
    // change the view and must leave the lit state alone.
    overlay.diskMemory = decoded (diskFrom (12));
    overlay.updateButtons();
    overlay.patchKey.onClick();
    overlay.toneKey.onClick();
    EXPECT_TRUE (overlay.auditionKey.getToggleState());

    // Calling onClick directly bypasses the toggling a JUCE button can do on a real click, so the
    // change seen here is made by the panel's handler.
    overlay.auditionKey.onClick();
    EXPECT_FALSE (overlay.auditionKey.getToggleState());
    // Refreshing the keycaps must keep the user's choice: an update that relit AUDITION would undo
    // the click.
    overlay.updateButtons();
    EXPECT_FALSE (overlay.auditionKey.getToggleState());
    overlay.auditionKey.onClick();
    EXPECT_TRUE (overlay.auditionKey.getToggleState());
}

TEST (LibraryPanel, ListsSideBySideWithTheirKeycapsUnderThemCaptionsReadableLaterOnesOnTop)
{
    PanelRig rig;
    auto& o = rig.panel.library;
    // Fixes the size the hit-test points at the end are measured in; the other checks compare
    // positions with one another.
    ASSERT_EQ (o.getBounds(), juce::Rectangle<int> (0, 0, 940, 544));

    for (auto* child : o.getChildren())
        EXPECT_TRUE (o.getLocalBounds().contains (child->getBounds())) << child->getName();

    // BROWSER, DISK and MEMORY left to right on one line, the search box above them and the
    // status line below.
    EXPECT_LT (o.browserList.getX(), o.diskList.getX());
    EXPECT_LT (o.diskList.getX(), o.memoryList.getX());
    EXPECT_LT (o.browserList.getRight(), o.diskList.getRight());
    EXPECT_LT (o.diskList.getRight(), o.memoryList.getRight());
    for (auto* list : { &o.diskList, &o.memoryList })
    {
        EXPECT_EQ (list->getY(), o.browserList.getY());
        EXPECT_EQ (list->getHeight(), o.browserList.getHeight());
    }
    EXPECT_LT (o.searchBox.getBottom(), o.browserList.getY());
    EXPECT_GT (o.statusLcd.getY(), o.browserList.getBottom());

    // Each list's keycaps under it, between it and the status line.
    const struct
    {
        juce::Component& list;
        std::vector<ui::Keycap*> keys;
    } groups[] = {
        { o.browserList,
          { &o.upKey, &o.openKey, &o.homeKey, &o.folderKey, &o.searchKey, &o.favouritesKey, &o.recentKey,
            &o.favouriteKey } },
        { o.diskList,
          { &o.patchKey, &o.toneKey, &o.loadSetKey, &o.loadBlockKey, &o.loadPatchKey, &o.toneAKey, &o.toneBKey,
            &o.auditionKey } },
        { o.memoryList, { &o.deletePatchKey, &o.deleteToneKey, &o.newKey, &o.memoKey, &o.saveDiskKey } },
    };
    for (const auto& group : groups)
        for (auto* key : group.keys)
        {
            // Captured for the failure messages, since a keycap in a loop can't be told apart
            // otherwise.
            const auto caption = key->getButtonText();
            EXPECT_GE (key->getX(), group.list.getX()) << caption;
            EXPECT_LE (key->getRight(), group.list.getRight()) << caption;
            EXPECT_GE (key->getY(), group.list.getBottom()) << caption;
            EXPECT_LT (key->getY(), o.statusLcd.getY()) << caption;
        }
    EXPECT_LT (o.closeKey.getBottom(), o.memoryList.getY());
    EXPECT_GT (o.closeKey.getX(), o.searchBox.getRight());

    const auto image = uitest::renderOnBlack (o);
    for (auto* key : keycapsOf (o))
        EXPECT_EQ (uitest::captionFault (image, *key), "") << key->getButtonText();

    // A condition that holds for every keycap lists them in the order they were added. JUCE draws
    // later children over earlier ones, so this order also settles which keycap is on top where
    // two overlap.
    EXPECT_EQ (captionsWhere (o, [] (auto&) { return true; }),
               "UP|OPEN|HOME|FOLDER|PATCH|TONE|LOAD SET|LOAD BLOCK|LOAD PATCH|TONE > A|TONE > B|DEL P|DEL T|NEW|MEMO|"
               "SAVE DISK (SOON)|CLOSE|SEARCH|FAVS|RECENT|FAV +/-|AUDITION");

    // getComponentAt() finds nothing in a hidden component, so the overlay has to be visible
    // before the hit tests.
    o.setVisible (true);
    EXPECT_EQ (o.getComponentAt (488, 460), &o.toneBKey);
    EXPECT_EQ (o.getComponentAt (348, 200), &o.diskList);
    // A point in the margin, outside the lists and keycaps, lands on the overlay itself, so a
    // click there doesn't fall through to the panel beneath.
    EXPECT_EQ (o.getComponentAt (5, 300), &o);
}

TEST (LibraryPanel, PaintsTheTexturesTopStripUnderAVeilAndADarkBottomEdge)
{
    // At 140 rows the overlay's 544 of 700 design rows are texture rows 0..107.
    const juce::Colour upper (0xff806040), lower (0xff00ff00);
    juce::Image texture (juce::Image::ARGB, 188, 140, false);
    // The two fills cover the whole texture, 108 + 32 = 140 rows, which matters because the image
    // was created uncleared.
    texture.clear ({ 0, 0, 188, 108 }, upper);
    texture.clear ({ 0, 108, 188, 32 }, lower);

    orvane::test::ProcessorHarness h;
    ui::LibraryPanel overlay (h.processor, texture);
    overlay.setSize (940, 544);

    juce::Image image (juce::Image::ARGB, 940, 544, true);
    {
        juce::Graphics g (image);
        // Calls paint() alone, so the child lists and keycaps aren't drawn and can't hide the
        // background being measured.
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

    // The dark edge is two rows high across the full width; row 541, checked below, must still be
    // background.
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

    for (const auto modifier :
         { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        overlay.setVisible (true);
        processor.startAudition (diskFrom (12), 0, -1);
        // With a modifier the key is reported as unhandled and changes nothing, so something else
        // may still use it.
        EXPECT_FALSE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, modifier, 0))) << modifier;
        EXPECT_TRUE (overlay.isVisible());
        EXPECT_TRUE (processor.isAuditioning());
    }

    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // Relies on the last pass of the loop, which leaves the overlay visible and an audition
    // running.
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (processor.isAuditioning());
}

TEST (LibraryPanel, OneDraggedFileRaisesInterestTwoDoNot)
{
    PanelRig rig;
    auto& overlay = rig.panel.library;
    EXPECT_TRUE (overlay.isInterestedInFileDrag ({ "/tmp/a.img" }));
    EXPECT_FALSE (overlay.isInterestedInFileDrag ({ "/tmp/a.img", "/tmp/b.img" }));
    // An empty drag is refused as well, so the rule is exactly one file.
    EXPECT_FALSE (overlay.isInterestedInFileDrag ({}));
}

TEST (LibraryPanel, StatusKeepsTheHintOnLineTwo)
{
    PanelRig rig;
    auto& overlay = rig.panel.library;
    // Set without updateButtons(), so it is setStatus() that must bring the second line in step
    // with the disk now present.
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
    // Pressing the active mode's key goes back to folder, not to favourites, the mode that came
    // before recent.
    overlay.toggleListMode (Mode::recent);
    EXPECT_EQ (overlay.mode, Mode::folder);

    // With an image opened, the way back leads to its areas instead of the folder. A default
    // DiskImage is enough for that, as its mere presence decides.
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
    // Replaces the real handler, so the test counts clicks without moving the browser.
    overlay.upKey.onClick = [&ups] { ++ups; };

    EXPECT_TRUE (overlay.browserList.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (ups, 0) << "the list's key handler must return before the rows change";
    EXPECT_TRUE (orvane::test::pumpMessagesUntil ([&ups] { return ups == 1; }));
}

TEST (LibraryPanel, TypingInTheSearchBoxStartsTheCountdown)
{
    PanelRig rig;
    auto& overlay = rig.panel.library;
    overlay.stopTimer(); // its ticks, delivered with the text change, would count down before the check
    EXPECT_EQ (overlay.searchCountdown, 0);
    overlay.searchBox.setText ("piano", true);
    // With the timer stopped nothing lowers the countdown again, so waiting for exactly 3 can't
    // miss it.
    EXPECT_TRUE (orvane::test::pumpMessagesUntil ([&overlay] { return overlay.searchCountdown == 3; }));
}

TEST (LibraryPanel, EscapeInTheSearchBoxLeavesSearchModeAndKeepsTheOverlayOpen)
{
    PanelRig rig;
    auto& overlay = rig.panel.library;
    overlay.setVisible (true);
    overlay.openedImage = orvane::DiskImage();
    overlay.mode = Mode::search;
    // Passing false sends no change notification, so no search countdown starts and the Escape is
    // tested by itself.
    overlay.searchBox.setText ("piano", false);

    EXPECT_TRUE (overlay.searchBox.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The key is accepted at once, but the mode changes when the posted message is delivered. It
    // goes to areas because an image is open.
    EXPECT_TRUE (orvane::test::pumpMessagesUntil ([&overlay] { return overlay.mode == Mode::areas; }));
    EXPECT_TRUE (overlay.searchBox.isEmpty());
    EXPECT_TRUE (overlay.isVisible());
}

TEST (LibraryPanel, ARowPickedAfterEscapeInTheSearchBoxStaysPicked)
{
    PanelRig rig;
    auto& overlay = rig.panel.library;
    orvane::test::LibraryDisks disks;
    disks.write ("A.img", diskFrom (12));
    const auto picked = disks.write ("B.img", diskFrom (12));
    overlay.enterFolder (disks.folder);
    overlay.setVisible (true);
    overlay.stopTimer(); // the test gives the ticks

    // Typed, then Escape one tick later, while the countdown still runs; both reach the
    // overlay as the box posts them.
    overlay.searchBox.insertTextAtCaret ("piano");
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&overlay] { return overlay.searchCountdown == 3; }));
    // One tick leaves the countdown unfinished when Escape arrives, which is the case where a
    // search could still be pending.
    overlay.timerCallback();
    ASSERT_TRUE (overlay.searchBox.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    bool drained = false; // posted after whatever Escape posts, so delivered after it
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&overlay] { return overlay.searchBox.isEmpty(); }));
    // An empty box doesn't prove that everything Escape set off has been delivered. Messages
    // arrive in the order posted, so once this one has run, those before it have too.
    juce::MessageManager::callAsync ([&drained] { drained = true; });
    ASSERT_TRUE (orvane::test::pumpMessagesUntil ([&drained] { return drained; }));

    const auto row = orvane::test::LibraryDisks::rowOf (overlay, picked);
    overlay.browserList.setSelectedRow (row, true);
    overlay.browserList.onSelect (row);
    // Four ticks outlast a countdown of 3, so a search left pending would run in this loop and
    // could rebuild the list and lose the picked row.
    for (int tick = 0; tick < 4; ++tick)
        overlay.timerCallback();

    EXPECT_EQ (overlay.browserList.selectedRow, row);
    EXPECT_EQ (overlay.mode, Mode::folder);
    EXPECT_EQ (overlay.diskName, "B.img");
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
    // Key 60 lies below the auditioned disk's first key, 72, so silence shows that the audition
    // has taken the memory's place.
    EXPECT_EQ (h.noteBlock (60), 0.0f);

    overlay = nullptr;
    EXPECT_FALSE (h.processor.isAuditioning());
    EXPECT_GT (h.noteBlock (60), 0.01f);
}

TEST (LibraryPanel, PanelsShareOneSettingsWhileAnyLivesAndOneIndexForTheProcess)
{
    // The settings are watched through a weak pointer, which doesn't keep them alive, so their end
    // can be seen. The index is held by a strong one, so the last comparison is with a live object
    // and not with an address used again.
    std::weak_ptr<orvane::AppSettings> settings;
    std::shared_ptr<orvane::DiskIndex> index;
    {
        PanelRig first;
        auto second = std::make_unique<PanelRig>();
        EXPECT_EQ (first.panel.library.settings, second->panel.library.settings);
        EXPECT_EQ (first.panel.library.diskIndex, second->panel.library.diskIndex);
        settings = first.panel.library.settings;
        index = first.panel.library.diskIndex;

        second = nullptr;
        // The first panel still holds the settings, so losing the second must not end them; they
        // expire when the first goes at the end of the block.
        EXPECT_FALSE (settings.expired());
    }
    EXPECT_TRUE (settings.expired());

    // Read once: the next editor finds it as it was.
    EXPECT_EQ (PanelRig().panel.library.diskIndex, index);
}
