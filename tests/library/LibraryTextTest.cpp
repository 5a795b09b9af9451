/*
 * Checks the text behind the library panel: the tag for a disk image, the helpers that tidy and
 * fit a line, and an inverted line drawn on an LCD canvas. The functions are called on the class
 * itself, so no panel is built. The tag cases write real files because size can matter as well as
 * extension; the drawing case reads its dots back as text.
 */
#include "library/LibraryPanel.h"

#include "support/LcdTextReader.h"

#include <gtest/gtest.h>

using lt = ui::LibraryPanel;

TEST (LibraryText, ImageTagByExtensionThenSize)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    struct Case
    {
        const char* name;
        juce::int64 bytes;
        const char* tag;
    };
    // HFE keeps its tag above the floppy limit and BIG.ISO counts as a CD, so the extension is
    // matched without regard to case and comes before size.
    const Case cases[] = {
        { "disk.img", 737280, "" },                                   // a raw floppy
        { "disk.img", 0x2D0000, "" },                                 // the largest size that still counts as a floppy
        { "disk.img", 0x2D0001, "HD" }, { "big.bin", 1474560, "CD" }, // bin is a CD whatever its size
        { "BIG.ISO", 10, "CD" },        { "x.nrg", 10, "CD" },        { "d.hfe", 0x300000, "HFE" },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getFile().getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (std::vector<char> (static_cast<size_t> (c.bytes)).data(),
                                           static_cast<size_t> (c.bytes)));
        EXPECT_EQ (lt::imageTag (file), c.tag) << c.name << " " << c.bytes;
    }
    // TemporaryFile can't delete a folder that still has files in it, so they go first.
    folder.getFile().deleteRecursively();
}

TEST (LibraryText, TextHelpers)
{
    EXPECT_EQ (lt::squeezeSpaces ("  PIANO   1  A "), "PIANO 1 A");
    EXPECT_EQ (lt::squeezeSpaces ("   "), "");
    EXPECT_EQ (lt::squeezeSpaces ("ONE"), "ONE");

    EXPECT_EQ (lt::formatSeconds (1.5), "1.5S");
    EXPECT_EQ (lt::formatSeconds (2.0), "2.0S");
    EXPECT_EQ (lt::formatSeconds (0.26), "0.3S");

    EXPECT_EQ (lt::twoDigits (3), "03");
    EXPECT_EQ (lt::twoDigits (12), "12");
    EXPECT_EQ (lt::twoDigits (123), "123");

    // Counts are characters: the two-byte "\xc3\x84" is one.
    const auto umlaut = juce::String (juce::CharPointer_UTF8 ("\xc3\x84"
                                                              "BC"));
    // The umlaut string is three characters in four bytes: at width 4 it still needs one space,
    // which a byte count would leave out.
    EXPECT_EQ (lt::fitText ("PIANO", 8), "PIANO   ");
    EXPECT_EQ (lt::fitText ("STRINGS LONG", 8), "STRINGS ");
    EXPECT_EQ (lt::fitText (umlaut, 4), umlaut + " ");
    EXPECT_EQ (lt::fitText (umlaut, 2), umlaut.substring (0, 2));
}

TEST (LibraryText, InvertedLineSpansTheWidth)
{
    ui::LcdCanvas canvas;
    canvas.resize (60, 20);
    lt::drawInvertedLine (canvas, 5, 50, "LOAD");

    EXPECT_EQ (LcdTextReader (canvas, false).read (1, 5, 8), "LOAD    ");
    for (int y = 0; y < 20; ++y)
    {
        // The band starts one row above the text's y of 5. Its end columns, 0 and 49, are checked
        // because letters interrupt the columns between.
        const bool inBand = y >= 4 && y <= 12;
        EXPECT_EQ (canvas.getDot (0, y), inBand) << y;
        EXPECT_EQ (canvas.getDot (49, y), inBand) << y;
        EXPECT_FALSE (canvas.getDot (50, y)) << y;
    }
}
