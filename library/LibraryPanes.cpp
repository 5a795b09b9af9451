// ui::LibraryPanel's DISK and MEMORY panes: rows, headers, the patch and tone views, and the audition.
#include "library/LibraryPanel.h"

#include "memory/MemorySpace.h"
#include "plugin/OrvanePlayerProcessor.h"
#include "ui/LcdText.h"

namespace ui
{
namespace
{
constexpr int diskChars = 23;        // what the DISK pane's rows and header show
constexpr int memoryTitleChars = 20; // the MEMORY header's first line
constexpr int diskBarWidth = 142;    // the DISK header's inverted line, in dots
constexpr int memoryBarWidth = 118;  // the MEMORY header's
constexpr int headerLine2 = 10;      // dot rows of the header lines
constexpr int headerBar = 19;
constexpr double samplesPerBlock = 12288.0;
constexpr double blockRate = 30000.0; // a block's samples are counted at the full rate

/** One decimal place, rounded, no unit. */
juce::String oneDecimal (double value)
{
    return juce::String (value, 1);
}

juce::String rightAligned (const juce::String& text, int n)
{
    return text.paddedLeft (' ', n);
}

double blockSeconds (int blocks)
{
    return blocks * samplesPerBlock / blockRate;
}

double toneSeconds (const orvane::memory::Tone& tone)
{
    return (tone.endPoint - tone.startPoint + 1) / tone.sampleRate;
}

juce::String bankLetter (const orvane::memory::Tone& tone)
{
    return tone.waveBank == 0 ? "A" : "B";
}
} // namespace

juce::String diskRowText (const orvane::memory::SoundMemory& disk, bool tones, int row)
{
    const auto number = LibraryPanel::twoDigits (row + 1);

    if (! tones)
    {
        const auto& patch = disk.patches[(size_t) row];
        if (! patch.used)
            return "P" + number + " -";

        const auto needs = orvane::memory::getPatchNeeds (disk.image, row);
        return "P" + number + " " + LibraryPanel::fitText (juce::String (patch.name), 11)
               + rightAligned (juce::String (needs.tones), 3)
               + rightAligned (oneDecimal (blockSeconds (needs.blocks)), 5);
    }

    const auto& tone = disk.tones[(size_t) row];
    const auto name = tone.name.empty() ? juce::String ("-") : juce::String (tone.name);
    auto text = "T" + number + " " + fixed8 (name);

    // A tone without a wave keeps its name but has no bank or length to show.
    if (tone.present)
        text << " " << bankLetter (tone) << " " << rightAligned (oneDecimal (toneSeconds (tone)), 4)
             << (tone.subTone ? " SUB" : "");

    return text;
}

juce::String memoryRowText (const orvane::memory::SoundMemory* memory, bool tones, int row)
{
    const auto number = LibraryPanel::twoDigits (row + 1);

    if (! tones)
    {
        if (memory == nullptr || ! memory->patches[(size_t) row].used)
            return "P" + number + " -";

        return "P" + number + " " + juce::String (memory->patches[(size_t) row].name);
    }

    if (memory == nullptr || ! memory->tones[(size_t) row].present)
        return "T" + number + " -";

    const auto& tone = memory->tones[(size_t) row];
    return "T" + number + " " + fixed8 (juce::String (tone.name)) + " " + bankLetter (tone);
}

void LibraryPanel::drawDiskHeader (LcdCanvas& canvas)
{
    if (diskMemory == nullptr)
    {
        canvas.drawText (1, 1, "DISK", true, 1);
        canvas.drawText (1, headerLine2, "NO DISK SELECTED", true, 1);
        return;
    }

    canvas.drawText (1, 1, firstChars (diskName, diskChars), true, 1);
    canvas.drawText (1, headerLine2,
                     firstChars (juce::String (diskMemory->machineType) + "  " + juce::String (diskMemory->memo),
                                 diskChars),
                     true, 1);

    const auto r = diskList.selectedRow;
    juce::String selection;

    // A selection left past the rows (a view switch elsewhere) reads as none.
    if (r >= 0 && r < diskList.numRows())
    {
        if (showTones)
        {
            const auto& tone = diskMemory->tones[(size_t) r];
            selection = "T" + twoDigits (r + 1) + ": ";
            if (tone.present)
                selection << formatSeconds (toneSeconds (tone)) << " " << juce::roundToInt (tone.sampleRate / 1000.0)
                          << "K" << (tone.subTone ? " SUB" : "");
            else
                selection << "EMPTY";
        }
        else
        {
            const auto needs = orvane::memory::getPatchNeeds (diskBytes, r);
            selection = "CHECK " + juce::String (needs.tones) + "T " + formatSeconds (blockSeconds (needs.blocks));
            if (needs.romTones > 0)
                selection << " ROM " << needs.romTones;
        }
    }

    drawInvertedLine (canvas, headerBar, diskBarWidth, firstChars (selection, diskChars));
}

void LibraryPanel::drawMemoryHeader (LcdCanvas& canvas)
{
    const auto space = processor.getMemoryUsage();

    canvas.drawText (1, 1,
                     firstChars ("MEMORY" + juce::String (processor.isModified() ? "*" : " ")
                                     + processor.getMemoryName(),
                                 memoryTitleChars),
                     true, 1);
    canvas.drawText (1, headerLine2,
                     "A-" + formatSeconds (blockSeconds (space.freeBlocksA)) + " B-"
                         + formatSeconds (blockSeconds (space.freeBlocksB)),
                     true, 1);
    drawInvertedLine (canvas, headerBar, memoryBarWidth, "FREE TONES " + juce::String (space.freeTones));
}

void LibraryPanel::setShowTones (bool tones)
{
    showTones = tones;

    for (auto* list : { &diskList, &memoryList })
    {
        list->scrollTop = 0;
        list->setSelectedRow (0, false);
    }

    // Point the MEMORY pane at the first free slot, where a load would go.
    if (const auto memory = processor.getMemory())
    {
        const auto count = tones ? memory->tones.size() : memory->patches.size();
        for (size_t i = 0; i < count; ++i)
        {
            const bool free = tones ? ! memory->tones[i].present : ! memory->patches[i].used;
            if (free)
            {
                memoryList.setSelectedRow ((int) i, true);
                break;
            }
        }
    }

    updateButtons();
    updateAudition();
}

void LibraryPanel::updateAudition()
{
    const auto r = diskList.selectedRow;
    const bool wanted = isVisible() && auditionKey.getToggleState() && diskMemory != nullptr && r >= 0;

    if (! wanted)
    {
        processor.stopAudition();
        return;
    }

    // The processor reuses its audition memory for equal bytes, so moving between
    // rows of one disk decodes nothing.
    processor.startAudition (diskBytes, showTones ? 0 : juce::jmin (r, 15), showTones ? r : -1);
}
} // namespace ui
