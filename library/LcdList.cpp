/*
 * Draws a scrolling, single-selection list of text rows on a dot-matrix canvas and turns keys,
 * clicks and the wheel into selection and scrolling. The rows are not stored here: their count,
 * text and heading status are asked through callbacks on each use, so the list may change between
 * calls. Keys go through moveSelection, which skips headings, and setSelectedRow, which scrolls
 * the row into view; clicks map a dot to a row with getRowAt. Drawing and hit testing share
 * scrollTop and the same row bands, so their geometry must change together.
 */
#include "library/LcdList.h"

#include <algorithm>

namespace ui
{
namespace
{
constexpr int charAdvance = 6;    // dots per character at scale 1
constexpr int scrollBarWidth = 3; // track column plus two thumb columns
constexpr int minThumbLength = 4; // dot rows
constexpr int jumpToEnd = 100000; // a move of more rows than any list holds
} // namespace

LcdList::LcdList (int columns, float dotPitch) : LcdScreen (columns, listRows, dotPitch), columnCount (columns)
{
}

int LcdList::rowCount() const
{
    return numRows ? numRows() : 0;
}

int LcdList::visibleRows() const
{
    // The dot row taken off leaves space for a heading's underline, which is drawn one dot below
    // its band, even in the last one.
    return std::max (0, (listRows - headerHeight - 1) / rowHeight);
}

int LcdList::charactersPerRow() const
{
    return (columnCount - 5) / charAdvance;
}

int LcdList::lastScrollTop() const
{
    return std::max (rowCount() - visibleRows(), 0);
}

bool LcdList::isHeadingRow (int row) const
{
    return isHeading && isHeading (row);
}

void LcdList::render (LcdCanvas& canvas)
{
    const auto w = columnCount;
    const auto h = headerHeight;

    if (drawHeader)
        drawHeader (canvas);

    if (h > 0)
        canvas.drawHLine (0, w - 1, h - 1);

    const auto n = rowCount();
    const auto v = visibleRows();
    // The list may have shrunk since the last draw, so the scroll position is brought back into
    // range before rows are fetched.
    scrollTop = std::clamp (scrollTop, 0, lastScrollTop());

    for (int i = 0; i < v && scrollTop + i < n; ++i)
    {
        const auto row = scrollTop + i;
        const auto top = h + rowHeight * i;
        const auto text = rowText ? rowText (row).substring (0, charactersPerRow()) : juce::String();

        if (isHeadingRow (row))
        {
            canvas.drawText (1, top + 1, text, true, 1);
            canvas.drawHLine (1, std::min (charAdvance * text.length() + 1, w - 6), top + rowHeight);
        }
        else if (row == selectedRow)
        {
            canvas.fillRect (0, top, w - 4, rowHeight, true);
            canvas.drawText (1, top + 1, text, false, 1);
        }
        else
        {
            canvas.drawText (1, top + 1, text, true, 1);
        }
    }

    canvas.drawVLine (w - scrollBarWidth, h, listRows - 1);

    if (n > v)
    {
        const auto span = listRows - h;
        // With 60 dots of track and 6 of 24 rows visible the thumb is 15 long; at the last scroll
        // position, 18, it starts 45 down and so ends at the bottom.
        const auto length = std::max (v * span / n, minThumbLength);
        const auto thumbTop = h + (span - length) * scrollTop / std::max (n - v, 1);
        canvas.fillRect (w - 2, thumbTop, 2, length, true);
    }
}

bool LcdList::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto v = visibleRows();
    // A page keeps one row of the previous view: 8 visible rows move by 7. Below 3 the step stays
    // 1, since v - 1 could be zero or negative.
    const auto page = v < 3 ? 1 : v - 1;
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey)
        moveSelection (-1);
    else if (code == juce::KeyPress::downKey)
        moveSelection (1);
    else if (code == juce::KeyPress::pageUpKey)
        moveSelection (-page);
    else if (code == juce::KeyPress::pageDownKey)
        moveSelection (page);
    else if (code == juce::KeyPress::homeKey)
        moveSelection (-jumpToEnd);
    else if (code == juce::KeyPress::endKey)
        moveSelection (jumpToEnd);
    else if (code == juce::KeyPress::returnKey)
    {
        if (selectedRow >= 0 && onActivate)
            onActivate (selectedRow);
    }
    else if (code == juce::KeyPress::backspaceKey)
    {
        // Backspace deletes only where there is no way back.
        if (onBack)
            onBack();
        else if (onDelete)
            onDelete();
        else
            return false;
    }
    else if (code == juce::KeyPress::deleteKey)
    {
        if (! onDelete)
            return false;
        onDelete();
    }
    else
    {
        return false;
    }

    return true;
}

void LcdList::moveSelection (int delta)
{
    const auto n = rowCount();

    if (n <= 0)
        return;

    auto start = selectedRow;

    if (start < 0)
        start = delta < 0 ? n : -1; // Down from nothing lands on the first row, Up on the last

    const auto step = delta < 0 ? -1 : 1;
    // The clamp absorbs the Home and End jumps, and also a selection left past the end of a
    // shortened list.
    auto row = std::clamp (start + delta, 0, n - 1);

    // Headings are passed in the direction of travel. With a heading at row 0, Up from row 1 runs
    // to -1, then turns forward and lands on row 1 again.
    while (row >= 0 && row < n && isHeadingRow (row))
        row += step;

    if (row >= n) // ran off the end: turn back
    {
        row = n - 1;
        while (row >= 0 && isHeadingRow (row))
            --row;
    }
    else if (row < 0) // ran off the start: turn forward
    {
        row = 0;
        while (row < n && isHeadingRow (row))
            ++row;
    }

    if (row < 0 || row >= n)
        return; // every row is a heading

    setSelectedRow (row, true);

    if (onSelect)
        onSelect (row);
}

int LcdList::getRowAt (juce::Point<float> position) const
{
    const auto dot = dotAt (position);

    // The right limit is where the selection bar ends, so clicks on the scroll bar select nothing.
    if (dot.y <= headerHeight || dot.x >= columnCount - scrollBarWidth - 1 || ! numRows)
        return -1;

    const auto band = (dot.y - headerHeight - 1) / rowHeight;

    // Below the last visible band (the list's bottom dots, the bezel) lies a
    // row that is not on screen; a click there must not select it.
    if (band >= visibleRows())
        return -1;

    const auto row = scrollTop + band;
    return row < numRows() ? row : -1;
}

// Does not call onSelect and does not check row against the count; a negative row clears the
// selection.
void LcdList::setSelectedRow (int row, bool scrollIntoView)
{
    selectedRow = row;

    if (scrollIntoView && row >= 0)
    {
        const auto v = visibleRows();

        if (row < scrollTop)
            scrollTop = row;
        else if (row >= scrollTop + v)
            scrollTop = row - v + 1;
    }

    refresh();
}

void LcdList::mouseDown (const juce::MouseEvent& event)
{
    grabKeyboardFocus();
    const auto row = getRowAt (event.position);

    if (row < 0 || isHeadingRow (row))
        return;

    selectedRow = row;
    refresh();

    if (onSelect)
        onSelect (row);
}

void LcdList::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto row = getRowAt (event.position);

    if (row < 0 || ! onActivate || isHeadingRow (row))
        return;

    onActivate (row);
}

void LcdList::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto steps = wheelSteps (wheel);

    if (steps == 0)
        return;

    // Only the view moves: the selection may leave the screen until a key brings it back.
    scrollTop = std::clamp (scrollTop + steps, 0, lastScrollTop());
    refresh();
}
} // namespace ui
