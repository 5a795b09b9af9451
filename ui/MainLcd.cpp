/*
 * Draws a 240 by 64 dot screen from top to bottom; render keeps no state of its own between calls.
 * Without a memory it draws the splash and stops. Otherwise it draws the name line, a block of
 * details, a rule at row 40 and a lower block. The upper block is chosen in the order failed load,
 * tone, patch, and the lower one in the order tone, part table, summary. The helpers lay out one
 * block apiece, and the choice between them lies in render.
 */
#include "ui/MainLcd.h"

#include "plugin/ParameterIds.h"
#include "ui/LcdText.h"
#include "ui/OrvanePanel.h"

namespace ui
{
namespace
{
namespace ids = orvane::parameterIds;

// A character cell is 6 dots wide at scale 1, so 39 of them from column 2 end at column 235,
// inside the 240 dots. At scale 2 a cell takes 12 dots, and 19 of them end at column 229.
constexpr int lineChars = 39;  // scale-1 characters on one line
constexpr int titleChars = 19; // scale-2 characters on the title line
// Twenty characters from column 2 end at column 121. The longest Multi label, such as "MULTI PART
// A CH16", has 17 characters and starts at 238 - 6 * 17 = 136, so the two cannot meet.
constexpr int nameChars = 20;  // memory name in the top line
constexpr int rightEdge = 238; // last dot of the right-aligned top label
constexpr int charAdvance = 6;
constexpr int statusLines = 3; // scale-1 lines between the top line and the rule at row 40
constexpr int splashLines = 4; // scale-1 lines between the splash's rule and its badges

juce::String text (const std::string& utf8)
{
    return juce::String::fromUTF8 (utf8.c_str());
}

void drawSplash (LcdCanvas& canvas, const juce::String& status)
{
    canvas.drawText (2, 2, "Orvane DISK WORKSTATION", true, 1);
    canvas.drawHLine (0, canvas.width - 1, 11);

    const auto lines = status.isEmpty()
                           ? juce::StringArray { "Drop a W-30, S-550 or S-50 floppy", "image here, or press LIBRARY." }
                           : wrapWords (status);

    // A reason longer than two lines rises into the place of "NO DISK" rather than being cut.
    const int shown = std::min (lines.size(), splashLines);
    // One or two lines start at row 33. Four start at 33 - 9 * 2 = 15 and stand at rows 15, 24, 33
    // and 42, so the block grows upwards and stays clear of the badges at row 55. Lines after the
    // fourth are dropped.
    const int top = 33 - 9 * std::max (0, shown - 2);
    if (shown <= 2)
        canvas.drawText (2, 15, "NO DISK", true, 2);
    for (int i = 0; i < shown; ++i)
        canvas.drawText (2, top + 9 * i, lines[i], true, 1);

    canvas.drawBadge (1, 55, 72, ".OUT .W30");
    canvas.drawBadge (76, 55, 72, ".IMG .SDK");
    canvas.drawBadge (151, 55, 72, ".S50 .HFE");
}

// Multi mode is tested first, so a tone-play number that is still set does not show there.
// Channels count from 0 and a negative one means off: channel 9 on part 0 gives "MULTI PART A
// CH10".
juce::String topLabel (OrvanePlayerProcessor& processor, const juce::String& machineType)
{
    if (processor.isMultiMode())
    {
        const auto channel = processor.getPart (processor.getSelectedPart()).channel.load();
        return "MULTI PART " + partLetter (processor.getSelectedPart())
               + (channel < 0 ? juce::String (" OFF") : " CH" + juce::String (channel + 1));
    }

    if (processor.getTonePlay() >= 0)
        return "TONE PLAY";

    return machineType + " DISK";
}

// The index counts from 0 and the label from 1: RAM tone 4 with the name "Bass" gives "T05 Bass".
// The prefix takes 4 of the 19 characters, which leaves 15 for the name.
void drawToneDetails (LcdCanvas& canvas, const orvane::memory::Tone& tone, int index)
{
    const auto number = twoDigits (index + 1);
    canvas.drawText (2, 14, firstChars ((tone.romTone ? "R" : "T") + number + " " + text (tone.name), titleChars), true,
                     2);

    // The same bank number reads differently for the two kinds of tone: bank 1 is "ROM A" for a
    // ROM tone but "B" for a RAM tone.
    const auto bank = tone.romTone ? (tone.waveBank == 3 ? "ROM B" : "ROM A") : (tone.waveBank == 0 ? "A" : "B");
    canvas.drawText (2, 31,
                     firstChars ("ROOT:" + noteName (tone.rootKey) + " " + (tone.sampleRate > 20000.0 ? "30K" : "15K")
                                     + " LOOP:" + loopModeName (tone.loopMode) + " BANK:" + bank,
                                 lineChars),
                     true, 1);
}

void drawToneUsage (LcdCanvas& canvas, const orvane::memory::Tone& tone, int patch)
{
    juce::String usage;
    // Presence is tested before the kind of tone, so both "SILENT" texts belong to tones that are
    // not present.
    if (tone.present)
        usage = firstChars ("USING P" + twoDigits (patch + 1) + " LEVEL, BEND AND OCTAVE", lineChars);
    else
        usage = tone.romTone ? "SILENT: ROM TONE, WAVE IS INSIDE W-30" : "SILENT: EMPTY TONE, NO WAVE";
    canvas.drawText (2, 44, usage, true, 1);

    canvas.drawBadge (1, 55, 237, "CLICK A PATCH TO RETURN TO PATCH PLAY");
}

void drawPatchDetails (LcdCanvas& canvas, const orvane::memory::Patch& patch, int index)
{
    const auto name = patch.name.empty() ? juce::String ("(empty)") : text (patch.name);
    canvas.drawText (2, 14, firstChars ("P" + twoDigits (index + 1) + " " + name, titleChars), true, 2);
    // A negative number brings its own minus sign, so a sign is added from 0 upwards: octave 0
    // reads "+0" and octave -1 reads "-1".
    canvas.drawText (2, 31,
                     firstChars ("MODE:" + structureName (patch.structure) + " BEND:" + juce::String (patch.bendRange)
                                     + " OCT:" + (patch.octave >= 0 ? "+" : "") + juce::String (patch.octave)
                                     + " LVL:" + juce::String (patch.level),
                                 lineChars),
                     true, 1);
}

/** A failed load, in either mode: its reason needs more than the one line a summary has, and
    Multi mode has no summary at all, so for a while it takes the place of the details above the rule. */
void drawStatus (LcdCanvas& canvas, const juce::String& status)
{
    const auto lines = wrapWords (status);
    // The lines stand at rows 14, 23 and 32. A fourth would start at row 41 and run into the block
    // below the rule, so the rest of the text is dropped.
    for (int i = 0; i < std::min (lines.size(), statusLines); ++i)
        canvas.drawText (2, 14 + 9 * i, lines[i], true, 1);
}

void drawPartTable (LcdCanvas& canvas, OrvanePlayerProcessor& processor)
{
    for (int i = 0; i < OrvanePlayerProcessor::numParts; ++i)
    {
        const auto part = processor.getPart (i);
        const auto channel = part.channel.load();
        const auto label = partLetter (i)
                           + (channel < 0 ? juce::String ("  ---")
                                          : juce::String (channel + 1).paddedLeft (' ', 2) + " P"
                                                + twoDigits (part.patch.load() + 1));
        // Four parts share a row: part 5 lands at x = 2 + 60 * 1 = 62 and y = 44 + 10 * 1 = 54.
        const auto x = 2 + 60 * (i % 4), y = 44 + 10 * (i / 4);
        const auto selected = i == processor.getSelectedPart();

        // A label such as "A 1 P01" has 7 characters, 42 dots, so a box of 46 dots that starts one
        // dot early leaves a margin on both sides. The text is then drawn unlit on it.
        if (selected)
            canvas.fillRect (x - 1, y - 1, 46, 9, true);

        canvas.drawText (x, y, label, ! selected, 1);
    }
}

juce::String summaryText (const orvane::memory::SoundMemory& memory, const orvane::memory::Patch& patch)
{
    // The order matters: with no ROM keys the disk's label or patch count is shown. Past this test
    // there is at least one ROM key, so having no RAM keys means that the patch's layer A has no
    // RAM tone to sound.
    if (countRomToneKeys (patch) == 0)
        return memory.memo.empty() ? juce::String (memory.countUsedPatches()) + " PATCHES ON DISK"
                                   : "LABEL " + text (memory.memo);

    if (countRamToneKeys (memory, patch) == 0)
        return "ROM TONES ONLY: NOT ON DISK, SILENT";

    return juce::String (countRomToneKeys (patch)) + " KEYS USE ROM TONES (SILENT)";
}

void drawSummary (LcdCanvas& canvas, OrvanePlayerProcessor& processor, const orvane::memory::SoundMemory& memory,
                  const orvane::memory::Patch& patch, const juce::String& status)
{
    // A status that does not cover the details takes the summary's place here, cut to a single
    // line.
    canvas.drawText (2, 44, firstChars (status.isNotEmpty() ? status : summaryText (memory, patch), lineChars), true,
                     1);

    const auto routing = static_cast<int> (processor.getRawValue (ids::routing));
    const auto* voiceMode = processor.getParameterTree().getParameter (ids::voicemode);
    const juce::String badges[] = {
        "OUT:"
            + juce::String (routing == 0   ? "MIX"
                            : routing == 1 ? "DISK"
                                           : "PART"),
        processor.getRawValue (ids::filter) > 0.5f ? "TVF:ON" : "TVF:OFF",
        processor.getRawValue (ids::interp) > 0.5f ? "VINTAGE" : "CLEAN",
        voiceMode->getCurrentValueAsText() + ":"
            + juce::String (static_cast<int> (processor.getRawValue (ids::polyphony))),
    };
    // The badges start at columns 1, 61, 121 and 181. At 57 dots wide they leave gaps of 3 and the
    // last one ends at column 237.
    for (int i = 0; i < 4; ++i)
        canvas.drawBadge (1 + 60 * i, 55, 57, badges[i]);
}
} // namespace

MainLcd::MainLcd (OrvanePanel& owner) : LcdScreen (240, 64, 2.5f), panel (&owner)
{
}

void MainLcd::render (LcdCanvas& canvas)
{
    auto& processor = panel->processor;
    const auto& shown = panel->shown;
    const auto& memory = shown.memory;
    const auto& status = shown.status;

    // Must stay ahead of the code below, which reads patches and tones through this pointer.
    if (memory == nullptr)
    {
        drawSplash (canvas, status);
        return;
    }

    canvas.drawText (2, 2, firstChars (shown.memoryName, nameChars), true, 1);
    const auto label = topLabel (processor, shown.machineType);
    canvas.drawText (rightEdge - charAdvance * label.length(), 2, label, true, 1);
    canvas.drawHLine (0, canvas.width - 1, 11);

    const auto multi = processor.isMultiMode();
    // Clamped because it indexes the 16 patches directly.
    const auto patchIndex = juce::jlimit (0, 15, processor.getDisplayedPatch());
    const auto& patch = memory->patches[static_cast<size_t> (patchIndex)];
    const auto tonePlay = processor.getTonePlay();
    // Null means that no single tone is being played. Both blocks test this one pointer, so they
    // agree on whether a tone or a patch is the subject.
    const auto* tone = ! multi && tonePlay >= 0 && tonePlay <= 95 ? memory->getTone (tonePlay) : nullptr;

    // While the status stands above the rule, drawSummary is given an empty one, so the text does
    // not appear twice and the usual summary can still be read.
    const auto statusAbove = panel->statusCoversDetails();
    if (statusAbove)
        drawStatus (canvas, status);
    else if (tone != nullptr)
        drawToneDetails (canvas, *tone, tonePlay);
    else
        drawPatchDetails (canvas, patch, patchIndex);
    canvas.drawHLine (0, canvas.width - 1, 40);

    if (tone != nullptr)
        drawToneUsage (canvas, *tone, patchIndex);
    else if (multi)
        drawPartTable (canvas, processor);
    else
        drawSummary (canvas, processor, *memory, patch, statusAbove ? juce::String() : status);
}
} // namespace ui
