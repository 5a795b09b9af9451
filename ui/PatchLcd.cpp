/*
 * Draws the patch list and turns keys, wheel and clicks into patch choices. Choices go through the
 * panel's selectPatch, which decides whether they concern one part or the whole processor. The
 * highlight is not stored here: each drawing asks the processor for the displayed patch. The only
 * state of its own is firstRow, which the wheel and scrollToShow keep within 0 to 7 so that nine
 * rows are always filled.
 */
#include "ui/PatchLcd.h"

#include "ui/LcdText.h"
#include "ui/OrvanePanel.h"

namespace ui
{
namespace
{
constexpr int patchCount = 16;
constexpr int rowHeight = 9;
constexpr int rowEnd = 121; // last column of a row's tag
constexpr int scrollBarColumn = 125;
constexpr int lastRowColumn = 123; // clicks right of it land on the scroll bar
constexpr int thumbLength = 46;
} // namespace

PatchLcd::PatchLcd (OrvanePanel& owner) : LcdScreen (128, 82, 2.0f), panel (&owner)
{
}

// Empty when no key plays a ROM tone, "ROM" when no key plays a RAM tone, and "R" for a mixture of
// both.
juce::String romMarker (const orvane::memory::SoundMemory& memory, const orvane::memory::Patch& patch)
{
    if (countRomToneKeys (patch) == 0)
        return {};
    return countRamToneKeys (memory, patch) == 0 ? "ROM" : "R";
}

void PatchLcd::render (LcdCanvas& canvas)
{
    const auto& processor = panel->processor;
    const auto& memory = panel->shown.memory;
    const auto displayed = processor.getDisplayedPatch();

    for (int j = 0; j < visibleRows; ++j)
    {
        const auto f = firstRow + j;
        const auto top = rowHeight * j + 1;
        // Without a memory the pointer stays null, and the row shows its number and a dash, with
        // neither marker nor highlight.
        const auto* patch = memory != nullptr && f < patchCount ? &memory->patches[static_cast<size_t> (f)] : nullptr;

        auto label = "P" + twoDigits (f + 1);
        label += patch != nullptr && ! patch->name.empty() ? " " + juce::String (patch->name) : juce::String (" -");
        label = firstChars (label, 16);

        const auto marker = patch != nullptr ? romMarker (*memory, *patch) : juce::String();
        const auto inverted = patch != nullptr && f == displayed;

        if (inverted)
            canvas.fillRect (0, top, rowEnd, rowHeight, true);
        canvas.drawText (1, top + 1, label, ! inverted, 1);

        if (marker.isNotEmpty())
        {
            const auto width = 6 * marker.length();
            // The marker's box has the opposite shade of its row, so it stands out on the
            // highlighted row too.
            canvas.fillRect (rowEnd - 1 - width, top, width + 2, rowHeight, ! inverted);
            canvas.drawText (rowEnd - width, top + 1, marker, inverted, 1);
        }
    }

    canvas.drawVLine (scrollBarColumn, 0, canvas.height - 1);
    // The 46-dot thumb has 36 of the 82 rows to travel over seven scroll steps: firstRow 3 puts it
    // at 15, and firstRow 7 at 36, where it ends exactly at the bottom.
    const auto thumbTop = firstRow * 36 / 7;
    canvas.fillRect (scrollBarColumn + 1, thumbTop, 2, thumbLength, true);
}

bool PatchLcd::keyPressed (const juce::KeyPress& key)
{
    const auto& processor = panel->processor;
    if (processor.getMemory() == nullptr || key.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto displayed = processor.getDisplayedPatch();
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey)
    {
        panel->selectPatch (displayed);
        return true;
    }

    const auto patch = listKeyTarget (code, displayed, patchCount, visibleRows);
    if (! patch)
        return false;

    scrollToShow (*patch);
    panel->selectPatch (*patch);
    refresh();
    return true;
}

void PatchLcd::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto steps = wheelSteps (wheel);
    if (steps == 0)
        return;
    firstRow = juce::jlimit (0, patchCount - visibleRows, firstRow + steps);
    refresh();
}

void PatchLcd::mouseDown (const juce::MouseEvent& event)
{
    grabKeyboardFocus();
    if (panel->processor.getMemory() == nullptr)
        return;

    const auto dot = dotAt (event.position);
    // Rows start at dot 1. Integer division rounds towards zero, so dot 0 still counts as row 0.
    const auto row = (dot.y - 1) / rowHeight;
    if (row < 0 || row >= visibleRows || dot.x > lastRowColumn)
        return;
    panel->selectPatch (firstRow + row);
}

// Scrolls no further than needed: with firstRow 0, patch 12 gives 4, so rows 4 to 12 show. It does
// not redraw; the caller refreshes.
void PatchLcd::scrollToShow (int patch)
{
    auto top = std::min (patch, firstRow);
    if (patch >= top + visibleRows)
        top = patch - (visibleRows - 1);
    firstRow = juce::jlimit (0, patchCount - visibleRows, top);
}
} // namespace ui
