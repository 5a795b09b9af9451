/*
 * Checks what the status screen shows and how often it redraws. A subclass counts the calls to
 * render, and paintNow paints the component into an image, so no window is needed. The tests set
 * the lines, paint, then read the canvas back as text or compare the count.
 */
#include "library/StatusLcd.h"

#include "support/LcdTextReader.h"

#include <gtest/gtest.h>

namespace
{
/** The status screen at the library's size, counting its renders. */
struct CountingStatus : ui::StatusLcd
{
    // 902 by 62 is twice 440 by 20, plus 22 each way.
    CountingStatus() : ui::StatusLcd (440, 20, 2.0f) { setSize (902, 62); }

    void render (ui::LcdCanvas& canvas) override
    {
        // The base class must still render after the count, or the canvas would have no text to
        // read back.
        ++renders;
        ui::StatusLcd::render (canvas);
    }

    void paintNow()
    {
        juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (image);
        paintEntireComponent (g, false);
    }

    int renders = 0;
};
} // namespace

TEST (StatusLcd, ShowsTwoLinesCutAt72Characters)
{
    CountingStatus status;
    status.setLines ("LOADED DISK ONE", juce::String::repeatedString ("0123456789", 8));
    status.paintNow();

    const LcdTextReader reader (status.getCanvas());
    EXPECT_EQ (reader.readRow (2, 2), "LOADED DISK ONE");
    // Of the 80 characters given, 72 remain: seven full runs of ten digits, then "01".
    EXPECT_EQ (reader.readRow (2, 11), juce::String::repeatedString ("0123456789", 8).substring (0, 72));
}

TEST (StatusLcd, RendersOnlyWhenALineChanges)
{
    CountingStatus status;
    // This first paint uses up the initial render, so the counts below rise through changed lines
    // alone.
    status.paintNow();
    ASSERT_EQ (status.renders, 1);

    struct Step
    {
        const char* line1;
        const char* line2;
        int renders;
    };
    const Step steps[] = {
        { "", "", 1 }, // the lines it started with
        { "ONE", "", 2 }, { "ONE", "", 2 }, { "ONE", "HINT", 3 }, { "ONE", "HINT", 3 },
    };
    for (const auto& s : steps)
    {
        status.setLines (s.line1, s.line2);
        status.paintNow();
        EXPECT_EQ (status.renders, s.renders) << s.line1 << " / " << s.line2;
    }
    // The last step drew nothing new, so this also shows that the canvas keeps its text when a
    // render is skipped.
    EXPECT_EQ (LcdTextReader (status.getCanvas()).readRow (2, 11), "HINT");
}
