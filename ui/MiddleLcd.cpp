/*
 * Shows a table of parts or a scrolling list of tones on a 144 by 82 dot screen and turns keys,
 * clicks, drags and the wheel into changes of the processor. The processor's mode picks the table
 * or the list anew in each handler that depends on it. Drawing reads the panel's snapshot for the
 * memory but the live processor for the parts. Handlers may leave firstRow out of range, since
 * renderTones clamps it before use. A level drag runs from mouseDown to mouseUp through dragPart.
 */
#include "ui/MiddleLcd.h"

#include "ui/LcdText.h"
#include "ui/OrvanePanel.h"

#include <cmath>

namespace ui
{
namespace
{
constexpr int rowHeight = 9;
// Eight rows of 9 dots from row 10 fill the screen exactly: 10 + 8 * 9 = 82.
constexpr int firstTableRow = 10; // dot rows 0..9 are the header
constexpr int ramTones = 32;
constexpr int allTones = 96;
constexpr int listHeight = 72; // dot rows of the tone list and its scroll bar

// Part table columns, in dots.
constexpr int channelColumn = 12;
// These columns are hit areas for the mouse as well as a guide to the layout. The "P" of the patch
// number is the sixth character, drawn at 1 + 5 * 6 = 31, just inside this one.
constexpr int patchColumn = 30;
constexpr int barColumn = 116;
constexpr int barZero = 119; // the bar's first fill column: level 0 ends here
constexpr int barCells = 22;

// Tone list.
constexpr int badgeWidth = 140;
// A row of 23 characters ends before column 139, so text and badge both stay left of the bar.
constexpr int scrollBarColumn = 141;
constexpr int toneTextLength = 23;

int rowTop (int row)
{
    return rowHeight * row + firstTableRow;
}

// An empty text stands for both a missing memory and an unnamed patch, so callers need no null
// test of their own.
juce::String patchName (const orvane::memory::SoundMemory* memory, int patch)
{
    return memory != nullptr ? juce::String (memory->patches[static_cast<size_t> (juce::jlimit (0, 15, patch))].name)
                             : juce::String();
}
} // namespace

MiddleLcd::MiddleLcd (OrvanePanel& owner) : LcdScreen (144, 82, 2.0f), panel (&owner)
{
}

// The list has 0, 32 or 96 rows. Numbers from 32 up are ROM tones, listed just when the memory has
// them.
int MiddleLcd::toneCount() const
{
    const auto& memory = panel->shown.memory;
    if (memory == nullptr)
        return 0;
    return memory->hasRomTones ? allTones : ramTones;
}

void MiddleLcd::render (LcdCanvas& canvas)
{
    if (panel->processor.isMultiMode())
        renderParts (canvas);
    else
        renderTones (canvas);
}

void MiddleLcd::renderParts (LcdCanvas& canvas)
{
    auto& processor = panel->processor;
    canvas.drawText (1, 1, "PT CH PATCH         LVL", true, 1);
    canvas.drawHLine (0, canvas.width - 1, rowHeight);

    for (int k = 0; k < OrvanePlayerProcessor::numParts; ++k)
    {
        const auto part = processor.getPart (k);
        const auto channel = part.channel.load();
        const auto selected = k == processor.getSelectedPart();
        // On the selected row the background is lit, so text and bar are drawn with the opposite
        // ink.
        const auto ink = ! selected;
        const auto top = rowTop (k);

        if (selected)
            canvas.fillRect (0, top, canvas.width, rowHeight, true);

        auto text = partLetter (k) + (panel->partFlash[k] > 0 ? "*" : " ");
        // A part that is off shows neither patch nor level bar, although it still has both values.
        if (channel < 0)
            text += "--";
        else
            text += juce::String (channel + 1).paddedLeft (' ', 2) + " P" + twoDigits (part.patch + 1) + " "
                    + fixed8 (patchName (panel->shown.memory.get(), part.patch));
        canvas.drawText (1, top + 1, text, ink, 1);

        if (channel >= 0)
        {
            // Halves round to even, as the hardware's bar does.
            const auto filled = static_cast<int> (std::nearbyint (part.level.load() * static_cast<float> (barCells)));
            // Three layers make the bar: a solid frame one dot larger on all sides, its inside
            // cleared, then the filled part. A level of 0 leaves the frame empty.
            canvas.fillRect (barZero - 1, top + 2, barCells + 2, 5, ink);
            canvas.fillRect (barZero, top + 3, barCells, 3, ! ink);
            canvas.fillRect (barZero, top + 3, filled, 3, ink);
        }
    }
}

void MiddleLcd::renderTones (LcdCanvas& canvas)
{
    canvas.drawText (1, 1, "TONE         BNK KEY", true, 1);
    canvas.drawHLine (0, canvas.width - 1, rowHeight);

    const auto& memory = panel->shown.memory;
    // Needed before the arithmetic below: without a memory the total is 0 and both the clamp's
    // upper limit and the thumb's length would make no sense.
    if (memory == nullptr)
        return;

    const auto total = toneCount();
    const auto lastFirstRow = total - visibleRows;
    // The wheel adds steps without a limit, and a new memory can shrink the list from 96 rows to
    // 32. The last valid first row is 24 for 32 tones and 88 for 96.
    firstRow = juce::jlimit (0, lastFirstRow, firstRow);

    for (int k = 0; k < visibleRows && firstRow + k < total; ++k)
    {
        const auto w = firstRow + k;
        const auto& tone = *memory->getTone (w);
        const auto rom = w >= ramTones;

        auto text = juce::String (rom ? "R" : "T") + twoDigits (w + 1) + " "
                    + fixed8 (tone.name.empty() ? juce::String ("-") : juce::String (tone.name)) + " ";
        if (rom)
            text += "ROM";
        else if (tone.present)
            text += juce::String (tone.waveBank != 0 ? "B" : "A") + (tone.sampleRate > 20000.0 ? "30 " : "15 ")
                    + noteName (tone.rootKey);
        text = firstChars (text, toneTextLength);

        const auto y = rowTop (k) + 1;
        if (w == panel->displayedTone)
            canvas.drawBadge (0, y, badgeWidth, text);
        else
            canvas.drawText (1, y, text, true, 1);
    }

    canvas.drawVLine (scrollBarColumn, firstTableRow, canvas.height - 1);
    // With 32 tones the thumb is 8 * 72 / 32 = 18 dots long and moves 54; at first row 24 it
    // starts at 54 and ends flush with the list. With 96 tones it is 6 dots long.
    const auto thumbLength = 8 * listHeight / total;
    const auto thumbTop = (listHeight - thumbLength) * firstRow / lastFirstRow;
    canvas.fillRect (scrollBarColumn + 1, thumbTop + firstTableRow, 2, thumbLength, true);
}

// Returning false lets JUCE offer the key to the parent components, so shortcuts with a modifier
// are not swallowed here.
bool MiddleLcd::keyPressed (const juce::KeyPress& key)
{
    if (panel->processor.getMemory() == nullptr || key.getModifiers().isAnyModifierKeyDown())
        return false;
    return panel->processor.isMultiMode() ? partKey (key.getKeyCode()) : toneKey (key.getKeyCode());
}

bool MiddleLcd::partKey (int code)
{
    auto& processor = panel->processor;
    const auto selected = processor.getSelectedPart();

    // The selection stops at the first and last part instead of wrapping round. The key still
    // counts as used there.
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const auto step = code == juce::KeyPress::upKey ? -1 : 1;
        processor.setSelectedPart (juce::jlimit (0, OrvanePlayerProcessor::numParts - 1, selected + step));
        return true;
    }

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        // One sixteenth of the full level, so 16 presses go from silence to full.
        const auto step = code == juce::KeyPress::leftKey ? -0.0625f : 0.0625f;
        processor.setPartLevel (selected, processor.getPart (selected).level + step);
        refresh();
        processor.sendChangeMessage();
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        showPatchMenu (selected);
        return true;
    }

    return false;
}

bool MiddleLcd::toneKey (int code)
{
    // Without a displayed tone (-1) the keys start from tone 0. Return plays the current tone
    // again; the other keys ask listKeyTarget, and an empty answer means the key is not for the
    // list.
    const auto e = std::max (panel->displayedTone, 0);
    const auto last = toneCount() - 1;
    const auto tone = code == juce::KeyPress::returnKey ? std::optional<int> (juce::jlimit (0, last, e))
                                                        : listKeyTarget (code, e, last + 1, visibleRows);
    if (! tone)
        return false;

    startTonePlay (*tone);
    return true;
}

void MiddleLcd::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (panel->processor.isMultiMode())
        return;
    const auto steps = wheelSteps (wheel);
    if (steps == 0)
        return;
    firstRow += steps; // render clamps it
    refresh();
}

void MiddleLcd::mouseDown (const juce::MouseEvent& event)
{
    // The arrow and return keys reach keyPressed only while this screen has the focus.
    grabKeyboardFocus();

    const auto dot = dotAt (event.position);
    if (dot.y < firstTableRow)
        return;
    // Dot row 28 gives (28 - 10) / 9 = 2, the third row.
    const auto k = (dot.y - firstTableRow) / rowHeight;
    if (k >= visibleRows)
        return;

    auto& processor = panel->processor;
    if (! processor.isMultiMode())
    {
        if (firstRow + k < toneCount())
            startTonePlay (firstRow + k);
        return;
    }

    // A click anywhere in the row selects the part. The columns are then tested from right to
    // left, so a left border is enough for each; a click left of column 12 does no more than
    // select.
    processor.setSelectedPart (k);
    if (dot.x >= barColumn)
    {
        dragPart = k;
        setPartLevelFromX (k, dot.x);
    }
    else if (dot.x >= patchColumn)
        showPatchMenu (k);
    else if (dot.x >= channelColumn)
        showChannelMenu (k);
}

// The part grabbed at the start keeps the drag even when the pointer moves over another row.
void MiddleLcd::mouseDrag (const juce::MouseEvent& event)
{
    if (dragPart >= 0)
        setPartLevelFromX (dragPart, dotAt (event.position).x);
}

void MiddleLcd::mouseUp (const juce::MouseEvent&)
{
    dragPart = -1;
}

void MiddleLcd::startTonePlay (int tone)
{
    auto& processor = panel->processor;
    processor.setTonePlay (tone);
    panel->selectTone (tone);
}

void MiddleLcd::setPartLevelFromX (int part, int x)
{
    auto& processor = panel->processor;
    // Column 130 gives (130 - 119) / 22 = 0.5. Columns left of 119 give a negative level and those
    // right of 141 one above 1.
    processor.setPartLevel (part, static_cast<float> (x - barZero) / static_cast<float> (barCells)); // clamps
    refresh();
    processor.sendChangeMessage(); // setPartLevel sends none itself
}

juce::PopupMenu MiddleLcd::makePatchMenu (int part) const
{
    const auto& processor = panel->processor;
    const auto current = processor.getPart (part).patch.load();
    juce::PopupMenu menu;

    for (int i = 0; i < 16; ++i)
    {
        auto text = "P" + twoDigits (i + 1);
        const auto name = patchName (processor.getMemory().get(), i);
        if (name.isNotEmpty())
            text += "  " + name;
        // Item ids start at 1 because a JUCE menu reports 0 when it is dismissed without a choice.
        menu.addItem (i + 1, text, true, i == current);
    }
    return menu;
}

juce::PopupMenu MiddleLcd::makeChannelMenu (int part) const
{
    const auto channel = panel->processor.getPart (part).channel.load();
    juce::PopupMenu menu;

    // Id 1 is "Off" and channel c has id c + 2, so taking 2 off the result gives -1 for off and 0
    // to 15 for the channels. channelMenuChosen relies on this numbering.
    menu.addItem (1, "Off", true, channel < 0);
    for (int c = 0; c < 16; ++c)
        menu.addItem (c + 2, "Channel " + juce::String (c + 1), true, c == channel);
    return menu;
}

void MiddleLcd::patchMenuChosen (int part, int result)
{
    if (result > 0)
        panel->processor.setPartPatch (part, result - 1);
}

void MiddleLcd::channelMenuChosen (int part, int result)
{
    if (result > 0)
        panel->processor.setPartChannel (part, result - 2);
}

void MiddleLcd::showPatchMenu (int part)
{
    // Hosts close editors with a menu open; the callback still comes, later.
    makePatchMenu (part).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                        [screen = SafePointer<MiddleLcd> (this), part] (int result)
                                        {
                                            if (screen != nullptr)
                                                screen->patchMenuChosen (part, result);
                                        });
}

void MiddleLcd::showChannelMenu (int part)
{
    // The menu outlives this call, so the callback holds a SafePointer, which turns null if the
    // screen is deleted first.
    makeChannelMenu (part).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                          [screen = SafePointer<MiddleLcd> (this), part] (int result)
                                          {
                                              if (screen != nullptr)
                                                  screen->channelMenuChosen (part, result);
                                          });
}

void MiddleLcd::scrollToShow (int tone)
{
    if (tone < 0)
        return;
    // Scrolls by the least amount: from first row 0, tone 10 gives 10 - 7 = 3 and becomes the last
    // visible row, while a tone already in view moves nothing.
    if (tone < firstRow)
        firstRow = tone;
    else if (tone >= firstRow + visibleRows)
        firstRow = tone - (visibleRows - 1);
}
} // namespace ui
