#pragma once

#include "ui/LcdScreen.h"

#include <functional>

namespace ui
{
/** A scrolling list on an LCD of 150 dot rows: an optional header area, then
    rows of 9 dots with a scroll bar in the three rightmost columns. It knows
    nothing of what it lists; the owner supplies rows, header and actions
    through the callbacks, any of which may be left empty. Message thread only. */
class LcdList : public LcdScreen
{
public:
    static constexpr int listRows = 150; // dot rows
    static constexpr int rowHeight = 9;  // dot rows per list row

    LcdList (int columns, float dotPitch);

    void render (LcdCanvas& canvas) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** Moves the selection by delta rows, skipping heading rows, scrolls it
        into view and calls onSelect. */
    void moveSelection (int delta);

    /** The row under a component position, or -1 (header, scroll bar, below
        the last visible row or past the end of the list). */
    int getRowAt (juce::Point<float> position) const;

    /** Selects row (-1 for none) without calling onSelect. */
    void setSelectedRow (int row, bool scrollIntoView);

    bool isHeadingRow (int row) const;

    std::function<int()> numRows;
    std::function<juce::String (int row)> rowText;
    std::function<bool (int row)> isHeading; // heading and message rows: underlined, never selectable
    std::function<void (LcdCanvas&)> drawHeader;
    std::function<void (int row)> onSelect;   // after the selection changed by mouse or keys
    std::function<void (int row)> onActivate; // Return or double-click
    std::function<void()> onBack;             // Backspace
    std::function<void()> onDelete;           // Delete, and Backspace when onBack is empty

    int headerHeight = 0; // dot rows above the list, the separator included
    int selectedRow = -1;
    int scrollTop = 0; // first visible row

private:
    int rowCount() const;
    int visibleRows() const;
    int charactersPerRow() const;
    int lastScrollTop() const;

    const int columnCount;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LcdList)
};
} // namespace ui
