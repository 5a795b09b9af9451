/*
 * Checks the assembled panel: its layout, how it follows the processor and host parameters, and
 * its overlays. State reaches the panel in two ways that the tests keep apart: a tick picks up
 * parameters and engine status, while delivered change messages bring in processor edits such as a
 * new part channel. Some tests write the engine's status directly in place of playing notes.
 * Counting screen renders after a paint shows whether a change caused a refresh, and that
 * unchanged state caused none.
 */
#include "PanelRig.h"
#include "RenderOffscreen.h"
#include "support/LcdTextReader.h"
#include "support/MemoryImageBuilder.h"
#include "support/MouseEvents.h"
#include "ui/OrvanePlayerEditor.h"

#include <gtest/gtest.h>

using orvane::test::MemoryImageBuilder;
using orvane::test::PanelRig;

namespace
{
/** Patch 0 unused; patch 2, the first used, maps keys 12..40 to a missing
    tone, 41..60 to ROM tone 40, 61..90 to tone 7 and the rest to tone 3. */
std::vector<uint8_t> toneWalkImage()
{
    // Walking the keys upward meets tone 9, which is not built, then ROM tone 40, then tone 7.
    // Tone 3 has the lower number but comes later on the keys, so choosing by number instead of
    // key order would give a different answer.
    MemoryImageBuilder b;
    b.tone (3).blocks (0, 0, 1);
    b.tone (7).blocks (0, 1, 1);
    b.patch (2).mapA (12, 40, 9).mapA (41, 60, 40).mapA (61, 90, 7).mapA (91, 120, 3);
    return b.build();
}

/** The first used patch is patch index, mapping every key to tone. Tone 31
    is present either way: a disk without sample data is refused. */
std::vector<uint8_t> onePatchImage (int patch, int tone,
                                    MemoryImageBuilder::Machine machine = MemoryImageBuilder::Machine::W30)
{
    MemoryImageBuilder b;
    b.machine (machine);
    b.tone (31).blocks (0, 0, 1);
    // Tone 31 is already built, and higher numbers such as 33 are ROM tones, which get no blocks
    // here.
    if (tone < 31)
        b.tone (tone).blocks (0, 1, 1);
    b.patch (patch).mapA (tone);
    return b.build();
}
} // namespace

TEST (OrvanePanel, ControlsSitOnThePanelClearOfTheScreensWithCaptionsUnderTheirCaps)
{
    PanelRig rig;
    auto& p = rig.panel;
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (0, 0, 940, 700));

    // Screens, the keyboard and its zone strip and the update plate never cover one another, nor a knob.
    const std::vector<juce::Component*> solids { &p.mainLcd,  &p.patchLcd,  &p.middleLcd,  &p.waveLcd,
                                                 &p.keyboard, &p.zoneStrip, &p.updatePlate };
    const std::vector<juce::Component*> knobs { &p.volumeKnob, &p.tuneKnob, &p.voicesKnob, &p.characterKnob };
    for (size_t i = 0; i < solids.size(); ++i)
    {
        // Starting at i + 1 compares each pair once and never a component with itself.
        for (size_t j = i + 1; j < solids.size(); ++j)
            EXPECT_FALSE (solids[i]->getBounds().intersects (solids[j]->getBounds())) << i << " and " << j;
        for (auto* knob : knobs)
            EXPECT_FALSE (solids[i]->getBounds().intersects (knob->getBounds())) << i << " and " << knob->getName();
    }

    // The order matters: the first five form the row above the screens and the rest the row below,
    // and the checks further down index into this list.
    const std::vector<ui::Keycap*> keycaps { &p.singleKey, &p.multiKey,   &p.libraryKey,   &p.exportKey,
                                             &p.aboutKey,  &p.mixKey,     &p.diskKey,      &p.partKey,
                                             &p.tvfKey,    &p.vintageKey, &p.diskPartsKey, &p.voiceModeKey };
    // Bounds are relative to the parent, so the overlap checks mean something only if these are
    // direct children of the panel.
    for (const auto* group : { &solids, &knobs })
        for (auto* child : *group)
            EXPECT_EQ (child->getParentComponent(), &p);
    for (auto* key : keycaps)
        EXPECT_EQ (key->getParentComponent(), &p);
    for (auto* child : p.getChildren())
    {
        if (child == &p.aboutPanel)
            EXPECT_EQ (child->getBounds(), p.getLocalBounds());
        else
            EXPECT_TRUE (p.getLocalBounds().contains (child->getBounds())) << child->getName();
    }

    // Each row of keycaps on one line, left to right in reading order.
    for (const auto& row : { std::vector<ui::Keycap*> (keycaps.begin(), keycaps.begin() + 5),
                             std::vector<ui::Keycap*> (keycaps.begin() + 5, keycaps.end()) })
        for (size_t i = 1; i < row.size(); ++i)
        {
            EXPECT_EQ (row[i]->getY(), row[0]->getY()) << row[i]->getButtonText();
            EXPECT_GT (row[i]->getX(), row[i - 1]->getX()) << row[i]->getButtonText();
        }
    // Keycap 0 stands for the upper row and keycap 5 for the lower one, as each row was just shown
    // to share one line.
    EXPECT_LT (keycaps[0]->getBottom(), p.mainLcd.getY());
    EXPECT_GT (keycaps[5]->getY(), p.patchLcd.getBottom());

    const auto image = uitest::renderOnBlack (p);
    // captionFault describes the problem in its result, so an empty text means the caption is as
    // it should be.
    for (auto* key : keycaps)
        EXPECT_EQ (uitest::captionFault (image, *key), "") << key->getButtonText();

    // The zone strip right above the keys and as wide; the white keys fill the keyboard.
    EXPECT_EQ (p.zoneStrip.getX(), p.keyboard.getX());
    EXPECT_EQ (p.zoneStrip.getWidth(), p.keyboard.getWidth());
    EXPECT_LE (p.zoneStrip.getBottom(), p.keyboard.getY());
    EXPECT_FLOAT_EQ (p.keyboard.getKeyWidth(), 17.6f);
    // 50 * 17.6 = 880 pixels, with no gap left at the end of the keyboard.
    EXPECT_FLOAT_EQ (p.keyboard.getKeyWidth() * 50, static_cast<float> (p.keyboard.getWidth())); // notes 24 to 108

    // The library covers the panel down to the zone strip, so the keys stay playable under it.
    EXPECT_EQ (p.library.getBounds(), p.getLocalBounds().withBottom (p.zoneStrip.getY()));

    // Overlays above everything else, hidden until asked for.
    EXPECT_FALSE (p.library.isVisible());
    EXPECT_FALSE (p.aboutPanel.isVisible());
    EXPECT_FALSE (p.updatePlate.isVisible());
    // A higher child index is drawn further in front, so the about card covers the library and the
    // library covers the zone strip.
    EXPECT_GT (p.getIndexOfChildComponent (&p.aboutPanel), p.getIndexOfChildComponent (&p.library));
    EXPECT_GT (p.getIndexOfChildComponent (&p.library), p.getIndexOfChildComponent (&p.zoneStrip));
    EXPECT_TRUE (p.patchLcd.getWantsKeyboardFocus());
    EXPECT_FALSE (p.mainLcd.getWantsKeyboardFocus());
}

TEST (OrvanePanel, PaintsTopLinesAndTheKeyboardWell)
{
    PanelRig rig;
    const auto image = uitest::renderOnBlack (rig.panel);

    const struct
    {
        int x, y;
        juce::uint32 argb;
    } pixels[] = {
        { 470, 0, 0xFF5A5A5E },   // top line
        { 470, 1, 0xFF2E2E32 },   // its shade
        { 400, 558, 0xFF781216 }, // red strip above the keys
        { 27, 650, 0xFF060607 },  // well left of the keys
    };
    for (const auto& pixel : pixels)
        EXPECT_EQ (image.getPixelAt (pixel.x, pixel.y).getARGB(), pixel.argb) << pixel.x << "," << pixel.y;
}

TEST (OrvanePanel, ControlsFollowTheMemoryAndTheMode)
{
    const struct
    {
        bool memory, multi;
        // Export needs just a memory, while the disk parts key also needs Multi mode.
        bool exportEnabled, diskPartsEnabled;
    } cases[] = {
        { false, false, false, false },
        { false, true, false, false },
        { true, false, true, false },
        { true, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "memory " << c.memory << " multi " << c.multi);
        PanelRig rig;
        rig.setParameter ("mode", c.multi ? 1.0f : 0.0f);
        // Index 2 of routing lights the part key. The interp parameter is not set, so the vintage
        // key shows its default, unlit.
        rig.setParameter ("routing", 2.0f);
        rig.setParameter ("filter", 1.0f);
        if (c.memory)
            rig.install (toneWalkImage());
        // One tick has to carry all the settings above to the keycaps.
        rig.tick();

        auto& p = rig.panel;
        EXPECT_EQ (p.exportKey.isEnabled(), c.exportEnabled);
        EXPECT_EQ (p.diskPartsKey.isEnabled(), c.diskPartsEnabled);
        EXPECT_EQ (p.singleKey.getToggleState(), ! c.multi);
        EXPECT_EQ (p.multiKey.getToggleState(), c.multi);
        EXPECT_FALSE (p.mixKey.getToggleState());
        EXPECT_TRUE (p.partKey.getToggleState());
        EXPECT_TRUE (p.tvfKey.getToggleState());
        EXPECT_FALSE (p.vintageKey.getToggleState());
    }
}

TEST (OrvanePanel, ChoosesTheDisplayedTone)
{
    {
        SCOPED_TRACE ("no memory");
        PanelRig rig;
        EXPECT_EQ (rig.panel.displayedTone, -1);
        rig.h.processor.setTonePlay (4);
        rig.panel.syncFromProcessor();
        EXPECT_EQ (rig.panel.displayedTone, -1) << "tone play needs a memory";
    }
    {
        SCOPED_TRACE ("first present RAM tone of the first used patch's layer A, ROM entries aside");
        PanelRig rig;
        rig.install (toneWalkImage());
        EXPECT_EQ (rig.panel.displayedPatch, 2);
        // The lowest keys lead to the missing tone 9 and the next ones to ROM tone 40, so tone 7
        // on keys 61 to 90 is the first that qualifies.
        EXPECT_EQ (rig.panel.displayedTone, 7);
    }
    {
        SCOPED_TRACE ("tone play shows its tone, even a missing one");
        PanelRig rig;
        rig.install (toneWalkImage());
        rig.h.processor.setTonePlay (30);
        rig.h.processor.sendChangeMessage();
        // The panel takes over the tone when the pending change message is delivered, so without
        // this call the old tone would still be displayed.
        rig.deliverChanges();
        EXPECT_EQ (rig.panel.displayedTone, 30);
        // The list scrolls just far enough to show tone 30 in the last of its eight rows: 30 - 7 =
        // 23.
        EXPECT_EQ (rig.panel.middleLcd.firstRow, 23);
    }
    {
        SCOPED_TRACE ("a ROM-only patch shows its first ROM tone where the memory has ROM tones");
        PanelRig rig;
        rig.install (onePatchImage (0, 33));
        EXPECT_EQ (rig.panel.displayedTone, 33);
    }
    {
        SCOPED_TRACE ("and keeps the previous tone where it has none; the lists follow");
        PanelRig rig;
        rig.install (onePatchImage (12, 20));
        EXPECT_EQ (rig.panel.displayedPatch, 12);
        EXPECT_EQ (rig.panel.displayedTone, 20);
        EXPECT_EQ (rig.panel.patchLcd.firstRow, 4);
        // Again the last visible row: 20 - 7 = 13.
        EXPECT_EQ (rig.panel.middleLcd.firstRow, 13);

        // installImage would graft an S-550 image onto the blank W-30 disk, which has ROM tones.
        std::string error;
        auto memory = orvane::memory::SoundMemory::fromImage (onePatchImage (0, 33, MemoryImageBuilder::Machine::S550),
                                                              error, true);
        ASSERT_NE (memory, nullptr) << error;
        // The case depends on this: with ROM tones in the memory, tone 33 would be displayed as in
        // the block above.
        ASSERT_FALSE (memory->hasRomTones);
        rig.h.processor.installMemory (std::move (memory), "S550", {}, true);
        rig.h.processor.selectPatch (0);
        rig.deliverChanges();
        EXPECT_EQ (rig.panel.displayedPatch, 0);
        // The new memory holds just tone 31, yet 20 stays displayed, because the previous tone is
        // kept without asking whether this memory has it.
        EXPECT_EQ (rig.panel.displayedTone, 20);
        EXPECT_EQ (rig.panel.patchLcd.firstRow, 0);
    }
}

TEST (OrvanePanel, KeyboardPlaysOnTheSelectedPartsChannel)
{
    PanelRig rig;
    auto& processor = rig.h.processor;
    processor.setPartChannel (0, -1);
    rig.setParameter ("mode", 1.0f);
    rig.tick();
    EXPECT_EQ (rig.panel.keyboard.getMidiChannel(), 1) << "a part that is off plays on channel 1";

    processor.setPartChannel (0, 4);
    rig.deliverChanges();
    // Parts count channels from 0 and the keyboard from 1, so 4 becomes 5.
    EXPECT_EQ (rig.panel.keyboard.getMidiChannel(), 5);

    rig.setParameter ("mode", 0.0f);
    rig.tick();
    // Part 0 is still set to channel 4; Single mode ignores it.
    EXPECT_EQ (rig.panel.keyboard.getMidiChannel(), 1) << "Single mode plays on channel 1";
}

TEST (OrvanePanel, PartActivityFlashesForThreeTicks)
{
    for (const bool multi : { false, true })
    {
        SCOPED_TRACE (multi ? "Multi" : "Single");
        PanelRig rig;
        rig.setParameter ("mode", multi ? 1.0f : 0.0f);
        rig.tick();
        // Paints first, so that a refresh left over from the mode switch is not counted in the
        // loop.
        auto renders = rig.rendersAfterPaint (rig.panel.middleLcd);

        // Written once and left at 5: the panel reacts to the value changing, so the flash counts
        // down to 0 instead of starting again on each tick.
        orvane::test::ProcessorInternals::mainEngine (rig.h.processor).status.partActivity[2] = 5;
        std::vector<int> flashes, refreshes;
        for (int i = 0; i < 5; ++i)
        {
            rig.tick();
            flashes.push_back (rig.panel.partFlash[2]);
            const auto now = rig.rendersAfterPaint (rig.panel.middleLcd);
            refreshes.push_back (now - renders);
            renders = now;
        }

        EXPECT_EQ (flashes, (std::vector<int> { 3, 2, 1, 0, 0 }));
        // The part table is drawn again when the star appears and when it goes, not for the steps
        // from 3 to 2 and 2 to 1. Single mode shows no part table, so nothing is drawn again.
        EXPECT_EQ (refreshes, multi ? (std::vector<int> { 1, 0, 0, 1, 0 }) : (std::vector<int> { 0, 0, 0, 0, 0 }));
    }
}

TEST (OrvanePanel, TheLastPlayedToneBecomesTheDisplayedTone)
{
    const struct
    {
        const char* name;
        bool multi;
        int tonePlay, notePart, noteTone;
        // Whether the panel takes over noteTone. In Multi the note must belong to the selected
        // part, part 0 here; in Single the part does not matter, but tone play and a note without
        // a tone both block it.
        bool follows;
    } cases[] = {
        { "Multi, the selected part", true, -1, 0, 3, true },
        { "Multi, another part", true, -1, 1, 3, false },
        { "Single", false, -1, 5, 3, true },
        { "Single with tone play", false, 7, 0, 3, false },
        { "a key on no tone", false, -1, 0, -1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        rig.install (toneWalkImage());
        rig.setParameter ("mode", c.multi ? 1.0f : 0.0f);
        rig.h.processor.setTonePlay (c.tonePlay);
        rig.h.processor.setSelectedPart (0);
        rig.panel.syncFromProcessor();
        const auto before = rig.panel.displayedTone;
        // If tone 3 were displayed already, the cases that follow the note would pass without the
        // panel doing anything.
        ASSERT_NE (before, 3);

        auto& note = orvane::test::ProcessorInternals::mainEngine (rig.h.processor).status.lastNote;
        note.tone = c.noteTone;
        note.part = c.notePart;
        // The changed counter is what marks a new note; tone and part alone could be equal for two
        // notes in a row.
        ++note.counter;
        rig.tick();
        EXPECT_EQ (rig.panel.displayedTone, c.follows ? c.noteTone : before);
        // The counter is remembered for ignored notes too, so a later tick does not take the same
        // note for a new one.
        EXPECT_EQ (rig.panel.lastNoteCounter, note.counter.load());
    }
}

TEST (OrvanePanel, PlayPositionsOfTheDisplayedToneReachTheWaveLcd)
{
    PanelRig rig;
    rig.install (toneWalkImage());
    ASSERT_EQ (rig.panel.displayedTone, 7);
    auto& voices = orvane::test::ProcessorInternals::mainEngine (rig.h.processor).status.voiceDisplay;
    // Voices 0 and 9 play the displayed tone and voice 5 another one. The positions are cut to
    // whole samples and sorted, which turns 900.7 and 40.2 into 40, 900.
    voices[0].tone = 7, voices[0].position = 900.7f;
    voices[5].tone = 3, voices[5].position = 10.0f;
    voices[9].tone = 7, voices[9].position = 40.2f;

    rig.tick();
    EXPECT_EQ (rig.panel.waveLcd.playPositions, (std::vector<int> { 40, 900 }));
    const auto renders = rig.rendersAfterPaint (rig.panel.waveLcd);

    voices[0].position = 900.9f; // the same whole sample
    rig.tick();
    // 900.9 is cut to 900 as before, so the list is equal and the screen is not drawn again.
    EXPECT_EQ (rig.rendersAfterPaint (rig.panel.waveLcd), renders);

    // Tone -1 marks a voice that plays nothing, so its position has to disappear from the screen.
    voices[0].tone = -1;
    rig.tick();
    EXPECT_EQ (rig.panel.waveLcd.playPositions, (std::vector<int> { 40 }));
    EXPECT_EQ (rig.rendersAfterPaint (rig.panel.waveLcd), renders + 1);
}

TEST (OrvanePanel, HostAutomationReachesTheKeycapsWithinOneTick)
{
    PanelRig rig;
    rig.install (toneWalkImage());
    auto& p = rig.panel;

    const struct
    {
        const char* id;
        float value;
        ui::Keycap& key;
        bool lit;
    } cases[] = {
        { "routing", 1.0f, p.diskKey, true },   { "routing", 1.0f, p.mixKey, false },
        { "filter", 0.0f, p.tvfKey, false },    { "filter", 1.0f, p.tvfKey, true },
        { "interp", 1.0f, p.vintageKey, true }, { "interp", 0.0f, p.vintageKey, false },
    };
    // The cases share one rig and build on each other: filter and interp each go both ways, so a
    // keycap stuck in one state fails one of the two.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.value);
        rig.setParameter (c.id, c.value);
        rig.tick();
        EXPECT_EQ (c.key.getToggleState(), c.lit);
    }

    rig.setParameter ("mode", 1.0f);
    rig.tick();
    EXPECT_TRUE (p.multiMode);
    EXPECT_TRUE (p.multiKey.getToggleState());
    EXPECT_EQ (p.displayedPatch, rig.h.processor.getPart (0).patch.load()) << "the whole panel resynced";
}

TEST (OrvanePanel, HostVoiceModeReachesTheMainLcdWithinOneTick)
{
    PanelRig rig;
    rig.install (toneWalkImage());
    auto& lcd = rig.panel.mainLcd;
    // Paints before reading, as the canvas shows a new value only after a render. The badge is
    // inverted, hence the reader for unlit text.
    const auto voiceBadge = [&lcd]
    {
        PanelRig::rendersAfterPaint (lcd);
        return LcdTextReader (lcd.getCanvas(), false).readRow (182, 55);
    };
    ASSERT_EQ (voiceBadge(), "VAL:16");

    const struct
    {
        // V1 is index 2, so a V number is the index minus one: 9 shows V8 and 23 shows V22.
        float index; // VAL, VAF, then V1..V22
        const char* shown;
    } cases[] = { { 9.0f, "V8:16" }, { 1.0f, "VAF:16" }, { 23.0f, "V22:16" }, { 0.0f, "VAL:16" } };
    // Ends on index 0, which shows that the screen also returns to VAL from another mode.
    for (const auto& c : cases)
    {
        rig.setParameter ("voicemode", c.index);
        rig.tick();
        EXPECT_EQ (voiceBadge(), c.shown);
    }
}

TEST (OrvanePanel, ATickWithNothingChangedRefreshesNothing)
{
    PanelRig rig;
    rig.install (toneWalkImage());
    rig.setParameter ("mode", 1.0f);
    // Uses up the mode change, so the baseline below is taken from a settled panel.
    rig.tick();
    const auto renders = rig.lcdRenders();

    for (int i = 0; i < 5; ++i)
        rig.tick();
    EXPECT_EQ (rig.lcdRenders(), renders);
}

TEST (OrvanePanel, TheLogoOpensTheAboutCard)
{
    PanelRig rig;
    auto& p = rig.panel;
    // logoArea is filled in by painting. Without this it would still be empty and the click below
    // would have no logo to hit.
    uitest::renderOnBlack (p); // paint places the logo

    // A click away from the logo comes first, to show that the card does not open from just
    // anywhere on the panel.
    p.mouseDown (orvane::test::mouseEventAt (p, { 470.0f, 300.0f }));
    EXPECT_FALSE (p.aboutPanel.isVisible());

    ASSERT_FALSE (p.logoArea.isEmpty());
    p.mouseDown (orvane::test::mouseEventAt (p, p.logoArea.getCentre()));
    EXPECT_TRUE (p.aboutPanel.isVisible());
}

TEST (OrvanePanel, KeycapsReachTheOverlays)
{
    PanelRig rig;
    auto& p = rig.panel;
    // Calls the handler directly, so this covers what the keycap is wired to and not its mouse
    // handling. The library is still open when the about card is asked for.
    p.libraryKey.onClick();
    EXPECT_TRUE (p.library.isVisible());
    p.aboutKey.onClick();
    EXPECT_TRUE (p.aboutPanel.isVisible());
}

TEST (OrvanePanel, ClosedEditorsLeaveNothingBehind)
{
    orvane::test::ProcessorHarness h;
    // A weak pointer watches the checker without keeping it alive; a shared one would make the
    // final check fail by itself.
    std::weak_ptr<orvane::UpdateChecker> checker;

    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (h.processor.createEditorIfNeeded());
        checker = dynamic_cast<OrvanePlayerEditor&> (*editor).panel.updateChecker;
        // Has to run before the editor is destroyed at the end of the loop body. It makes the
        // processor forget this editor, so that the next round creates a new one.
        h.processor.editorBeingDeleted (editor.get());
    }

    // Holds only if no closed panel still owns a reference.
    EXPECT_TRUE (checker.expired()) << "the last panel released the shared checker";

    // A broadcast after the panels are gone must reach none of them (a
    // sanitizer run reports a use after free otherwise).
    h.processor.sendChangeMessage();
    // Change messages are delivered later, not on sending, so they have to be dispatched here
    // while the test can still notice a listener that was left registered.
    h.processor.dispatchPendingMessages();
}
