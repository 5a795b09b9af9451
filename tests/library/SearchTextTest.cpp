/*
 * Checks that searchForm brings a name to one lower-case, composed form, so that spellings
 * differing in case or Unicode normal form compare equal. A table covers several scripts, and a
 * second test makes sure that folding does not go as far as dropping the marks.
 */
#include "library/SearchText.h"

#include <gtest/gtest.h>

namespace
{
// A juce::String built straight from a char pointer expects ASCII, so names with other letters
// must be decoded as UTF-8 here.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

TEST (SearchText, OneFormForEveryCaseAndBothNormalForms)
{
    // Each row: the form, then the same name in other cases and normal forms.
    const std::vector<std::vector<const char*>> rows = {
        { "klänge", "Klänge", "KLÄNGE", "Kla\u0308nge", "KLA\u0308NGE" },
        { "strasse", "Straße", "STRASSE", "STRAẞE" },
        { "grösse", "Größe", "GRÖSSE", "Gro\u0308ße" },
        { "crème brûlée", "Crème Brûlée", "CRÈME BRÛLÉE", "Cre\u0300me Bru\u0302le\u0301e" },
        { "œuvre ça", "Œuvre Ça", "Œuvre C\u0327a" },
        { "χορωδία", "Χορωδία", "ΧΟΡΩΔΊΑ", "Χορωδι\u0301α", "ΧΟΡΩΔΙ\u0301Α" },
        { "φωνεσ", "φωνες", "ΦΩΝΕΣ" }, // final sigma
        { "ёлка", "Ёлка", "ЁЛКА", "Е\u0308лка" },
        { "хор йога", "Хор Йога", "ХОР ЙОГА", "Хор И\u0306ога" },
        { "ệ", "Ệ", "e\u0323\u0302", "e\u0302\u0323", "E\u0323\u0302" }, // marks in either order
        { "한국", "\u1112\u1161\u11AB\u1100\u116E\u11A8" },              // Hangul as macOS keeps it
        { "pad 7 #2", "PAD 7 #2" },
    };
    // The form in row[0] is passed through as well, so folding a folded name must change nothing.
    for (const auto& row : rows)
        for (const auto* name : row)
            EXPECT_EQ (orvane::searchForm (utf8 (name)), utf8 (row[0])) << name;
}

TEST (SearchText, LettersWithMarksStayApartFromTheirBase)
{
    EXPECT_NE (orvane::searchForm (utf8 ("Klänge")), orvane::searchForm ("KLANGE"));
    // In decomposed form the plain letters "kla" would stand before the mark and match, so the
    // result has to be composed.
    EXPECT_FALSE (orvane::searchForm (utf8 ("Kla\u0308nge")).contains ("kla"));
    EXPECT_FALSE (orvane::searchForm (utf8 ("Ёлка")).contains (utf8 ("е")));
}
} // namespace
