/*
 * Drives the panel's controls directly, without a window or a mouse, and checks what reaches the
 * processor and what the panel then shows. A test typically installs a disk built in memory,
 * changes a parameter as a host would, calls a key's handler or a panel method, and compares
 * parameters, LEDs or LCD text. Because the panel keeps its own view of the state until it
 * refreshes, many checks set a parameter first and then expect the next panel action to catch up.
 * File drops are tested with real temporary files.
 */
#include "ui/OrvanePanel.h"

#include "plugin/ProcessorHarness.h"
#include "support/LcdTextReader.h"
#include "support/MemoryImageBuilder.h"
#include "support/RunOrGiveUp.h"
#include "support/VolumeImageBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using orvane::test::MemoryImageBuilder;

namespace
{
// A processor with a panel attached. The harness has to be declared before the panel, which is
// built from its processor; members are destroyed in reverse order, so the panel also goes first.
struct PanelControlsRig
{
    // Parses the built image and hands the memory to the processor, then dispatches pending
    // messages so that the work they carry is done before the test goes on. A failed ASSERT here
    // leaves only this function; the calling test continues.
    void install (const MemoryImageBuilder& builder)
    {
        std::string error;
        auto memory = orvane::memory::SoundMemory::fromImage (builder.build(), error, true);
        ASSERT_NE (memory, nullptr) << error;
        h.processor.installMemory (std::move (memory), "DISK", {}, true);
        h.processor.dispatchPendingMessages();
    }

    float value (const char* id) const { return h.parameterValue (id); }

    orvane::test::ProcessorHarness h;
    OrvanePanel panel { h.processor };
};

MemoryImageBuilder oneToneDisk()
{
    MemoryImageBuilder b;
    b.tone (0);
    b.patch (0).mapA (0);
    return b;
}

/** The LEDs of SINGLE, MULTI, MIX, DISK, PART, TVF and VINTAGE as "1" and "0". */
juce::String leds (OrvanePanel& panel)
{
    juce::String text;
    for (auto* key : { &panel.singleKey, &panel.multiKey, &panel.mixKey, &panel.diskKey, &panel.partKey, &panel.tvfKey,
                       &panel.vintageKey })
        text << (key->getToggleState() ? "1" : "0");
    return text;
}

// The returned File is just a path. The TemporaryFile deletes the file when it is destroyed, so
// the caller must keep it alive for as long as the path is used.
juce::File writeFile (const juce::TemporaryFile& temporary, const std::vector<uint8_t>& bytes)
{
    temporary.getFile().replaceWithData (bytes.data(), bytes.size());
    return temporary.getFile();
}
} // namespace

TEST (PanelControls, EachKeycapWritesItsParameterAndTheLedsFollow)
{
    using Key = ui::Keycap OrvanePanel::*;
    const struct
    {
        const char* name;
        Key key;
        const char* presetId; // written by the host before the click, with no tick after
        float presetValue;
        const char* id;
        float expected;
        // One digit per LED in the order given: "0110010" means MULTI, MIX and TVF are lit.
        const char* ledsAfter; // SINGLE MULTI MIX DISK PART TVF VINTAGE
    } cases[] = {
        { "MULTI", &OrvanePanel::multiKey, "mode", 0.0f, "mode", 1.0f, "0110010" },
        { "SINGLE", &OrvanePanel::singleKey, "mode", 1.0f, "mode", 0.0f, "1010010" },
        { "DISK", &OrvanePanel::diskKey, "routing", 0.0f, "routing", 1.0f, "1001010" },
        { "PART", &OrvanePanel::partKey, "routing", 0.0f, "routing", 2.0f, "1000110" },
        { "MIX", &OrvanePanel::mixKey, "routing", 2.0f, "routing", 0.0f, "1010010" },
        { "MIX again", &OrvanePanel::mixKey, "routing", 0.0f, "routing", 0.0f, "1010010" },
        // TVF and VINTAGE act against their LED, which shows the state of the last refresh: a host
        // change not yet seen by the timer is overridden.
        { "TVF lit", &OrvanePanel::tvfKey, "filter", 1.0f, "filter", 0.0f, "1010000" },
        { "TVF dark, host on", &OrvanePanel::tvfKey, "filter", 1.0f, "filter", 1.0f, "1010010" },
        { "VINTAGE dark, host on", &OrvanePanel::vintageKey, "interp", 1.0f, "interp", 1.0f, "1010011" },
        { "VINTAGE lit", &OrvanePanel::vintageKey, "interp", 1.0f, "interp", 0.0f, "1010010" },
    };

    // One rig serves the whole table, so the order of the rows matters. "TVF lit" leaves the LED
    // dark; the next row sets the filter to 1 behind the panel's back, and the click, acting
    // against the dark LED, writes 1 again.
    PanelControlsRig rig;
    rig.install (oneToneDisk());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.h.setParameter (c.presetId, c.presetValue);
        (rig.panel.*c.key).onClick();
        EXPECT_EQ (rig.value (c.id), c.expected);
        EXPECT_EQ (leds (rig.panel), c.ledsAfter);
    }
}

TEST (PanelControls, OverlayAndPartSetKeys)
{
    auto disk = oneToneDisk();
    disk.part (0, 3, 0, 127);

    PanelControlsRig rig;
    rig.install (disk);
    rig.panel.setPlayMode (1);

    // Moves the part off the channel stored on the disk, 3, so that the key has something to
    // restore.
    rig.h.processor.setPartChannel (0, 7);
    rig.panel.diskPartsKey.onClick();
    EXPECT_EQ (rig.h.processor.getPart (0).channel.load(), 3);

    EXPECT_FALSE (rig.panel.library.isVisible());
    rig.panel.libraryKey.onClick();
    EXPECT_TRUE (rig.panel.library.isVisible());

    EXPECT_FALSE (rig.panel.aboutPanel.isVisible());
    rig.panel.aboutKey.onClick();
    EXPECT_TRUE (rig.panel.aboutPanel.isVisible());
}

TEST (PanelControls, DiskPartsNeedsMultiAndAMemoryExportAMemory)
{
    const struct
    {
        bool multi, memory, diskParts, exportWav;
    } cases[] = {
        { false, false, false, false },
        { false, true, false, true },
        { true, false, false, false },
        { true, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.multi ? "multi" : "single") + (c.memory ? " memory" : ""));
        // A fresh rig for each row keeps a memory installed by one row out of the next, which may
        // need none.
        PanelControlsRig rig;
        if (c.memory)
            rig.install (oneToneDisk());
        rig.panel.setPlayMode (c.multi ? 1 : 0);

        EXPECT_EQ (rig.panel.diskPartsKey.isEnabled(), c.diskParts);
        EXPECT_EQ (rig.panel.exportKey.isEnabled(), c.exportWav);
        for (auto* key : { &rig.panel.singleKey, &rig.panel.multiKey, &rig.panel.libraryKey, &rig.panel.aboutKey,
                           &rig.panel.mixKey, &rig.panel.voiceModeKey })
            EXPECT_TRUE (key->isEnabled());
    }
}

TEST (PanelControls, UnknownParameterIdsStillRefreshTheControls)
{
    PanelControlsRig rig;
    rig.h.setParameter ("routing", 2.0f);
    // No parameter has this id, so nothing is written, but the call must still refresh the panel.
    // The PART LED proves it, as routing was changed just before without a tick.
    rig.panel.setChoiceParameter ("nonsense", 1);
    EXPECT_TRUE (rig.panel.partKey.getToggleState());

    rig.h.setParameter ("routing", 1.0f);
    rig.panel.setToggleParameter ("nonsense", true);
    EXPECT_TRUE (rig.panel.diskKey.getToggleState());
}

TEST (PanelControls, PlayModeSwitchResyncsAtOnce)
{
    PanelControlsRig rig;
    rig.install (oneToneDisk());
    rig.h.processor.setPartChannel (2, 4);
    rig.h.processor.setSelectedPart (2);

    rig.panel.setPlayMode (1);
    EXPECT_TRUE (rig.panel.multiMode);
    // Part channels count from 0 and the keyboard's from 1, so channel 4 of the selected part
    // appears as 5. Back in single mode the keyboard returns to channel 1.
    EXPECT_EQ (rig.panel.keyboard.getMidiChannel(), 5);

    rig.panel.setPlayMode (0);
    EXPECT_FALSE (rig.panel.multiMode);
    EXPECT_EQ (rig.panel.keyboard.getMidiChannel(), 1);
}

TEST (PanelControls, VoiceModeMenuTicksTheCurrentModeAndSetsTheChosenOne)
{
    PanelControlsRig rig;
    // Values 0 and 1 are VAL and VAF, and V1 to V22 follow from 2, so V8 is 9. Menu ids are one
    // higher than the value, since a popup menu reports 0 when it is dismissed.
    rig.h.setParameter ("voicemode", 9.0f); // V8

    struct Item
    {
        juce::String text;
        int id;
        bool ticked, header;
    };
    std::vector<Item> top, fixed;
    const auto menu = rig.panel.makeVoiceModeMenu();
    // This iterator stays on the top level. The submenu is walked separately, so that its entries
    // can be checked by their own index.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        top.push_back ({ item.text, item.itemID, item.isTicked, item.isSectionHeader });
        if (item.subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
            {
                const auto& s = sub.getItem();
                EXPECT_TRUE (s.isEnabled);
                fixed.push_back ({ s.text, s.itemID, s.isTicked, false });
            }
    }

    ASSERT_EQ (top.size(), 4u);
    EXPECT_TRUE (top[0].header);
    EXPECT_EQ (top[0].text, "Voice Mode");
    EXPECT_EQ (top[1].text, "VAL - shared, last note priority");
    EXPECT_EQ (top[2].text, "VAF - shared, first note priority");
    EXPECT_EQ (top[3].text, "Fixed per part (Multi mode)");
    EXPECT_FALSE (top[1].ticked);
    EXPECT_FALSE (top[2].ticked);
    // The parent entry is ticked as well when the current mode is inside its submenu.
    EXPECT_TRUE (top[3].ticked);

    ASSERT_EQ (fixed.size(), 22u);
    EXPECT_EQ (fixed[0].text, "V1   A16");
    EXPECT_EQ (fixed[0].id, 3);
    EXPECT_EQ (fixed[7].text, "V8   A8 B8");
    EXPECT_EQ (fixed[11].text, "V12   A8 B2 C2 D2 E2");
    EXPECT_EQ (fixed[21].text, "V22   A2 B2 C2 D2 E2 F2 G2 H2");
    EXPECT_EQ (fixed[21].id, 24);
    for (size_t i = 0; i < fixed.size(); ++i)
        EXPECT_EQ (fixed[i].ticked, i == 7) << fixed[i].text;

    rig.panel.voiceModeChosen (2);
    EXPECT_EQ (rig.value ("voicemode"), 1.0f); // VAF
    rig.panel.voiceModeChosen (24);
    EXPECT_EQ (rig.value ("voicemode"), 23.0f); // V22

    // Dismissed: the mode stays, the controls still catch up with the host.
    rig.h.setParameter ("routing", 2.0f);
    rig.panel.voiceModeChosen (0);
    EXPECT_EQ (rig.value ("voicemode"), 23.0f);
    EXPECT_TRUE (rig.panel.partKey.getToggleState());

    // VAL current: only the first item is ticked.
    rig.h.setParameter ("voicemode", 0.0f);
    int ticked = 0;
    const auto valMenu = rig.panel.makeVoiceModeMenu();
    // The second argument makes the iterator enter submenus, so a stray tick on a fixed mode or on
    // its parent entry would be counted too.
    for (juce::PopupMenu::MenuItemIterator it (valMenu, true); it.next();)
        ticked += it.getItem().isTicked ? 1 : 0;
    EXPECT_EQ (ticked, 1);
}

TEST (PanelControls, StepToneWalksToTheNextSelectableTone)
{
    // RAM tones are numbered 0 to 31 and ROM record r is shown as 32 + r, so record 8 is tone 40.
    // From 31 a step up passes the unnamed 32 to 39 and stops at 40; the next finds no further
    // named record and wraps round to 3. With no tone shown, -1 minus 1 is -2, which wraps to 30
    // among 32 tones or to 94 among 96. If nothing can be selected, the tone stays as it was.
    const struct
    {
        const char* name;
        MemoryImageBuilder::Machine machine;
        std::vector<int> present;  // RAM tones
        std::vector<int> romNamed; // ROM records with a name
        int from, direction, expected;
    } cases[] = {
        { "no ROM: wraps to 0", MemoryImageBuilder::Machine::S550, { 3, 31 }, {}, 31, 1, 3 },
        { "no ROM: back wraps", MemoryImageBuilder::Machine::S550, { 3, 31 }, {}, 3, -1, 31 },
        { "ROM: named ones next", MemoryImageBuilder::Machine::W30, { 3, 31 }, { 8 }, 31, 1, 40 },
        { "ROM: unnamed skipped", MemoryImageBuilder::Machine::W30, { 3, 31 }, { 8 }, 40, 1, 3 },
        { "none shown: +1 tries 0", MemoryImageBuilder::Machine::S550, { 0, 5 }, {}, -1, 1, 0 },
        { "none shown: -1 tries 30", MemoryImageBuilder::Machine::S550, { 30, 31 }, {}, -1, -1, 30 },
        { "none shown: -1 tries 94", MemoryImageBuilder::Machine::W30, { 0 }, { 62, 63 }, -1, -1, 94 },
        { "nothing selectable", MemoryImageBuilder::Machine::S550, {}, {}, 7, 1, 7 },
    };

    PanelControlsRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MemoryImageBuilder disk;
        disk.machine (c.machine);
        for (auto t : c.present)
            disk.tone (t);
        for (auto r : c.romNamed)
            disk.romTone (r).name ("ROM" + std::to_string (r));
        rig.install (disk);

        // Set after the install, so the walk starts from the row's tone whatever the install left
        // displayed.
        rig.panel.displayedTone = c.from;
        rig.panel.stepTone (c.direction);
        EXPECT_EQ (rig.panel.displayedTone, c.expected);
    }

    // With no memory installed there is nothing to walk through, so the displayed tone must not
    // move.
    PanelControlsRig empty;
    empty.panel.displayedTone = 4;
    empty.panel.stepTone (1);
    EXPECT_EQ (empty.panel.displayedTone, 4);
}

TEST (PanelControls, SelectPatchPicksThePartPatchInMultiMode)
{
    PanelControlsRig rig;
    rig.install (oneToneDisk());
    rig.h.setParameter ("patch", 1.0f);
    rig.h.processor.setSelectedPart (3);

    rig.panel.setPlayMode (1);
    rig.panel.selectPatch (9);
    // A part stores the patch counted from 0, while the "patch" parameter counts from 1: selecting
    // 6 in single mode below writes 7. Each mode must leave the other's choice alone, which is why
    // both values are checked after each selection.
    EXPECT_EQ (rig.h.processor.getPart (3).patch.load(), 9);
    EXPECT_EQ (rig.value ("patch"), 1.0f);

    rig.panel.setPlayMode (0);
    rig.panel.selectPatch (6);
    EXPECT_EQ (rig.value ("patch"), 7.0f);
    EXPECT_EQ (rig.h.processor.getPart (3).patch.load(), 9);
}

TEST (PanelControls, AKnobMoveRefreshesTheMainLcd)
{
    PanelControlsRig rig;
    rig.install (oneToneDisk());

    // Paints the LCD into a throwaway image and then reads six characters back from its canvas.
    // The fixed length explains the trailing space in "VAL:8 ".
    auto voicesBadge = [&rig]
    {
        juce::Image image (juce::Image::ARGB, rig.panel.mainLcd.getWidth(), rig.panel.mainLcd.getHeight(), true);
        juce::Graphics g (image);
        rig.panel.mainLcd.paintEntireComponent (g, false);
        return LcdTextReader (rig.panel.mainLcd.getCanvas(), false).read (182, 55, 6);
    };

    EXPECT_EQ (voicesBadge(), "VAL:16");
    // The synchronous notification runs the slider's listeners before setValue returns, so the
    // parameter and the LCD can be checked straight away.
    rig.panel.voicesKnob.slider.setValue (8.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.value ("polyphony"), 8.0f);
    EXPECT_EQ (voicesBadge(), "VAL:8 ");
}

TEST (PanelControls, OnlyOneFileThatIsNoFolderMayBeDragged)
{
    PanelControlsRig rig;
    const juce::TemporaryFile a (".img"), b (".img");
    // A TemporaryFile only chooses a name. Creating both files makes the two-path row fail on the
    // count alone, not because a file is absent.
    a.getFile().create();
    b.getFile().create();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    // A path that does not exist is still accepted, as the drag check turns away only folders and
    // lists that do not hold exactly one path.
    const struct
    {
        juce::StringArray paths;
        bool interested;
    } cases[] = {
        { { a.getFile().getFullPathName() }, true },
        { { "/nonexistent/folder/missing.img" }, true },
        { { folder.getFullPathName() }, false },
        { { a.getFile().getFullPathName(), b.getFile().getFullPathName() }, false },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rig.panel.isInterestedInFileDrag (c.paths), c.interested) << c.paths.joinIntoString (",");
}

TEST (PanelControls, DroppedFilesGoToTheLibraryOrTheProcessor)
{
    PanelControlsRig rig;
    auto drop = [&rig] (const juce::File& file)
    {
        rig.panel.filesDropped ({ file.getFullPathName() }, 10, 10);
        // Delivers whatever the drop has queued, so that memory and status are final when the
        // checks read them.
        rig.h.processor.dispatchPendingMessages();
    };

    // A volume image opens in the library; the memory is left alone.
    orvane::test::VolumeImageBuilder volume;
    volume.volumeName (0, "DRUMS").area (0, { "KIT 1", "909 kit" });
    const juce::TemporaryFile cd (".iso");
    // This drop has to come first: with no memory installed yet, a null pointer afterwards shows
    // that the volume was not loaded as a disk.
    drop (writeFile (cd, volume.build()));
    EXPECT_TRUE (rig.panel.library.isVisible());
    EXPECT_EQ (rig.h.processor.getMemory(), nullptr);

    // A floppy installs directly.
    const juce::TemporaryFile floppy (".img");
    drop (writeFile (floppy, oneToneDisk().build()));
    ASSERT_NE (rig.h.processor.getMemory(), nullptr);
    EXPECT_EQ (rig.h.processor.getStatus(), "");

    // A small file gets the floppy normaliser's text.
    const juce::TemporaryFile tiny (".img");
    drop (writeFile (tiny, std::vector<uint8_t> (7)));
    EXPECT_EQ (rig.h.processor.getStatus(),
               tiny.getFile().getFileName() + ": Unrecognised image size (7 bytes). Expected a 720K floppy image.");

    // Above the floppy limit the open's own error explains it, not the advice to use the library.
    const juce::TemporaryFile big (".img");
    big.getFile().create();
    // Extends the empty file to 9 MiB, which reads back as zeros, so the test need not build a
    // buffer of that size. With no content to recognise, the open fails with its own message.
    std::filesystem::resize_file (big.getFile().getFullPathName().toStdString(), 9 * 1024 * 1024);
    drop (big.getFile());
    EXPECT_EQ (rig.h.processor.getStatus(), big.getFile().getFileName() + ": No W-30 / S-550 data found in this image");
}

#if ! JUCE_WINDOWS
TEST (PanelControls, ADroppedFifoIsRefusedAtOnce)
{
    PanelControlsRig rig;
    const juce::TemporaryFile temporary (".img");
    const auto fifo = temporary.getFile();
    // mkfifo fails if the path exists, so the temporary file is deliberately not created
    // beforehand.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0); // no writer ever opens it

    // Opening a FIFO for reading normally blocks until a writer opens the other end, so a drop
    // that simply tried to read it would hang here.
    orvane::test::runOrGiveUp ([&] { rig.panel.filesDropped ({ fifo.getFullPathName() }, 0, 0); });
    // Read without dispatching messages first: the refusal must be in the status by the time
    // filesDropped returns.
    EXPECT_EQ (rig.h.processor.getStatus(), "Could not read " + fifo.getFileName());
}
#endif
