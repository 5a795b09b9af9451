/*
 * Checks a test for well-formed UTF-8 and a function that appends bytes to a string with broken
 * pieces replaced by U+FFFD. Both are driven by tables whose row names are printed on failure. The
 * bytes go in as pointer and length, so a NUL counts as text.
 */
#include "plugin/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

TEST (Utf8Text, TakesOnlyTheShortestFormOfEachCharacter)
{
    const struct
    {
        const char* name;
        // Rows with a NUL give their length, since the literal would otherwise end there. The
        // split literals keep the letter a from being read as another hex digit.
        std::string bytes;
        bool wellFormed;
    } cases[] = {
        { "ASCII and a NUL", std::string ("a\0b", 3), true },
        { "two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9", true },
        { "the edges of each length", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
          true },
        { "overlong two bytes", "\xC0\xAF", false },
        { "overlong three bytes", "\xE0\x9D\xBA", false },
        { "overlong four bytes", "\xF0\x8F\xBF\xBF", false },
        { "a surrogate", "\xED\xA0\x80", false },
        { "past U+10FFFF", "\xF4\x90\x80\x80", false },
        { "a lead byte that never starts a character", "\xF8\x88\x80\x80\x80", false },
        { "a lone continuation byte", "a\x80", false },
        { "a character cut at the end", "a\xE2\x82", false },
        { "a character cut by an ASCII byte",
          "\xE2\x82"
          "a",
          false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (orvane::isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.wellFormed) << c.name;
}

TEST (Utf8Text, ReplacesEachBrokenPieceWithOneReplacementCharacter)
{
    const struct
    {
        const char* name;
        std::string bytes;
        // E2 82 is a valid start cut short and gives one replacement; ED can't be followed by A0,
        // so ED A0 80 gives three.
        std::string appended;
    } cases[] = {
        { "well-formed, NUL kept", std::string ("a\0\xC3\xA9", 4), std::string ("a\0\xC3\xA9", 4) },
        { "a Latin-1 letter", "Kl\xE4nge", "Kl\xEF\xBF\xBDnge" },
        { "a character cut by an ASCII byte",
          "\xE2\x82"
          "a",
          "\xEF\xBF\xBD"
          "a" },
        { "a character cut at the end", "a\xF0\x9F\x8E", "a\xEF\xBF\xBD" },
        { "an overlong form, byte by byte", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
    };
    for (const auto& c : cases)
    {
        // The leading x shows that the text already there is kept.
        std::string out ("x");
        orvane::appendWellFormedUtf8 (out, c.bytes.data(), c.bytes.size());
        EXPECT_EQ (out, "x" + c.appended) << c.name;
    }
}
