/*
 * Pins down the one-line text form of a library entry, with path, volume and label split by tabs,
 * and the rule by which two entries count as equal. Parsing is checked from a table of lines,
 * writing by a round trip through both directions. Equality goes by path, ignoring case, and by
 * volume; the label plays no part.
 */
#include "library/LibraryEntry.h"

#include <gtest/gtest.h>

namespace
{
using orvane::LibraryEntry;

TEST (LibraryEntry, FromLine)
{
    struct Case
    {
        const char* line;
        const char* path;
        int volume;
        const char* label;
    };
    const Case cases[] = {
        { "/disks/PIANO.img", "/disks/PIANO.img", 0, "PIANO.img" }, // path only: the file name labels it
        { "/disks/set.iso\t3\tSTRINGS", "/disks/set.iso", 3, "STRINGS" },
        { "/disks/set.iso\t\tSTRINGS", "/disks/set.iso", 0, "STRINGS" }, // empty volume field
        { "/disks/set.iso\t 12abc\tX", "/disks/set.iso", 12, "X" },      // leading blanks, digits up to a letter
        { "/disks/set.iso\t-2\tX", "/disks/set.iso", -2, "X" },
        { "/disks/set.iso\tabc\tX", "/disks/set.iso", 0, "X" },
        { "/disks/set.iso\t4", "/disks/set.iso", 4, "set.iso" },            // two fields: no label yet
        { "/disks/set.iso\t4\t", "/disks/set.iso", 4, "" },                 // an empty third field is a label
        { "/disks/set.iso\t4\tLABEL\tmore", "/disks/set.iso", 4, "LABEL" }, // a fourth field is ignored
        { "", "", 0, "" },
    };
    for (const auto& c : cases)
    {
        const auto entry = LibraryEntry::fromLine (juce::String::fromUTF8 (c.line));
        EXPECT_EQ (entry.path, c.path) << c.line;
        EXPECT_EQ (entry.volume, c.volume) << c.line;
        EXPECT_EQ (entry.label, c.label) << c.line;
    }
}

TEST (LibraryEntry, ToLineRoundTripsAndFlattensLabelBreaks)
{
    const LibraryEntry entry { juce::String::fromUTF8 ("/disks/Ünïcode 🎹.img"), 7, "A\tB\r\nC" };
    // Tab, CR and LF turn into one space apiece, so "A\tB\r\nC" becomes "A B  C" with two spaces
    // before the C. Left in, the tab would end the label field early when the line is parsed back.
    EXPECT_EQ (entry.toLine(), juce::String::fromUTF8 ("/disks/Ünïcode 🎹.img\t7\tA B  C"));

    const auto back = LibraryEntry::fromLine (entry.toLine());
    EXPECT_EQ (back.path, entry.path);
    EXPECT_EQ (back.volume, 7);
    EXPECT_EQ (back.label, "A B  C");
}

TEST (LibraryEntry, EqualByPathIgnoringCaseAndVolume)
{
    const LibraryEntry entry { "/Disks/Set.ISO", 2, "ONE" };
    EXPECT_EQ (entry, (LibraryEntry { "/disks/set.iso", 2, "OTHER" }));
    // The labels agree here and differ in the check above, so the volume alone decides.
    EXPECT_NE (entry, (LibraryEntry { "/disks/set.iso", 3, "ONE" }));
    EXPECT_NE (entry, (LibraryEntry { "/disks/set2.iso", 2, "ONE" }));
}

} // namespace
