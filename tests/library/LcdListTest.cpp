#include "library/LcdList.h"

#include "support/LcdTextReader.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
constexpr float pitch = 2.0f;

/** A list of 156 columns (the browser pane's width) with a 20-row header,
    over a vector of texts; rows in headings are heading rows. Records every
    callback it receives. */
struct ListFixture
{
    explicit ListFixture (std::vector<juce::String> texts, int columns = 156, int header = 20)
        : list (columns, pitch), rows (std::move (texts))
    {
        list.setSize (juce::roundToInt (columns * pitch) + 22, juce::roundToInt (ui::LcdList::listRows * pitch) + 22);
        list.headerHeight = header;
        list.numRows = [this] { return static_cast<int> (rows.size()); };
        list.rowText = [this] (int row) { return rows[static_cast<size_t> (row)]; };
        list.isHeading = [this] (int row) { return headings.count (row) > 0; };
        list.onSelect = [this] (int row) { selected.push_back (row); };
        list.onActivate = [this] (int row) { activated.push_back (row); };
    }

    const ui::LcdCanvas& render()
    {
        canvas.resize (list.getCanvas().width, ui::LcdList::listRows);
        list.render (canvas);
        return canvas;
    }

    /** The component position at the centre of dot (column, row). */
    static juce::Point<float> atDot (int column, int row)
    {
        return { 11.0f + (static_cast<float> (column) + 0.5f) * pitch,
                 11.0f + (static_cast<float> (row) + 0.5f) * pitch };
    }

    juce::MouseEvent mouseAt (juce::Point<float> position, int clicks = 1)
    {
        return orvane::test::mouseEventAt (list, position, clicks);
    }

    bool press (int keyCode, juce::ModifierKeys mods = {})
    {
        return list.keyPressed (juce::KeyPress (keyCode, mods, 0));
    }

    ui::LcdList list;
    std::vector<juce::String> rows;
    std::set<int> headings;
    std::vector<int> selected, activated;
    ui::LcdCanvas canvas;
};

std::vector<juce::String> numberedRows (int count)
{
    std::vector<juce::String> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back ("ROW " + juce::String (i));
    return rows;
}

/** The text shown in a row's character cells, left of the scroll bar,
    trailing blanks dropped; lit = false reads a selected row. */
juce::String shownAt (const ui::LcdCanvas& canvas, int y, bool lit = true)
{
    return LcdTextReader (canvas, lit).read (1, y, (canvas.width - 5) / 6).trimEnd();
}

/** Dot rows of one column that are lit, from row fromRow down, as [first, last] runs. */
std::vector<std::pair<int, int>> litRuns (const ui::LcdCanvas& canvas, int column, int fromRow = 0)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = fromRow; y < canvas.height; ++y)
        if (canvas.getDot (column, y))
        {
            if (! runs.empty() && runs.back().second == y - 1)
                runs.back().second = y;
            else
                runs.push_back ({ y, y });
        }
    return runs;
}
} // namespace

TEST (LcdList, RendersHeaderSeparatorRowsAndTrack)
{
    ListFixture f ({ "ALPHA", "BETA", "GAMMA" });
    f.list.drawHeader = [] (ui::LcdCanvas& canvas) { canvas.drawText (1, 1, "HEADER", true, 1); };
    const auto& canvas = f.render();

    EXPECT_EQ (shownAt (canvas, 1), "HEADER");
    for (int x = 0; x < 156; ++x)
        ASSERT_TRUE (canvas.getDot (x, 19)) << "separator at column " << x;

    EXPECT_EQ (shownAt (canvas, 21), "ALPHA");
    EXPECT_EQ (shownAt (canvas, 30), "BETA");
    EXPECT_EQ (shownAt (canvas, 39), "GAMMA");
    EXPECT_EQ (shownAt (canvas, 48), "");

    // Track from the separator's row below to the bottom; no thumb while everything fits.
    EXPECT_EQ (litRuns (canvas, 153), (std::vector<std::pair<int, int>> { { 19, 149 } }));
    EXPECT_TRUE (litRuns (canvas, 154, 20).empty());
    EXPECT_TRUE (litRuns (canvas, 155, 20).empty());
}

TEST (LcdList, EmptyListShowsFrameAndIgnoresNavigation)
{
    ListFixture f ({});
    f.list.headerHeight = 29;
    const auto& canvas = f.render();

    int lit = 0;
    for (auto dot : canvas.dots)
        lit += dot;
    EXPECT_EQ (lit, 156 + (150 - 29)); // separator and track only

    for (auto key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::homeKey, juce::KeyPress::endKey,
                      juce::KeyPress::pageDownKey, juce::KeyPress::returnKey })
        EXPECT_TRUE (f.press (key));

    EXPECT_EQ (f.list.selectedRow, -1);
    EXPECT_TRUE (f.selected.empty());
    EXPECT_TRUE (f.activated.empty());

    // With no callbacks at all the list is simply empty.
    ui::LcdList bare (124, pitch);
    ui::LcdCanvas bareCanvas;
    bareCanvas.resize (124, ui::LcdList::listRows);
    bare.render (bareCanvas);
    EXPECT_EQ (litRuns (bareCanvas, 121), (std::vector<std::pair<int, int>> { { 0, 149 } }));
    EXPECT_EQ (bare.getRowAt (ListFixture::atDot (10, 10)), -1);
}

TEST (LcdList, SelectedRowIsInvertedAndHeadingsUnderlined)
{
    ListFixture f ({ "DISK ONE", "PIANO", "ORGAN", "A HEADING LONGER THAN ANY ROW CAN SHOW" });
    f.headings = { 0, 3 };
    f.list.selectedRow = 2;
    const auto& canvas = f.render();

    // Heading: plain text, underlined on the first dot row of the next band from column 1 to 6m + 1.
    EXPECT_EQ (shownAt (canvas, 21), "DISK ONE");
    EXPECT_EQ (litRuns (canvas, 0, 20), (std::vector<std::pair<int, int>> { { 38, 46 } })); // only the selection
    EXPECT_TRUE (canvas.getDot (1, 29));
    EXPECT_TRUE (canvas.getDot (6 * 8 + 1, 29));
    EXPECT_FALSE (canvas.getDot (6 * 8 + 2, 29));
    EXPECT_EQ (shownAt (canvas, 30), "PIANO");

    // Selected row: columns 0..W-5 lit over its 9 dot rows, the text cleared into them.
    EXPECT_EQ (shownAt (canvas, 39, false), "ORGAN");
    EXPECT_EQ (litRuns (canvas, 151, 20), (std::vector<std::pair<int, int>> { { 38, 46 } }));
    EXPECT_TRUE (litRuns (canvas, 152, 20).empty());

    // A heading cut to 25 characters has its underline stopped at W - 6.
    EXPECT_EQ (shownAt (canvas, 48), "A HEADING LONGER THAN ANY");
    EXPECT_TRUE (canvas.getDot (150, 56));
    EXPECT_FALSE (canvas.getDot (151, 56));

    // A heading is never drawn selected.
    f.list.selectedRow = 0;
    EXPECT_EQ (shownAt (f.render(), 21), "DISK ONE");
    EXPECT_TRUE (litRuns (f.canvas, 0, 20).empty());
}

TEST (LcdList, CutsRowTextsByCharacters)
{
    // 30 characters, the first two of them two bytes each in UTF-8.
    const auto text = juce::String (juce::CharPointer_UTF8 ("\xc3\x84\xc3\x96"
                                                            "CDEFGHIJKLMNOPQRSTUVWXYZ0123"));
    ASSERT_EQ (text.length(), 30);

    struct Case
    {
        int columns;
        const char* shown;
    };
    for (const auto& c : { Case { 156, "??CDEFGHIJKLMNOPQRSTUVWXY" }, Case { 144, "??CDEFGHIJKLMNOPQRSTUVW" },
                           Case { 124, "??CDEFGHIJKLMNOPQRS" } })
    {
        ListFixture f ({ text }, c.columns);
        EXPECT_EQ (shownAt (f.render(), 21), c.shown) << c.columns;
    }
}

TEST (LcdList, ThumbShowsScrollPosition)
{
    ListFixture f (numberedRows (40));

    struct Case
    {
        int scrollTop, thumbTop;
    };
    // V = 14: the thumb is 14 x 130 / 40 = 45 dots over a travel of 85.
    for (const auto& c : { Case { 0, 20 }, Case { 13, 62 }, Case { 26, 105 }, Case { 99, 105 } })
    {
        f.list.scrollTop = c.scrollTop;
        const auto& canvas = f.render();
        const std::vector<std::pair<int, int>> thumb { { c.thumbTop, c.thumbTop + 44 } };
        EXPECT_EQ (litRuns (canvas, 154, 20), thumb) << c.scrollTop;
        EXPECT_EQ (litRuns (canvas, 155, 20), thumb) << c.scrollTop;
    }

    // The render clamped the last scrollTop to the last full page.
    EXPECT_EQ (f.list.scrollTop, 26);
    EXPECT_EQ (shownAt (f.canvas, 21), "ROW 26");
    EXPECT_EQ (shownAt (f.canvas, 21 + 9 * 13), "ROW 39");

    // Many rows: the thumb keeps its minimum length.
    f.rows = numberedRows (1000);
    f.list.scrollTop = 0;
    EXPECT_EQ (litRuns (f.render(), 155, 20), (std::vector<std::pair<int, int>> { { 20, 23 } }));
}

TEST (LcdList, KeysMoveSelectionOverHeadings)
{
    ListFixture f (numberedRows (10));
    f.headings = { 0, 5 };

    struct Step
    {
        int from;
        int key;
        int expected;
    };
    const Step steps[] = {
        { -1, juce::KeyPress::downKey, 1 }, // Down from nothing: first row, skipping the heading
        { 1, juce::KeyPress::upKey, 1 },    // Up hits the heading at 0 and turns forward
        { 7, juce::KeyPress::homeKey, 1 },     { 4, juce::KeyPress::downKey, 6 }, // over the heading at 5
        { 6, juce::KeyPress::upKey, 4 },       { 2, juce::KeyPress::endKey, 9 },
        { -1, juce::KeyPress::upKey, 9 },      // Up from nothing: last row
        { 9, juce::KeyPress::downKey, 9 },     // clamped at the end
        { 1, juce::KeyPress::pageDownKey, 9 }, // page of V - 1 = 13 rows, clamped
        { 9, juce::KeyPress::pageUpKey, 1 },
    };

    for (const auto& s : steps)
    {
        f.list.selectedRow = s.from;
        f.selected.clear();
        EXPECT_TRUE (f.press (s.key));
        EXPECT_EQ (f.list.selectedRow, s.expected) << "from " << s.from << " key " << s.key;
        EXPECT_EQ (f.selected, std::vector<int> { s.expected }) << "from " << s.from << " key " << s.key;
    }

    // A heading as last row: End runs past it and turns back.
    f.headings = { 9 };
    f.list.selectedRow = 0;
    f.press (juce::KeyPress::endKey);
    EXPECT_EQ (f.list.selectedRow, 8);
}

TEST (LcdList, AllHeadingsNeverSelect)
{
    ListFixture f (numberedRows (4));
    f.headings = { 0, 1, 2, 3 };

    for (auto key : { juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::homeKey, juce::KeyPress::endKey })
        f.press (key);
    f.list.mouseDown (f.mouseAt (ListFixture::atDot (10, 22)));

    EXPECT_EQ (f.list.selectedRow, -1);
    EXPECT_TRUE (f.selected.empty());
}

TEST (LcdList, SelectionScrollsIntoView)
{
    ListFixture f (numberedRows (40));

    f.list.selectedRow = 13;
    f.press (juce::KeyPress::downKey);
    EXPECT_EQ (f.list.scrollTop, 1); // row 14 is the last visible one

    f.press (juce::KeyPress::endKey);
    EXPECT_EQ (f.list.scrollTop, 26);

    f.press (juce::KeyPress::homeKey);
    EXPECT_EQ (f.list.scrollTop, 0);

    // setSelectedRow never reports, and scrolls only when asked.
    f.selected.clear();
    f.list.setSelectedRow (30, false);
    EXPECT_EQ (f.list.scrollTop, 0);
    f.list.setSelectedRow (30, true);
    EXPECT_EQ (f.list.scrollTop, 17);
    f.list.setSelectedRow (-1, true);
    EXPECT_EQ (f.list.scrollTop, 17);
    EXPECT_TRUE (f.selected.empty());

    // The taller header of the disk panes leaves 13 rows.
    f.list.headerHeight = 29;
    f.list.scrollTop = 0;
    f.list.setSelectedRow (13, true);
    EXPECT_EQ (f.list.scrollTop, 1);
}

TEST (LcdList, ActionKeys)
{
    ListFixture f (numberedRows (3));
    int backs = 0, deletes = 0;

    // Return activates the selection, and is handled even with nothing to activate.
    EXPECT_TRUE (f.press (juce::KeyPress::returnKey));
    f.list.selectedRow = 2;
    EXPECT_TRUE (f.press (juce::KeyPress::returnKey));
    EXPECT_EQ (f.activated, std::vector<int> { 2 });

    // Without callbacks Backspace and Delete are passed on.
    EXPECT_FALSE (f.press (juce::KeyPress::backspaceKey));
    EXPECT_FALSE (f.press (juce::KeyPress::deleteKey));

    f.list.onDelete = [&] { ++deletes; };
    EXPECT_TRUE (f.press (juce::KeyPress::backspaceKey)); // falls back to delete
    EXPECT_TRUE (f.press (juce::KeyPress::deleteKey));
    EXPECT_EQ (deletes, 2);

    f.list.onBack = [&] { ++backs; };
    EXPECT_TRUE (f.press (juce::KeyPress::backspaceKey));
    EXPECT_EQ (backs, 1);
    EXPECT_EQ (deletes, 2);

    // Held modifiers and other keys are not the list's.
    for (auto mods :
         { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        for (auto key : { juce::KeyPress::downKey, juce::KeyPress::returnKey, juce::KeyPress::deleteKey })
            EXPECT_FALSE (f.press (key, juce::ModifierKeys (mods)));
    EXPECT_FALSE (f.press ('a'));

    EXPECT_EQ (f.list.selectedRow, 2);
    EXPECT_EQ (f.activated, std::vector<int> { 2 });
    EXPECT_EQ (backs, 1);
    EXPECT_EQ (deletes, 2);
}

TEST (LcdList, RowUnderPointer)
{
    ListFixture f (numberedRows (40));
    f.list.scrollTop = 5;

    struct Case
    {
        int column, row, expected;
        const char* where;
    };
    const Case cases[] = {
        { 10, 5, -1, "header" },
        { 10, 20, -1, "separator" },
        { 10, 21, 5, "first band, top" },
        { 10, 29, 5, "first band, bottom" },
        { 10, 30, 6, "second band" },
        { 151, 40, 7, "last text column" },
        { 152, 40, -1, "scroll bar" },
        { 10, 146, 18, "last visible band" },
        { 10, 147, -1, "below the last band" },
        { 10, 155, -1, "bottom bezel" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (f.list.getRowAt (ListFixture::atDot (c.column, c.row)), c.expected) << c.where;

    f.rows = numberedRows (7);
    f.list.scrollTop = 5;
    EXPECT_EQ (f.list.getRowAt (ListFixture::atDot (10, 30)), 6);
    EXPECT_EQ (f.list.getRowAt (ListFixture::atDot (10, 39)), -1); // past the end
}

TEST (LcdList, ClicksSelectAndDoubleClicksActivate)
{
    ListFixture f (numberedRows (40));
    f.headings = { 6 };
    f.list.scrollTop = 5;

    f.list.mouseDown (f.mouseAt (ListFixture::atDot (10, 22)));
    EXPECT_EQ (f.list.selectedRow, 5);
    EXPECT_EQ (f.selected, std::vector<int> { 5 });

    // The heading and the separator select nothing; the last selection stays.
    f.list.mouseDown (f.mouseAt (ListFixture::atDot (10, 31)));
    f.list.mouseDown (f.mouseAt (ListFixture::atDot (10, 20)));
    f.list.mouseDoubleClick (f.mouseAt (ListFixture::atDot (10, 31), 2));
    EXPECT_EQ (f.list.selectedRow, 5);
    EXPECT_EQ (f.selected, std::vector<int> { 5 });
    EXPECT_TRUE (f.activated.empty());

    f.list.mouseDoubleClick (f.mouseAt (ListFixture::atDot (10, 40), 2));
    EXPECT_EQ (f.activated, std::vector<int> { 7 });
    EXPECT_EQ (f.list.scrollTop, 5); // clicks never scroll
}

TEST (LcdList, WheelScrollsWithinBounds)
{
    ListFixture f (numberedRows (20)); // V = 14: scrollTop 0..6
    f.list.selectedRow = 3;

    const auto wheel = [&f] (float dy)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = dy;
        f.list.mouseWheelMove (f.mouseAt (ListFixture::atDot (10, 40)), details);
        return f.list.scrollTop;
    };

    EXPECT_EQ (wheel (-0.2f), 1);
    EXPECT_EQ (wheel (-0.2f), 2);
    EXPECT_EQ (wheel (0.00001f), 2);
    EXPECT_EQ (wheel (0.2f), 1);
    EXPECT_EQ (wheel (0.2f), 0);
    EXPECT_EQ (wheel (0.2f), 0);
    for (int i = 0; i < 10; ++i)
        wheel (-0.2f);
    EXPECT_EQ (f.list.scrollTop, 6);
    EXPECT_EQ (f.list.selectedRow, 3);
}

TEST (LcdList, ChangesRenderOnNextPaint)
{
    ListFixture f (numberedRows (40));
    juce::Image image (juce::Image::ARGB, f.list.getWidth(), f.list.getHeight(), true);
    const auto paint = [&]
    {
        juce::Graphics g (image);
        f.list.paintEntireComponent (g, false);
        return shownAt (f.list.getCanvas(), 21);
    };

    EXPECT_EQ (paint(), "ROW 0");
    f.press (juce::KeyPress::endKey);
    EXPECT_EQ (paint(), "ROW 26");

    juce::MouseWheelDetails details {};
    details.deltaY = -0.2f;
    f.list.scrollTop = 10;
    f.list.mouseWheelMove (f.mouseAt ({}), details);
    EXPECT_EQ (paint(), "ROW 11");

    f.list.setSelectedRow (11, false);
    paint();
    EXPECT_EQ (shownAt (f.list.getCanvas(), 21, false), "ROW 11");
}
