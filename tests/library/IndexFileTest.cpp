/*
 * Pins down the index file's JSON: the exact text written, what is recovered from it, and what
 * survives damage or an older writer. Many tests pass entries through write() and read() and
 * compare the two maps, with expectSame() or by single fields; others feed hand-made JSON to
 * read(). Its result has two kinds of failure to keep apart: no value when the text is refused
 * whole or the read is given up, and a value lacking some entries when only those were bad. The
 * remaining tests cover the size limit and reading from disk in pieces.
 */
#include "library/IndexFile.h"

#include <gtest/gtest.h>

namespace
{
namespace indexfile = orvane::indexfile;
using orvane::IndexEntries;
using orvane::IndexEntry;
using orvane::IndexVolume;

// Leaves every third name empty, starting with the first: "", P1, P2, "", P4 and so on. A reader
// that dropped blanks would shift the later slots and fail the comparison.
juce::StringArray names (const juce::String& prefix, int count)
{
    juce::StringArray result;
    for (int i = 0; i < count; ++i)
        result.add (i % 3 == 0 ? juce::String() : prefix + juce::String (i));
    return result;
}

IndexEntries sampleEntries()
{
    const auto emoji = juce::String::fromUTF8 ("/disks/🎹 Ünïcödé/set \"one\" \\ \t.iso");
    IndexEntries entries;
    entries["/disks/a.img"] = { "/disks/a.img",
                                1700000000123,
                                737280,
                                { { 0, "a.img", names ("P", 16), names ("T", 32) } } };
    entries[emoji] = { emoji,
                       1,
                       2,
                       { { 3, juce::String::fromUTF8 ("CAFÉ 𝄞\n"), names ("P", 16), names ("T", 32) },
                         { 9, "", names ("Q", 16), names ("U", 32) } } };
    // A file without volumes is an entry too and has to survive the round trip.
    entries["/disks/junk.img"] = { "/disks/junk.img", 5, 6, {} };
    return entries;
}

// Walks both maps in step, testing only a's end, so the sizes must be asserted equal first. A
// failed ASSERT leaves this helper but not the calling test. The device is not compared here.
void expectSame (const IndexEntries& a, const IndexEntries& b)
{
    ASSERT_EQ (a.size(), b.size());
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    {
        EXPECT_EQ (i->first, j->first);
        EXPECT_EQ (i->second.path, j->second.path);
        EXPECT_EQ (i->second.modified, j->second.modified);
        EXPECT_EQ (i->second.size, j->second.size);
        ASSERT_EQ (i->second.volumes.size(), j->second.volumes.size());
        for (size_t v = 0; v < i->second.volumes.size(); ++v)
        {
            EXPECT_EQ (i->second.volumes[v].volume, j->second.volumes[v].volume);
            EXPECT_EQ (i->second.volumes[v].name(), j->second.volumes[v].name());
            EXPECT_EQ (i->second.volumes[v].patches(), j->second.volumes[v].patches());
            EXPECT_EQ (i->second.volumes[v].tones(), j->second.volumes[v].tones());
        }
    }
}

TEST (IndexFile, WritesOneLineWithTheKeysInOrder)
{
    IndexEntries entries;
    juce::StringArray patches, tones;
    patches.add ("PIANO");
    for (int i = 1; i < 16; ++i)
        patches.add ({});
    for (int i = 0; i < 32; ++i)
        tones.add ({});
    entries["/d/a.img"] = { "/d/a.img", 1700000000123, 737280, { { 0, "a.img", patches, tones } } };
    entries["/d/b.img"] = { "/d/b.img", 0, 10, {} };

    // Each blank brings its own leading comma, so the first name is written out separately:
    // "PIANO" and 15 blanks make 16 patches, one blank and 31 more make 32 tones.
    const auto emptyNames = [] (int count) { return juce::String::repeatedString (",\"\"", count); };
    EXPECT_EQ (indexfile::write (entries),
               "{\"version\":1,\"files\":["
               "{\"path\":\"/d/a.img\",\"modified\":1700000000123,\"size\":737280,\"volumes\":["
               "{\"volume\":0,\"name\":\"a.img\",\"patches\":[\"PIANO\""
                   + emptyNames (15) + "],\"tones\":[\"\"" + emptyNames (31)
                   + "]}]},"
                     "{\"path\":\"/d/b.img\",\"modified\":0,\"size\":10,\"volumes\":[]}]}");
}

TEST (IndexFile, ReadsBackWhatItWrites)
{
    const auto entries = sampleEntries();
    const auto text = indexfile::write (entries);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains (juce::String::fromUTF8 ("🎹"))); // UTF-8 as it stands, no surrogate escapes
    expectSame (indexfile::read (text).value(), entries);
}

TEST (IndexFile, DamagedTextKeepsOnlyWellFormedEntries)
{
    // A complete volume reaches the deepest nesting a valid file has: root, files, file, volumes,
    // volume, patches make six levels. One more array inside the patches makes seven, and the text
    // is refused whole.
    const juce::String v1 = "{\"volume\":1,\"name\":\"V\",\"patches\":[],\"tones\":[]}";
    struct Case
    {
        const char* what;
        juce::String text;
        juce::StringArray paths;
    };
    // Damage inside one file object costs that file alone, while damage to the text around the
    // files costs them all. Sizes and times must be whole numbers within 64 bits: 18 digits fit
    // below 9223372036854775807, 22 don't. The order matters up to "a path twice", which is
    // fetched by its index 9 further down; new cases belong after it.
    const Case cases[] = {
        { "not JSON", "{\"version\":1,\"files\":[", {} },
        { "empty", "", {} },
        { "files not an array", "{\"files\":{\"path\":\"/d/a.img\"}}", {} },
        { "root an array", "[{\"path\":\"/d/a.img\"}]", {} },
        { "file not an object", "{\"files\":[1,\"/d/x.img\",{\"path\":\"/d/a.img\"}]}", { "/d/a.img" } },
        { "path not a string", "{\"files\":[{\"path\":5},{\"path\":\"/d/a.img\"}]}", { "/d/a.img" } },
        { "relative path",
          "{\"files\":[{\"path\":\"disks/a.img\"},{\"path\":\"a.img\"},{\"path\":\"/d/b.img\"}]}",
          { "/d/b.img" } },
        { "modified a string",
          "{\"files\":[{\"path\":\"/d/a.img\",\"modified\":\"1\"},{\"path\":\"/d/b.img\"}]}",
          { "/d/b.img" } },
        { "volumes an object",
          "{\"files\":[{\"path\":\"/d/a.img\",\"volumes\":{}},{\"path\":\"/d/b.img\",\"volumes\":[]}]}",
          { "/d/b.img" } },
        { "a path twice",
          "{\"files\":[{\"path\":\"/d/a.img\",\"size\":1},{\"path\":\"/d/a.img\",\"size\":2}]}",
          { "/d/a.img" } },
        { "six levels", "{\"files\":[{\"path\":\"/d/a.img\",\"volumes\":[" + v1 + "]}]}", { "/d/a.img" } },
        { "seven levels", "{\"files\":[{\"path\":\"/d/a.img\",\"volumes\":[{\"patches\":[[]]}]}]}", {} },
        { "deep brackets", juce::String::repeatedString ("[", 200000), {} },
        { "brackets after a single-quoted quote", "['\"'," + juce::String::repeatedString ("[", 200000), {} },
        { "brackets inside a string",
          "{\"files\":[{\"path\":\"/d/[[[[[[[[{{{{\\\"]]]\"}]}",
          { "/d/[[[[[[[[{{{{\"]]]" } },
        // Numbers that are no 64-bit integer are JSON still: only the file holding them is passed over.
        { "18 digits", "{\"files\":[{\"path\":\"/d/a.img\",\"size\":999999999999999999}]}", { "/d/a.img" } },
        { "22 digits", "{\"files\":[{\"path\":\"/d/a.img\",\"size\":7777777777777777777777}]}", {} },
        { "an exponent", "{\"files\":[{\"path\":\"/d/a.img\",\"size\":0e9359193591}]}", {} },
        { "a fraction", "{\"files\":[{\"path\":\"/d/a.img\",\"size\":1.5}]}", {} },
        { "a negative time", "{\"files\":[{\"path\":\"/d/a.img\",\"modified\":-5}]}", { "/d/a.img" } },
        { "a minus before a letter", "{\"files\":[{\"path\":\"/d/a.img\",\"modified\":-x}]}", {} },
        { "a minus at the end", "[-", {} },
        { "digits in a string",
          "{\"files\":[{\"path\":\"/d/7777777777777777777777.5e9\"}]}",
          { "/d/7777777777777777777777.5e9" } },
        // The files are parsed one by one: what tells one from the next is outside strings only.
        { "spaces and line breaks",
          "{ \"version\" : 1 ,\n \"files\" :\n[ {\"path\":\"/d/a.img\"} ,\n\t{\"path\":\"/d/b.img\"} ]\n}",
          { "/d/a.img", "/d/b.img" } },
        { "commas and brackets in strings",
          "{\"files\":[{\"path\":\"/d/a,]}.img\"},{\"path\":\"/d/b\\\",[.img\"}]}",
          { "/d/a,]}.img", "/d/b\",[.img" } },
        { "files inside another member",
          "{\"x\":{\"files\":[{\"path\":\"/d/x.img\"}]},\"files\":[{\"path\":\"/d/a.img\"}]}",
          { "/d/a.img" } },
        { "files twice", "{\"files\":[{\"path\":\"/d/x.img\"}],\"files\":[{\"path\":\"/d/a.img\"}]}", { "/d/a.img" } },
        { "a damaged file among good ones",
          "{\"files\":[{\"path\":\"/d/a.img\"},{\"path\":},{\"path\":\"/d/b.img\"}]}",
          { "/d/a.img", "/d/b.img" } },
        { "damage after the files", "{\"files\":[{\"path\":\"/d/a.img\"}],\"x\":}", {} },
    };
    for (const auto& c : cases)
    {
        juce::StringArray got;
        // value_or() turns a refused text into an empty map, so this loop can't tell the two
        // apart; the checks after it do. It also returns the map by value, which keeps it alive
        // for the whole loop.
        for (const auto& [path, entry] : indexfile::read (c.text).value_or (orvane::IndexEntries()))
            got.add (path);
        EXPECT_EQ (got, c.paths) << c.what;
    }

    // Text refused whole is told from a well-formed index without files: a save must not
    // take it for another host's empty index.
    const auto textOf = [&cases] (const char* what)
    {
        return std::find_if (std::begin (cases), std::end (cases),
                             [what] (const Case& c) { return juce::String (c.what) == what; })
            ->text;
    };
    for (const auto* what : { "not JSON", "empty", "root an array", "seven levels", "deep brackets" })
        EXPECT_FALSE (indexfile::read (textOf (what)).has_value()) << what;
    // This text is sound JSON that merely lists no usable files, so it gives a value with no
    // entries.
    EXPECT_TRUE (indexfile::read (textOf ("files not an array")).has_value());

    const auto twice = indexfile::read (cases[9].text).value();
    EXPECT_EQ (twice.at ("/d/a.img").size, 2); // the later object wins
}

TEST (IndexFile, AStringCutShortByABackslashIsReadWithinTheText)
{
    // Exactly the bytes, no terminator after them: a read beyond is caught by the sanitizer.
    const std::vector<char> text { '{', '"', 'f', 'i', 'l', '\\' };
    // The text ends right after a backslash, so the reader has to check the length before it looks
    // for the escaped character.
    EXPECT_FALSE (indexfile::read (text.data(), text.size()).has_value());
}

TEST (IndexFile, AReadAsksBetweenFilesAndAReadGivenUpGivesNothing)
{
    IndexEntries entries;
    for (int i = 0; i < 20; ++i)
    {
        const auto path = "/disks/" + juce::String (i) + ".img";
        entries[path] = { path, i, i, { { 0, "V", names ("P", 16), names ("T", 32) } } };
    }
    const auto text = indexfile::write (entries);

    int asked = 0;
    // The callback stops the read by returning true. This one never does and only counts: at least
    // one call for each of the 20 files.
    const auto whole = indexfile::read (text, [&asked] { return ++asked < 0; });
    ASSERT_TRUE (whole.has_value());
    EXPECT_EQ (whole->size(), 20u);
    EXPECT_GE (asked, 20);

    asked = 0;
    // Stops at the fifth call. The files read by then are not handed out, as a partial map would
    // look like a complete index.
    EXPECT_FALSE (indexfile::read (text, [&asked] { return ++asked == 5; }).has_value());
    EXPECT_EQ (asked, 5); // no file read after the stop
}

TEST (IndexFile, VolumesKeepExactly16PatchAnd32ToneNames)
{
    juce::String patches, tones;
    for (int i = 0; i < 20; ++i)
        patches << (i > 0 ? "," : "") << "\"P" << i << "\"";
    const auto text = "{\"files\":[{\"path\":\"/d/a.img\",\"volumes\":["
                      "{\"volume\":2,\"name\":\"N\",\"patches\":["
                      + patches
                      + "],\"tones\":[\"T0\",7,\"T2\"]},"
                        "{\"volume\":\"x\",\"name\":\"BAD\"},{\"name\":\"DEFAULTS\"},[]]}]}";

    const auto entries = indexfile::read (text).value();
    const auto& volumes = entries.at ("/d/a.img").volumes;
    // Asserted before the indexing below. The object without a number is kept, with volume 0 and
    // blank names, because a missing member gets a default while a wrongly typed one rejects the
    // volume.
    ASSERT_EQ (volumes.size(), 2u); // the wrongly typed volume and the array are skipped
    EXPECT_EQ (volumes[0].volume, 2);
    // Of the 20 names P0 to P19 the last four are dropped; the three tones are filled up with
    // blanks to 32.
    ASSERT_EQ (volumes[0].patches().size(), 16);
    EXPECT_EQ (volumes[0].patch (15), "P15");
    ASSERT_EQ (volumes[0].tones().size(), 32);
    EXPECT_EQ (volumes[0].tone (0), "T0");
    EXPECT_EQ (volumes[0].tone (1), ""); // not a string: empty, the slots stay in place
    EXPECT_EQ (volumes[0].tone (2), "T2");
    EXPECT_EQ (volumes[0].tone (31), "");
    EXPECT_EQ (volumes[1].name(), "DEFAULTS");
    EXPECT_EQ (volumes[1].volume, 0);
    EXPECT_EQ (volumes[1].patches().size(), 16);
}

/** The file as JUCE's JSON writer made it in older versions: spaces after colons and commas,
    characters beyond ASCII as escapes, those beyond U+FFFF as pairs. */
juce::String writtenByJuce (const IndexEntries& entries)
{
    juce::Array<juce::var> files;
    for (const auto& [path, entry] : entries)
    {
        juce::Array<juce::var> volumes;
        for (const auto& volume : entry.volumes)
        {
            // The var made from this pointer takes shared ownership, so nothing here has to be
            // deleted.
            auto* v = new juce::DynamicObject();
            v->setProperty ("volume", volume.volume);
            v->setProperty ("name", volume.name());
            v->setProperty ("patches", juce::var (volume.patches()));
            v->setProperty ("tones", juce::var (volume.tones()));
            volumes.add (juce::var (v));
        }
        auto* file = new juce::DynamicObject();
        file->setProperty ("path", entry.path);
        file->setProperty ("modified", entry.modified);
        file->setProperty ("size", entry.size);
        file->setProperty ("volumes", volumes);
        files.add (juce::var (file));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty ("version", 1);
    root->setProperty ("files", files);
    return juce::JSON::toString (juce::var (root), true);
}

TEST (IndexFile, ReadsWhatJuceWroteInOlderVersions)
{
    auto entries = sampleEntries();
    auto& volume = entries.begin()->second.volumes[0];
    auto tones = volume.tones();
    // JUCE writes the bell character as \a, which standard JSON doesn't have, so the reader must
    // accept it as an extra.
    tones.set (1, "BELL\a/\"1\"");
    volume = { volume.volume, volume.name(), volume.patches(), tones };
    const auto text = writtenByJuce (entries);
    // Makes sure the text really holds the old forms; without them the comparison would pass and
    // prove nothing. U+1F3B9 less 0x10000 is 0xF3B9, whose upper bits 0x3C give d83c and lower ten
    // bits 0x3B9 give dfb9.
    ASSERT_TRUE (text.contains ("\\ud83c\\udfb9")); // the pair of escapes
    ASSERT_TRUE (text.contains ("\\a"));
    expectSame (indexfile::read (text).value(), entries);
}

TEST (IndexFile, ALostEscapeOrAnUnpairedHalfReadsAsAReplacementCharacter)
{
    const auto read = indexfile::read (
        "{\"files\":[{\"path\":\"/d/\\ud83c.img\"},{\"path\":\"/e/\\udfb9\\u0000.img\"}]}");
    ASSERT_TRUE (read.has_value());
    const auto replacement = juce::String::charToString ((juce::juce_wchar) 0xFFFD);
    EXPECT_EQ (read->count ("/d/" + replacement + ".img"), 1u);
    EXPECT_EQ (read->count ("/e/" + replacement + replacement + ".img"), 1u);
}

TEST (IndexFile, WhatItWritesItReadsEvenFromANameWithAStraySurrogate)
{
    const auto path = "/d/" + juce::String::charToString ((juce::juce_wchar) 0xD800) + ".img";
    const auto read = indexfile::read (indexfile::write ({ { path, { path, 1, 2, {} } } }));
    ASSERT_TRUE (read.has_value());
    // Only the count is checked: the surrogate is no valid character, so the path need not come
    // back the same, but the entry must not be lost.
    EXPECT_EQ (read->size(), 1u);
}

TEST (IndexFile, TheLimitHoldsAQuarterOfAMillionVolumesOfFullNames)
{
    // One volume a file, the most a volume's names can take, under a path of 200 characters.
    const auto full = [] (int length, int count)
    {
        juce::StringArray names;
        for (int i = 0; i < count; ++i)
            names.add (juce::String::repeatedString ("W", length));
        return names;
    };
    const auto path = "/" + juce::String::repeatedString ("d", 199);
    // The device is set because its key is written only when known, and the largest entry has to
    // include it.
    const IndexEntry entry { path,
                             1700000000000,
                             737280,
                             { { 0, "DISK NAME.img", full (12, 16), full (8, 32) } },
                             2049 };
    EXPECT_LE (250000 * indexfile::bytesOf (entry) + indexfile::emptyFileBytes, indexfile::maxFileBytes);
    // An entry's size includes the comma that parts it from the next, which a file with a single
    // entry doesn't have; hence the + 1. Summed over many entries this counts one comma too many,
    // so the estimate stays on the high side.
    EXPECT_EQ (indexfile::bytesOf (entry), (juce::int64) indexfile::write ({ { path, entry } }).getNumBytesAsUTF8() + 1
                                               - indexfile::emptyFileBytes);
}

TEST (IndexFile, AFileReadPieceByPieceGivesWhatItsWholeTextGives)
{
    // Far more than one piece of the read, with an entry larger than a piece, entries across
    // the pieces' edges, names of every case and a damaged entry past the first piece.
    IndexEntries entries;
    for (int i = 0; i < 3000; ++i)
    {
        const auto path = "/disks/set " + juce::String (i).paddedLeft ('0', 4) + "/Disk.img";
        // Entry 1500 gets a name of 5 x 80000 = 400000 characters, to outgrow a single piece.
        const auto name = i == 1500 ? juce::String::repeatedString ("LONG ", 80000) : "Disk " + juce::String (i);
        entries[path] = { path,
                          i,
                          737280,
                          { { 0, name, { "PIANO " + juce::String (i), "warm pad", juce::String::fromUTF8 ("ÄRGER ä") },
                              { "a\tb", "", "Tone" } } } };
    }
    const auto written = indexfile::write (entries);
    const auto damageAt = written.indexOf ("\"path\":\"/disks/set 2000");
    // Puts a broken object in front of entry 2000 and leaves that entry whole. The first part ends
    // in "{", which the inserted text completes to {"path":}, and the rest starts one character
    // early to repeat the "{". All 3000 entries must therefore still be read.
    const auto text = written.substring (0, damageAt) + "\"path\":}," + written.substring (damageAt - 1);

    const juce::File file ("~/index piece by piece.json");
    ASSERT_TRUE (file.replaceWithText (text));
    const auto read = indexfile::readFile (file);
    // Deleted before the checks, so that a failed ASSERT doesn't leave the file in HOME.
    file.deleteFile();
    ASSERT_EQ (read.state, indexfile::FileState::read);
    expectSame (read.entries, indexfile::read (text).value());
    expectSame (read.entries, entries);
}

TEST (IndexFile, TheDeviceIsWrittenLastAndReadBackWhenKnown)
{
    IndexEntries entries;
    entries["/d/a.img"] = { "/d/a.img", 1, 2, {}, 2049 };
    entries["/d/b.img"] = { "/d/b.img", 1, 2, {}, 0 };
    const auto text = indexfile::write (entries);
    EXPECT_TRUE (text.contains ("\"volumes\":[],\"device\":2049}"));
    // First and last position agree only if the key occurs once, and the check above has already
    // found it for a.img. For b.img it is left out and reads back as 0.
    EXPECT_EQ (text.indexOf ("device"), text.lastIndexOf ("device")); // not for an unknown one
    const auto read = indexfile::read (text).value();
    EXPECT_EQ (read.at ("/d/a.img").device, 2049);
    EXPECT_EQ (read.at ("/d/b.img").device, 0);
}

} // namespace
