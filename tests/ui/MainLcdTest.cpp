/*
 * Checks what the main display shows by reading its text back from the dots. Most tests use
 * MainLcdRig, which installs a parsed disk and renders straight into its own canvas, so a test
 * sets processor state and then reads rows. The later tests use PanelRig and go through real
 * loads, dropped files, panel ticks and paints, because they check what survives a restore and how
 * long a failed load stays on show. In both rigs a change has to be delivered to the panel before
 * the display is read.
 */
#include "ui/MainLcd.h"

#include "PanelRig.h"
#include "plugin/ProcessorHarness.h"
#include "support/LcdTextReader.h"
#include "support/MemoryImageBuilder.h"
#include "ui/LcdText.h"
#include "ui/OrvanePanel.h"

#include <gtest/gtest.h>

#include <functional>

using orvane::test::MemoryImageBuilder;

namespace
{
// Holds a processor, a panel on it and a canvas that stays readable after each render.
struct MainLcdRig
{
    void install (const MemoryImageBuilder& builder, const juce::String& name = "DISK")
    {
        std::string error;
        auto memory = orvane::memory::SoundMemory::fromImage (builder.build(), error, true);
        // A failed assertion here leaves only install; the calling test goes on without the new
        // memory.
        ASSERT_NE (memory, nullptr) << error;
        h.processor.installMemory (std::move (memory), name, {}, true);
    }

    /** Renders as the panel does once the processor's change has reached it. */
    const ui::LcdCanvas& render()
    {
        h.processor.dispatchPendingMessages();
        canvas.resize (240, 64);
        panel.mainLcd.render (canvas);
        return canvas;
    }

    // Renders anew on each call, so afterwards canvas holds the state just read and tests can look
    // at its dots directly. Scale 2 reads the double-size title text.
    juce::String row (int x, int y, bool lit = true, int scale = 1)
    {
        return LcdTextReader (render(), lit, scale).readRow (x, y);
    }

    // Declared before panel, which is built on h.processor and has to be destroyed first.
    orvane::test::ProcessorHarness h;
    OrvanePanel panel { h.processor };
    ui::LcdCanvas canvas;
};

/** One present tone 0 and patch 0 playing it on every key. */
MemoryImageBuilder oneToneDisk()
{
    MemoryImageBuilder b;
    b.tone (0);
    b.patch (0).name ("PIANO").mapA (0);
    return b;
}

// Both corners are part of the area.
bool anyLit (const ui::LcdCanvas& canvas, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (canvas.getDot (x, y))
                return true;
    return false;
}
} // namespace

// No disk is installed, so the display stays on the splash. The text wraps at 39 characters into
// four rows at y 15, 24, 33 and 42. One or two lines start at the third row, below the double-size
// NO DISK; three lines start at the second row and four at the first. An empty status gives way to
// the two-line prompt.
TEST (MainLcd, SplashShowsTheWrappedStatusAsStoredAboveTheBadges)
{
    // Eight words of 4 with 7 spaces between them fill a line exactly, so a ninth word has to
    // wrap. Twenty words and an E then make lines of 8, 8 and 5 words, and forty words need more
    // than the four rows there are.
    const auto eightWords = juce::String::repeatedString ("ABCD ", 8).trimEnd(); // 39 characters
    const auto longWord = juce::String::repeatedString ("X", 50);

    const struct
    {
        juce::String status;
        juce::StringArray lines; // from y 15 in steps of 9; "NO DISK" shows with two lines or fewer
    } cases[] = {
        { "", { "", "", "Drop a W-30, S-550 or S-50 floppy", "image here, or press LIBRARY." } },
        { "Could not read song.img", { "", "", "Could not read song.img", "" } },
        { longWord, { "", "", longWord.substring (0, 39), "" } },
        { juce::String::repeatedString ("ABCD ", 20) + "E", { "", eightWords, eightWords, "ABCD ABCD ABCD ABCD E" } },
        { juce::String::repeatedString ("ABCD ", 40), { eightWords, eightWords, eightWords, eightWords } },
    };

    MainLcdRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        rig.h.processor.setStatus (c.status);

        EXPECT_EQ (rig.row (2, 2), "Orvane DISK WORKSTATION");
        const bool noDisk = c.lines[1].isEmpty();
        if (noDisk)
        {
            EXPECT_EQ (rig.row (2, 15, true, 2), "NO DISK");
        }
        // With NO DISK on show, the first two rows hold double-size glyphs that would not read as
        // normal text, so the comparison starts at y 33.
        for (int i = noDisk ? 2 : 0; i < 4; ++i)
            EXPECT_EQ (rig.row (2, 15 + 9 * i), c.lines[i]) << i;
        EXPECT_FALSE (anyLit (rig.canvas, 0, 50, 239, 53)) << "nothing below the last line";
        // The badges are unlit text on a lit box, hence the reader for unlit glyphs.
        EXPECT_EQ (LcdTextReader (rig.canvas, false).read (2, 55, 9), ".OUT .W30");
        EXPECT_EQ (LcdTextReader (rig.canvas, false).read (152, 55, 9), ".S50 .HFE");
    }
}

// At 6 dots a character, a label starts at 238 - 6 * length: the 17 characters of MULTI PART A
// CH10 start at 136. The name is cut to 20 characters and ends before dot 122, so even the longest
// label here stays clear of it. Tone play changes the label in Single mode only.
TEST (MainLcd, TopLineCutsTheNameAndRightAlignsTheLabelAtDot238)
{
    const struct
    {
        MemoryImageBuilder::Machine machine;
        bool multi;
        int channel; // of the selected part A; -2 leaves it
        int tonePlay;
        juce::String label;
    } cases[] = {
        { MemoryImageBuilder::Machine::W30, false, -2, -1, "W-30 DISK" },
        { MemoryImageBuilder::Machine::S550, false, -2, -1, "S-550 DISK" },
        { MemoryImageBuilder::Machine::W30, false, -2, 3, "TONE PLAY" },
        { MemoryImageBuilder::Machine::W30, true, 0, 3, "MULTI PART A CH1" },
        { MemoryImageBuilder::Machine::W30, true, 9, -1, "MULTI PART A CH10" },
        { MemoryImageBuilder::Machine::W30, true, -1, -1, "MULTI PART A OFF" },
    };

    const auto name30 = juce::String ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    MainLcdRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto disk = oneToneDisk();
        disk.machine (c.machine);
        rig.install (disk, name30);
        rig.h.setParameter ("mode", c.multi ? 1.0f : 0.0f);
        if (c.channel > -2)
            rig.h.processor.setPartChannel (0, c.channel);
        rig.h.processor.setTonePlay (c.tonePlay);

        const auto& canvas = rig.render();
        const LcdTextReader reader (canvas);
        const auto x = 238 - 6 * c.label.length();
        // Reading a 21st character, which has to be blank, proves that the name is cut at 20.
        EXPECT_EQ (reader.read (2, 2, 21), name30.substring (0, 20) + " ");
        EXPECT_EQ (reader.read (x, 2, c.label.length()), c.label);
        EXPECT_FALSE (anyLit (canvas, 237, 0, 239, 10));
        // Both ends of the rule under the top line, which spans the full width.
        EXPECT_TRUE (canvas.getDot (0, 11) && canvas.getDot (239, 11));
    }

    // The last case left Multi mode on, where the label names the part and not the disk.
    rig.h.setParameter ("mode", 0.0f);
    rig.install (oneToneDisk().machineBytes ("ABCD"));
    EXPECT_EQ (LcdTextReader (rig.render()).read (238 - 6 * 12, 2, 12), "Unknown DISK");
}

// Tone play values 0 to 31 are the disk's own tones and 32 to 95 ROM tones, both shown as the
// value plus one: 40 is ROM tone 8 and reads R41. 96 is past the range and falls back to the patch
// screen, as does tone 0 in Multi mode.
TEST (MainLcd, ToneScreenShowsTheTonePlayedInSingleModeOnly)
{
    auto disk = oneToneDisk();
    disk.tone (0).name ("GRAND").rootKey (61).sampleRate (15000).loopMode (1).blocks (1, 0, 1);
    disk.romTone (8).name ("STRINGS");
    disk.patch (2).name ("THIRD").mapA (0);

    const struct
    {
        bool multi;
        int tonePlay;
        juce::String title, details, usage;
    } cases[] = {
        { false, 0, "T01 GRAND", "ROOT:C#4 15K LOOP:ALT BANK:B", "USING P03 LEVEL, BEND AND OCTAVE" },
        { false, 40, "R41 STRINGS", "ROOT:C4 30K LOOP:FWD BANK:ROM A", "SILENT: ROM TONE, WAVE IS INSIDE W-30" },
        { false, 5, "T06", "ROOT:C-1 30K LOOP:FWD BANK:A", "SILENT: EMPTY TONE, NO WAVE" }, // an all-zero record
        { false, 96, "P03 THIRD", "MODE:Norm BEND:2 OCT:+0 LVL:127", "" },
        { true, 0, "P01 PIANO", "MODE:Norm BEND:2 OCT:+0 LVL:127", "" },
    };

    MainLcdRig rig;
    rig.install (disk);
    // The parameter counts from 1, so 3 selects P03, while setPartPatch below counts from 0.
    // Single mode shows the parameter's patch and Multi mode that of the selected part, so the
    // different titles P03 and P01 tell which one was used.
    rig.h.setParameter ("patch", 3.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tonePlay);
        rig.h.setParameter ("mode", c.multi ? 1.0f : 0.0f);
        rig.h.processor.setPartPatch (0, 0);
        rig.h.processor.setTonePlay (c.tonePlay);

        EXPECT_EQ (rig.row (2, 14, true, 2), c.title);
        EXPECT_EQ (rig.row (2, 31), c.details);
        EXPECT_TRUE (rig.canvas.getDot (0, 40) && rig.canvas.getDot (239, 40));

        // Reads the canvas left by the row call above; nothing has changed since, so no new render
        // is needed.
        const auto badge = LcdTextReader (rig.canvas, false).readRow (2, 55);
        if (c.usage.isNotEmpty())
        {
            EXPECT_EQ (rig.row (2, 44), c.usage);
            EXPECT_EQ (badge, "CLICK A PATCH TO RETURN TO PATCH PLAY");
        }
        else
        {
            // The patch screen uses the bottom row for other badges, so the hint must be gone
            // there.
            EXPECT_NE (badge, "CLICK A PATCH TO RETURN TO PATCH PLAY");
        }
    }
}

// The octave carries its sign even at zero (+0). The first patch sets each value away from what
// the second one shows by default, so a field that ignores the disk would fail.
TEST (MainLcd, PatchLineShowsSignedOctaveAndEmptyName)
{
    MemoryImageBuilder disk;
    disk.tone (0);
    disk.patch (0).name ("LOW").mapA (0).octave (-1).bendRange (12).structure (3).level (90);
    disk.patch (1).name ("").mapA (0);

    MainLcdRig rig;
    rig.install (disk);
    rig.h.setParameter ("patch", 1.0f);
    EXPECT_EQ (rig.row (2, 14, true, 2), "P01 LOW");
    EXPECT_EQ (rig.row (2, 31), "MODE:Mix BEND:12 OCT:-1 LVL:90");

    rig.h.setParameter ("patch", 2.0f);
    EXPECT_EQ (rig.row (2, 14, true, 2), "P02 (empty)");
    EXPECT_EQ (rig.row (2, 31), "MODE:Norm BEND:2 OCT:+0 LVL:127");
}

// A status comes before the disk's memo, and key warnings come before the patch count: every case
// has two patches, yet the ROM cases do not show their number.
TEST (MainLcd, SummaryLineTakesTheFirstTextThatApplies)
{
    const struct
    {
        const char* name;
        juce::String status;
        std::string memo;
        int romKeys; // layer A keys 12.. mapped to ROM tone 32, the rest to present tone 0
        juce::String summary;
    } cases[] = {
        { "a status no longer over the details", "Bad.img: Mixed case", "MEMO", 0, "Bad.img: Mixed case" },
        { "memo", "", "MY MEMO", 0, "LABEL MY MEMO" },
        { "patch count", "", "", 0, "2 PATCHES ON DISK" },
        { "rom only", "", "", 109, "ROM TONES ONLY: NOT ON DISK, SILENT" },
        { "rom keys", "", "", 5, "5 KEYS USE ROM TONES (SILENT)" },
    };

    MainLcdRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MemoryImageBuilder disk;
        disk.tone (0);
        disk.memo (c.memo);
        disk.patch (0).mapA (0);
        // Overrides part of the map made above. 5 keys give 12 to 16; 109 give 12 to 120, and the
        // line then has to say that no key plays a tone from the disk.
        if (c.romKeys > 0)
            disk.patch (0).mapA (12, 12 + c.romKeys - 1, 32);
        disk.patch (1).mapA (0);

        rig.install (disk);
        rig.h.setParameter ("patch", 1.0f);
        rig.h.processor.setStatus (c.status);
        rig.h.processor.dispatchPendingMessages();
        // Has to follow the dispatch, because the arriving status is what starts the cover. By the
        // time row dispatches again nothing is pending that could start it anew.
        rig.panel.statusCoverLeft = 0; // its time over the details is up
        EXPECT_EQ (rig.row (2, 44), c.summary);
    }
}

TEST (MainLcd, SummaryBadgesShowRoutingFilterInterpolationAndVoices)
{
    MainLcdRig rig;
    rig.install (oneToneDisk());

    // Reads the four badges 60 dots apart, 9 characters each, and joins them so that one
    // comparison covers the whole row.
    auto badges = [&rig]
    {
        const LcdTextReader reader (rig.render(), false);
        juce::StringArray texts;
        for (int i = 0; i < 4; ++i)
            texts.add (reader.read (2 + 60 * i, 55, 9).trimEnd());
        return texts.joinIntoString ("|");
    };

    EXPECT_EQ (badges(), "OUT:MIX|TVF:ON|CLEAN|VAL:16");

    rig.h.setParameter ("routing", 2.0f);
    rig.h.setParameter ("filter", 0.0f);
    rig.h.setParameter ("interp", 1.0f);
    rig.h.setParameter ("voicemode", 9.0f);
    rig.h.setParameter ("polyphony", 8.0f);
    // Each of the five parameters shows in a badge; voice mode and polyphony share the last one,
    // with the voice count after the colon.
    EXPECT_EQ (badges(), "OUT:PART|TVF:OFF|VINTAGE|V8:8");

    rig.h.setParameter ("routing", 1.0f);
    EXPECT_TRUE (badges().startsWith ("OUT:DISK|"));

    // Badge boxes: 57 dots wide, 3 apart.
    EXPECT_TRUE (rig.canvas.getDot (1, 54) && rig.canvas.getDot (57, 62));
    // Dots 58 to 60 are the gap between the first box, 1 to 57, and the second, which starts at
    // 61.
    EXPECT_FALSE (rig.canvas.getDot (58, 58) || rig.canvas.getDot (60, 58));
    EXPECT_TRUE (rig.canvas.getDot (61, 58));
}

// Parts sit four to a row, 60 dots apart, with rows at y 44 and 54. Part 5 is F in the second
// column of the second row, so its text starts at 62, 54. Channels and patches are stored from 0
// and shown from 1, and channel -1 shows as dashes.
TEST (MainLcd, MultiPartTableInvertsTheSelectedPart)
{
    MainLcdRig rig;
    rig.install (oneToneDisk());
    rig.h.setParameter ("mode", 1.0f);
    rig.h.processor.setPartChannel (0, -1);
    rig.h.processor.setPartChannel (2, 9);
    rig.h.processor.setPartPatch (2, 15);
    rig.h.processor.setPartChannel (5, 0);
    rig.h.processor.setPartPatch (5, 0);
    rig.h.processor.setSelectedPart (5); // column 1, row 1

    const auto& canvas = rig.render();
    const LcdTextReader lit (canvas);
    EXPECT_EQ (lit.read (2, 44, 7), "A  --- ");
    EXPECT_EQ (lit.read (122, 44, 7), "C10 P16");
    // The selected part is unlit text on a lit block, so the reader for lit text cannot read it.
    EXPECT_EQ (LcdTextReader (canvas, false).read (62, 54, 7), "F 1 P01");

    // The block spans columns 61..106 and rows 53..61 exactly.
    for (int y = 51; y <= 63; ++y)
        for (int x = 58; x <= 110; ++x)
        {
            const bool inBlock = x >= 61 && x <= 106 && y >= 53 && y <= 61;
            // Inside the block the glyphs leave unlit dots, so only its edge has to be lit
            // throughout; around it a margin of two or more dots has to stay dark.
            const bool edge = x == 61 || x == 106 || y == 53 || y == 61;
            if (! inBlock || edge)
            {
                EXPECT_EQ (canvas.getDot (x, y), inBlock) << x << "," << y;
            }
        }
}

// Through the panel, as a host shows it: foreign disks are grafted onto the blank W-30 disk.
TEST (MainLcd, TopLineNamesTheDiskAsItWasLoadedAlsoAfterARestore)
{
    const struct
    {
        MemoryImageBuilder::Machine machine;
        juce::String label;
    } cases[] = {
        { MemoryImageBuilder::Machine::W30, "W-30 DISK" },
        { MemoryImageBuilder::Machine::S550, "S-550 DISK" },
        { MemoryImageBuilder::Machine::S50, "S-50 DISK" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto disk = oneToneDisk();
        disk.machine (c.machine);
        // Installs the image bytes rather than a parsed memory as MainLcdRig does, so the disk
        // takes the same way as one loaded by the user.
        orvane::test::PanelRig loaded;
        loaded.install (disk.build());

        juce::MemoryBlock state;
        loaded.h.processor.getStateInformation (state);
        // A second rig that never saw the image: its label can come only from the saved state.
        orvane::test::PanelRig restored;
        restored.h.processor.setStateInformation (state.getData(), (int) state.getSize());
        restored.deliverChanges();

        // The loaded rig is checked as well, so a failure tells whether the load or the restore
        // lost the name.
        for (auto* rig : { &loaded, &restored })
        {
            orvane::test::PanelRig::rendersAfterPaint (rig->panel.mainLcd);
            EXPECT_EQ (LcdTextReader (rig->panel.mainLcd.getCanvas())
                           .read (238 - 6 * c.label.length(), 2, c.label.length()),
                       c.label);
        }
    }
}

// The reason covers the title and MODE lines until the musician moves on, or for a few seconds;
// in Single mode the summary line keeps its first words until the next load.
TEST (MainLcd, AFailedLoadShowsItsWholeReasonInBothModesThenGivesWay)
{
    // Supplies an unused path that is made into a folder. The file inside keeps a fixed name
    // because the reason on the display starts with it.
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory().wasOk());
    const auto garbage = folder.getFile().getChildFile ("garbage.img");
    // The vector is a temporary that lives until the end of the whole expression, so its data
    // stays valid during the write.
    ASSERT_TRUE (garbage.replaceWithData (std::vector<char> (12345, 'x').data(), 12345));
    const juce::String reason = "garbage.img: Unrecognised image size (12345 bytes). Expected a 720K floppy image.";

    using Rig = orvane::test::PanelRig;
    // Each case moves on in its own way. The timed ones stop one tick short, because the loop
    // below ticks once more after moveOn and that tick has to end the cover.
    const struct
    {
        const char* name;
        bool multi;
        std::function<void (Rig&)> moveOn;
    } cases[] = {
        { "next patch", false, [] (Rig& rig) { rig.setParameter ("patch", 2.0f); } },
        { "next program", false, [] (Rig& rig) { rig.h.processor.setCurrentProgram (1); } },
        { "to Multi mode", false, [] (Rig& rig) { rig.setParameter ("mode", 1.0f); } },
        { "to Single mode", true, [] (Rig& rig) { rig.setParameter ("mode", 0.0f); } },
        { "next part", true, [] (Rig& rig) { rig.h.processor.setSelectedPart (1); } },
        { "next program (multi)", true, [] (Rig& rig) { rig.h.processor.setCurrentProgram (1); } },
        { "a few seconds (single)", false,
          [] (Rig& rig)
          {
              for (int i = 0; i < OrvanePanel::statusCoverTicks - 1; ++i)
                  rig.tick();
              EXPECT_TRUE (rig.panel.statusCoversDetails()) << "not before its time";
          } },
        { "a few seconds (multi)", true,
          [] (Rig& rig)
          {
              for (int i = 0; i < OrvanePanel::statusCoverTicks - 1; ++i)
                  rig.tick();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.install (oneToneDisk().build());
        rig.setParameter ("mode", c.multi ? 1.0f : 0.0f);
        // Runs before the drop, so it does not use up any of the cover's ticks.
        rig.tick();

        rig.panel.filesDropped ({ garbage.getFullPathName() }, 10, 10);
        rig.deliverChanges();
        Rig::rendersAfterPaint (rig.panel.mainLcd);
        {
            const LcdTextReader reader (rig.panel.mainLcd.getCanvas());
            ASSERT_EQ (rig.h.processor.getStatus(), reason);
            // The reason wraps to 36, 37 and 6 characters in rows 9 dots apart. Joining the rows
            // with the spaces lost at the breaks has to give back the whole text.
            EXPECT_EQ (reader.readRow (2, 14) + " " + reader.readRow (2, 23) + " " + reader.readRow (2, 32), reason);
            EXPECT_EQ (reader.read (2, 2, 4), "DISK") << "the memory that plays is still named";
            if (c.multi)
                EXPECT_EQ (reader.read (62, 44, 1), "B") << "the part table stays";
            else
                EXPECT_EQ (reader.readRow (2, 44), "1 PATCHES ON DISK") << "the summary is its own meanwhile";
        }

        c.moveOn (rig);
        rig.deliverChanges();
        // The last tick the timed cases need; for the others the cover has already been ended by
        // moveOn.
        rig.tick();
        Rig::rendersAfterPaint (rig.panel.mainLcd);
        const LcdTextReader reader (rig.panel.mainLcd.getCanvas());
        // Only the P is compared, because the cases end on different patches. The reason starts
        // with a small g, so it cannot pass for the double-size title.
        EXPECT_EQ (LcdTextReader (rig.panel.mainLcd.getCanvas(), true, 2).read (2, 14, 1), "P");
        EXPECT_EQ (reader.read (2, 31, 5), "MODE:");
        if (! rig.h.processor.isMultiMode())
        {
            // Cut by characters and not at a word: 39 of them end in the middle of the byte count,
            // at "(1".
            EXPECT_EQ (reader.readRow (2, 44), ui::firstChars (reason, 39));
        }
    }
    // The folder still holds the file, and removing a folder as a single file works only when it
    // is empty.
    folder.getFile().deleteRecursively();
}

// Each failed drop shows its reason for its own few seconds, also when it reads as the last one;
// an editor opened later does not bring back a reason that has had its turn.
TEST (MainLcd, EachFailedDropCoversTheDetailsAfreshAndAReopenedEditorShowsNoneOfThem)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory().wasOk());
    const auto garbage = folder.getFile().getChildFile ("garbage.img");
    ASSERT_TRUE (garbage.replaceWithData (std::vector<char> (12345, 'x').data(), 12345));

    using Rig = orvane::test::PanelRig;
    Rig rig;
    rig.install (oneToneDisk().build());
    // Takes the panel as an argument so that the reopened editor is judged in the same way as the
    // first one. While a reason covers the details, the title P01 cannot be read at double size.
    const auto titleShown = [] (OrvanePanel& panel)
    {
        Rig::rendersAfterPaint (panel.mainLcd);
        return LcdTextReader (panel.mainLcd.getCanvas(), true, 2).read (2, 14, 3) == "P01";
    };

    // The second drop sets the very same status text, so a cover that started only when the text
    // changes would not come back.
    for (const auto* drop : { "first drop", "same drop again" })
    {
        SCOPED_TRACE (drop);
        rig.panel.filesDropped ({ garbage.getFullPathName() }, 10, 10);
        rig.deliverChanges();
        EXPECT_FALSE (titleShown (rig.panel)) << "the reason covers the title";
        // Runs the full time, one tick more than the timed cases above, since no further tick
        // follows here.
        for (int i = 0; i < OrvanePanel::statusCoverTicks; ++i)
            rig.tick();
        EXPECT_TRUE (titleShown (rig.panel)) << "then gives way";
    }

    // A third drop, so the reason still covers the first panel when the first new editor opens.
    rig.panel.filesDropped ({ garbage.getFullPathName() }, 10, 10);
    rig.deliverChanges();
    for (const auto* when : { "closed while it covered", "closed after it gave way" })
    {
        SCOPED_TRACE (when);
        // Shares the processor, whose status still holds the reason. It is checked before it gets
        // a tick, so the title cannot be there merely because a cover ran out.
        OrvanePanel reopened { rig.h.processor };
        EXPECT_TRUE (titleShown (reopened));
        // Lets the first panel's cover run out, which sets up the second round.
        for (int i = 0; i < OrvanePanel::statusCoverTicks; ++i)
            rig.tick();
    }
    folder.getFile().deleteRecursively();
}
