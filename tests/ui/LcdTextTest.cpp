/*
 * Checks the helpers that turn disk values into display text, the key counts of a patch, and the
 * badge that draws text inverted on a canvas. The text helpers give a fixed fallback for values
 * out of range, and their widths count characters, not bytes. The badge test reads the glyphs back
 * from the dots.
 */
#include "ui/LcdText.h"

#include "support/LcdTextReader.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

// The octave is key / 12 - 1 and the name follows key % 12: 70 gives octave 4 and remainder 10,
// A#.
TEST (LcdText, NoteNamesCoverTheMidiRangeOnly)
{
    const std::pair<int, const char*> cases[] = {
        { 0, "C-1" }, { 1, "C#-1" }, { 60, "C4" }, { 70, "A#4" }, { 127, "G9" }, { -1, "" }, { 128, "" },
    };
    for (auto [key, name] : cases)
        EXPECT_EQ (ui::noteName (key), name) << key;
}

TEST (LcdText, NamesOfOutOfRangeValuesAreQuestionMarks)
{
    EXPECT_EQ (ui::loopModeName (2), "1SHOT");
    EXPECT_EQ (ui::loopModeName (3), "REV");
    EXPECT_EQ (ui::structureName (0), "Norm");
    EXPECT_EQ (ui::structureName (4), "Uni");
    for (auto bad : { -1, 4, 255 })
        EXPECT_EQ (ui::loopModeName (bad), "?") << bad;
    // Structures have one more valid value than loop modes, so 4 is a name here and out of range
    // above.
    for (auto bad : { -1, 5, 255 })
        EXPECT_EQ (ui::structureName (bad), "?") << bad;
    EXPECT_EQ (ui::partLetter (0), "A");
    EXPECT_EQ (ui::partLetter (7), "H");
}

TEST (LcdText, FixedWidthCutsAndPadsByCharacters)
{
    // The two-byte "\xc3\x84" is one character.
    const auto umlaut = juce::String (juce::CharPointer_UTF8 ("\xc3\x84"
                                                              "BC"));
    // The literal is split because B and C are hex digits and would otherwise join the escape
    // before them. Its three characters need five spaces to fill eight.
    EXPECT_EQ (ui::fixed8 (umlaut), umlaut + "     ");
    EXPECT_EQ (ui::fixed8 (umlaut + "DEFGHIJ"), umlaut + "DEFGH");
    EXPECT_EQ (ui::fixed8 (""), "        ");
    EXPECT_EQ (ui::firstChars (umlaut, 1).getNumBytesAsUTF8(), 2u);
    EXPECT_EQ (ui::firstChars ("AB", 5), "AB");
}

// A line breaks when the next whole word would take it past 39: 38 + 1 + 1 = 40 breaks, 37 + 1 + 1
// = 39 fits. A word longer than a line is cut at 39 and its rest is dropped, not carried over.
TEST (LcdText, WrapWordsBreaksAt39AndKeepsEmptyWords)
{
    const auto word38 = juce::String::repeatedString ("W", 38);
    const auto word50 = juce::String::repeatedString ("X", 50);

    struct Case
    {
        juce::String text;
        juce::StringArray lines;
    };
    const Case cases[] = {
        { "", {} },
        { "AB CD", { "AB CD" } },
        { "A  B", { "A  B" } }, // a double space is an empty word between two joins
        { word38 + " C", { word38, "C" } },
        { word38.substring (1) + " C", { word38.substring (1) + " C" } }, // exactly 39
        { word50, { word50.substring (0, 39) } },
        { "A " + word50, { "A", word50.substring (0, 39) } }, // the full length decides the break
    };
    for (const auto& c : cases)
        EXPECT_EQ (ui::wrapWords (c.text), c.lines) << c.text;
}

TEST (LcdText, KeyCountsSplitRomAndPresentRamTones)
{
    orvane::test::MemoryImageBuilder builder;
    builder.tone (0);

    std::string error;
    auto memory = orvane::memory::SoundMemory::fromImage (builder.build(), error, true);
    ASSERT_NE (memory, nullptr) << error;

    orvane::memory::Patch patch;
    // Without this, whatever a new Patch holds in its key map could add to the counts.
    std::fill (std::begin (patch.keymapA), std::end (patch.keymapA), uint8_t { 200 }); // no tone
    patch.keymapA[0] = 0;                                                              // present RAM tone
    patch.keymapA[1] = 5;                                                              // absent RAM tone
    patch.keymapA[2] = 32;                                                             // ROM tones, both ends
    patch.keymapA[3] = 95;
    patch.keymapA[4] = 96; // past the ROM range
    patch.keymapB[5] = 33; // layer B is not counted

    EXPECT_EQ (ui::countRomToneKeys (patch), 2);
    EXPECT_EQ (ui::countRamToneKeys (*memory, patch), 1);
}

// The box starts one row above the given y and is 9 rows high; the text starts one dot in. At 6
// dots a character, VAL takes dots 4 to 21 and the fourth character starts at 22, the last column
// of the box.
TEST (LcdCanvas, BadgeLightsItsBoxAndDrawsTheTextUnlitUncut)
{
    ui::LcdCanvas canvas;
    canvas.resize (40, 20);
    canvas.drawBadge (3, 5, 20, "VAL:16");

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // Inside the box lit background and unlit glyph dots mix, so the loop checks only the
            // outside.
            const bool inBox = x >= 3 && x <= 22 && y >= 4 && y <= 12;
            if (! inBox)
            {
                EXPECT_FALSE (canvas.getDot (x, y)) << x << "," << y;
            }
        }

    EXPECT_TRUE (canvas.getDot (3, 4));
    EXPECT_TRUE (canvas.getDot (22, 12));
    // The text runs past the box: the cut-off glyphs leave the clear canvas clear.
    EXPECT_EQ (LcdTextReader (canvas, false).read (4, 5, 3), "VAL");
}
