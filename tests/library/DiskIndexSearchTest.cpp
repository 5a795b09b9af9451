/*
 * Checks which names a disk index search finds, in what order, and where it stops. Each fixture
 * test fills an entry map; load() writes it as an index file, reads that into a fresh DiskIndex
 * and hands the index back for searching. The tests share one fixed file, so two of them can't run
 * at once under the same HOME, and TearDown() deletes it after each. The word test at the end
 * needs no file and calls containsAllWords() directly on byte strings.
 */
#include "library/DiskIndex.h"

#include <gtest/gtest.h>

namespace
{
using orvane::DiskIndex;
using Kind = DiskIndex::HitKind;

// Pads short lists with empty names to 16 patches and 32 tones, so a test spells out only the
// slots it cares about. Longer lists are left as they are.
orvane::IndexVolume volume (int number, const juce::String& name, juce::StringArray patches, juce::StringArray tones)
{
    while (patches.size() < 16)
        patches.add ({});
    while (tones.size() < 32)
        tones.add ({});
    return { number, name, patches, tones };
}

/** An index loaded from a hand-written index file under the test's HOME. */
class DiskIndexSearch : public ::testing::Test
{
protected:
    void TearDown() override { indexFile.deleteFile(); }

    std::unique_ptr<DiskIndex> load (const orvane::IndexEntries& entries)
    {
        indexFile.getParentDirectory().createDirectory();
        // EXPECT, because ASSERT can't be used in a function that returns a value: a failed write
        // is reported and the load still runs.
        EXPECT_TRUE (indexFile.replaceWithText (orvane::indexfile::write (entries)));
        auto index = std::make_unique<DiskIndex>();
        index->load();
        return index;
    }

    const juce::File indexFile = juce::File ("~/OrvanePlayer/OrvanePlayer-index.json");
};

// Gives each hit as "path volume kind:slot name [label]". The kind is printed as a number, so the
// expected texts also fix the enum's values: "0 1:3 Warmth String" is patch slot 3 of volume 0.
juce::StringArray describe (const std::vector<DiskIndex::Hit>& hits)
{
    juce::StringArray result;
    for (const auto& h : hits)
        result.add (h.path + " " + juce::String (h.volume) + " " + juce::String ((int) h.kind) + ":"
                    + juce::String (h.slot) + " " + h.name + " [" + h.label + "]");
    return result;
}

TEST_F (DiskIndexSearch, WordsInAnyOrderAndCaseInVolumePatchToneOrder)
{
    orvane::IndexEntries entries;
    entries["/d/strings.img"] = { "/d/strings.img",
                                  1,
                                  1,
                                  { volume (0, "Warm Strings", { "", "STRINGS WARM", "strings", "Warmth String" },
                                            { "STR WARM", "warm", "PADSTRINGS WARMER" }) } };
    entries["/d/brass.img"] = { "/d/brass.img", 1, 1, { volume (0, "BRASS", { "WARM BRASS" }, {}) } };
    entries["/d/dessert.img"] = { "/d/dessert.img",
                                  1,
                                  1,
                                  { volume (0, "DESSERT", { juce::String::fromUTF8 ("Crème Brûlée") }, {}) } };
    const auto index = load (entries);

    // Both "string" and "warm" must occur in one name, though either may sit inside a longer word,
    // as in "PADSTRINGS WARMER". "STR WARM" and "WARM BRASS" hold only one of them and are left
    // out.
    EXPECT_EQ (describe (index->search ("  strinG   wArm ", "")),
               juce::StringArray ({ "/d/strings.img 0 0:-1 Warm Strings [Warm Strings]",
                                    "/d/strings.img 0 1:1 STRINGS WARM [Warm Strings]",
                                    "/d/strings.img 0 1:3 Warmth String [Warm Strings]",
                                    "/d/strings.img 0 2:2 PADSTRINGS WARMER [Warm Strings]" }));
    EXPECT_EQ (index->search (juce::String::fromUTF8 ("BRûLéE CRèME"), "").size(), 1u); // UTF-8 names
    // Every name would contain all of no words, so a blank query has to be answered with nothing
    // explicitly.
    EXPECT_TRUE (index->search ("   ", "").empty());
    EXPECT_TRUE (index->search ("", "").empty());
}

TEST_F (DiskIndexSearch, RootIsAPlainTextPrefix)
{
    orvane::IndexEntries entries;
    for (const auto* path : { "/lib/disks/a.img", "/lib/disks2/b.img", "/lib/other/c.img", "/LIB/disks/d.img" })
        entries[path] = { path, 1, 1, { volume (0, "PIANO", {}, {}) } };
    const auto index = load (entries);

    juce::StringArray paths;
    for (const auto& hit : index->search ("piano", "/lib/disks"))
        paths.add (hit.path);
    // The sibling sharing the prefix matches too; the prefix is case-sensitive.
    EXPECT_EQ (paths, juce::StringArray ({ "/lib/disks/a.img", "/lib/disks2/b.img" }));
    EXPECT_EQ (index->search ("piano", "").size(), 4u);
}

TEST_F (DiskIndexSearch, StopsAfterTheVolumeThatReaches300)
{
    juce::StringArray patches, tones;
    for (int i = 0; i < 16; ++i)
        patches.add ("X P");
    for (int i = 0; i < 32; ++i)
        tones.add ("X T");
    orvane::IndexEntries entries;
    entries["/d/set.iso"] = { "/d/set.iso", 1, 1, {} };
    for (int v = 0; v < 10; ++v)
        entries["/d/set.iso"].volumes.push_back (volume (v, "X VOLUME", patches, tones));
    const auto index = load (entries);

    // 49 hits a volume: six make 294, the seventh is finished whole.
    const auto hits = index->search ("x", "");
    // 7 x 49 = 343 of the 490 matching names. Asserted first, since back() needs a hit to return.
    ASSERT_EQ (hits.size(), 343u);
    EXPECT_EQ (hits.back().volume, 6);
    EXPECT_EQ (hits.back().kind, Kind::tone);
    EXPECT_EQ (hits.back().slot, 31);
}

} // namespace

TEST_F (DiskIndexSearch, FoldsCaseAndNormalFormBeyondAscii)
{
    const auto utf8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
    orvane::IndexEntries entries;
    // A file name as macOS keeps it, decomposed.
    const auto klaenge = utf8 ("/d/Kla\u0308nge.hfe");
    entries[klaenge] = { klaenge,
                         1,
                         1,
                         { volume (0, utf8 ("Kla\u0308nge.hfe"), { utf8 ("Straße") },
                                   { utf8 ("Χορωδία"), utf8 ("Ёлка") }) } };
    entries["/d/c.img"] = { "/d/c.img", 1, 1, { volume (0, utf8 ("Chœur Crème.img"), {}, {}) } };
    const auto index = load (entries);

    struct Case
    {
        const char* query;
        juce::StringArray names;
    };
    // Either side may be the decomposed one: a composed query finds the decomposed file name, and
    // the last query is the reverse. Marks still count, so "KLANGE" finds nothing, and "ß" folds
    // to "ss". The expected names keep their stored spelling, as folding serves the comparison
    // only.
    const Case cases[] = {
        { "KLÄNGE", { utf8 ("Kla\u0308nge.hfe") } },
        { "kla\u0308nge", { utf8 ("Kla\u0308nge.hfe") } },
        { "KLANGE", {} },
        { "STRASSE", { utf8 ("Straße") } },
        { "ΧΟΡΩΔΊΑ", { utf8 ("Χορωδία") } },
        { "ЁЛКА", { utf8 ("Ёлка") } },
        { "CRE\u0300ME CHŒUR", { utf8 ("Chœur Crème.img") } },
    };
    for (const auto& c : cases)
    {
        juce::StringArray names;
        for (const auto& hit : index->search (utf8 (c.query), ""))
            names.add (hit.name);
        EXPECT_EQ (names.joinIntoString ("|"), c.names.joinIntoString ("|")) << c.query;
    }
}

TEST (DiskIndexWords, AWordIsFoundWhereverItStandsAndOnlyWhole)
{
    // Every place in a text longer than the blocks compared at once, up to its last byte.
    const std::string text (45, '.');
    // Lengths from 1 to 22 bytes, tried at each offset that fits: "z" at 0 to 44, the longest at 0
    // to 23. None contains an "x", so adding that word must turn the match into a miss.
    for (const std::string word : { "z", "zq", "piano", "zzzz", "a0123456789abcdefghijk" })
        for (size_t at = 0; at + word.size() <= text.size(); ++at)
        {
            auto placed = text;
            placed.replace (at, word.size(), word);
            EXPECT_TRUE (DiskIndex::containsAllWords ({ juce::String (word) }, placed)) << word << " at " << at;
            EXPECT_FALSE (DiskIndex::containsAllWords ({ juce::String (word), "x" }, placed)) << word << " at " << at;
        }

    // Its first and last letters in place, another between them.
    EXPECT_FALSE (DiskIndex::containsAllWords ({ "piano" }, std::string (20, '.') + "pixno" + std::string (20, '.')));
    EXPECT_FALSE (DiskIndex::containsAllWords ({ "piano" }, std::string ("pian")));
    EXPECT_TRUE (DiskIndex::containsAllWords ({ "pad", "warm" }, std::string ("warm pad")));
}
