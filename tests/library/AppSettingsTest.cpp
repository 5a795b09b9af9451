/*
 * Checks the settings store at two levels: the text reader and writer on bytes in memory, and the
 * settings object on a real file in the temporary home folder. Most object cases change values
 * through one object, then look at the file with the framework's XML parser or with a second
 * object, which stands in for another host or a restart. Later cases put damaged files, links,
 * FIFOs, a held lock and a full disk in the way, and look at what is kept, what is set aside and
 * what the user is told. The last groups start child processes that save at the same time, held
 * back by marker files until all of them are ready.
 */
#include "library/AppSettings.h"
#include "platform/FileLock.h"
#include "platform/WholeFiles.h"
#include "support/ChildRoutine.h"
#include "support/NearlyFullSettings.h"
#include "support/RunOrGiveUp.h"
#include "support/SmallTmpfs.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

#include <filesystem>
#include <sys/stat.h>

namespace
{
using orvane::AppSettings;
using orvane::LibraryEntry;
using orvane::SettingsValues;
namespace settingsfile = orvane::settingsfile;

/** Starts each case without a settings file; the test binary's HOME is a temporary folder. */
class AppSettingsTest : public ::testing::Test
{
protected:
    // Deleted before a case as well as after it, so a run that died midway leaves nothing behind.
    // The folder itself is then missing: a case that puts its own file there has to create it
    // first.
    void SetUp() override { folder.deleteRecursively(); }
    void TearDown() override { folder.deleteRecursively(); }

    const juce::File folder = juce::File ("~/OrvanePlayer");
    const juce::File file = folder.getChildFile ("OrvanePlayer.settings");
};

// Flattens entries to "path|volume|label", so one comparison covers the order, the count and all
// three fields: { "/d/set.iso", 2, "S2" } gives "/d/set.iso|2|S2".
juce::StringArray paths (const juce::Array<LibraryEntry>& entries)
{
    juce::StringArray result;
    for (const auto& e : entries)
        result.add (e.path + "|" + juce::String (e.volume) + "|" + e.label);
    return result;
}

/** The settings file as the framework writes it: <PROPERTIES><VALUE name val/>... */
juce::StringPairArray readFile (const juce::File& file)
{
    // Parsed by the framework and not by settingsfile::read, so a mistake shared by our reader and
    // writer still shows. A missing file or one that doesn't parse gives an empty array.
    juce::StringPairArray values;
    if (const auto xml = juce::parseXMLIfTagMatches (file, "PROPERTIES"))
        for (const auto* e : xml->getChildWithTagNameIterator ("VALUE"))
            values.set (e->getStringAttribute ("name"), e->getStringAttribute ("val"));
    return values;
}

TEST_F (AppSettingsTest, DefaultsAndTheFileItLandsIn)
{
    AppSettings settings;
    EXPECT_EQ (settings.getLastFolder(), juce::File());
    EXPECT_EQ (settings.getLastImage(), juce::File());
    // -1 stands for an image without a stored position, as 0 is a position of its own.
    EXPECT_EQ (settings.getPosition ("/disks/set.iso"), -1);
    EXPECT_TRUE (settings.getRecent().isEmpty());
    EXPECT_TRUE (settings.getFavourites().isEmpty());
    EXPECT_EQ (settings.getIndexFile(), folder.getChildFile ("OrvanePlayer-index.json"));
    EXPECT_FALSE (file.exists()); // nothing written until something is set

    settings.setLastFolder ("/disks");
    settings.setLastImage ("/disks/set.iso");
    // A position doesn't write the file by itself; it reaches it with the save that addRecent
    // makes below.
    settings.setPosition ("/disks/set.iso", 12);
    settings.addRecent ({ "/disks/a.img", 0, "A" });
    settings.setLastImage ({});

    // Written at once, not after the framework's 3 s delay.
    const auto values = readFile (file);
    EXPECT_EQ (values["lastFolder"], "/disks");
    EXPECT_EQ (values["lastImage"], "");
    // Looking up an absent key gives an empty string too, so only this line tells a cleared image
    // from one that was not stored.
    EXPECT_TRUE (values.containsKey ("lastImage"));
    EXPECT_EQ (values["pos:/disks/set.iso"], "12");
    EXPECT_EQ (values["recent"], "/disks/a.img\t0\tA");
}

TEST_F (AppSettingsTest, ValuesSurviveReleasingEveryHolder)
{
    {
        // The scope releases this holder before getShared is called again, so the second holder
        // has to come up with the same values, the position included.
        const auto settings = AppSettings::getShared();
        settings->setLastFolder ("/disks/lib");
        settings->setLastImage ("/disks/lib/set.iso");
        settings->setPosition ("/disks/lib/set.iso", 4);
        settings->toggleFavourite ({ "/disks/fav.img", 0, "FAV" });
    }
    const auto settings = AppSettings::getShared();
    EXPECT_EQ (settings->getLastFolder(), juce::File ("/disks/lib"));
    EXPECT_EQ (settings->getLastImage(), juce::File ("/disks/lib/set.iso"));
    EXPECT_EQ (settings->getPosition ("/disks/lib/set.iso"), 4);
    EXPECT_EQ (paths (settings->getFavourites()), juce::StringArray ("/disks/fav.img|0|FAV"));
}

TEST_F (AppSettingsTest, AddRecentMovesToTheFrontKeepsOneAndTheNewest25)
{
    AppSettings settings;
    settings.addRecent ({ "/d/a.img", 0, "A" });
    settings.addRecent ({ "/d/set.iso", 1, "S1" });
    settings.addRecent ({ "/d/set.iso", 2, "S2" });    // another volume: another disk
    settings.addRecent ({ "/D/A.IMG", 0, "A AGAIN" }); // the same disk, other case and label
    // Entries are equal when path, ignoring case, and volume agree; the label plays no part. The
    // fourth call therefore moves the first disk to the front under its new spelling and label,
    // while volumes 1 and 2 of the same image stay two entries.
    EXPECT_EQ (paths (settings.getRecent()),
               juce::StringArray ({ "/D/A.IMG|0|A AGAIN", "/d/set.iso|2|S2", "/d/set.iso|1|S1" }));

    // Adds exactly as many entries as the list holds. The last one added ends in front and number
    // 0 at the back, which leaves no place for those from before the loop.
    for (int i = 0; i < AppSettings::maxRecent; ++i)
        settings.addRecent ({ "/d/" + juce::String (i) + ".img", 0, "N" });
    const auto recent = settings.getRecent();
    ASSERT_EQ (recent.size(), AppSettings::maxRecent);
    EXPECT_EQ (recent.getFirst().path, "/d/24.img");
    EXPECT_EQ (recent.getLast().path, "/d/0.img"); // the four older ones dropped
}

TEST_F (AppSettingsTest, ToggleFavouriteAppendsAndRemovesTheFirstEqual)
{
    AppSettings settings;
    // Two equal lines, as another program or an older list might hold them.
    settings.writeEntryList ("favourites", juce::Array<LibraryEntry> (LibraryEntry { "/d/a.img", 0, "A1" },
                                                                      LibraryEntry { "/d/b.img", 0, "B" },
                                                                      LibraryEntry { "/d/A.img", 0, "A2" }));

    // Matches both A1 and A2, but just the first goes. B and A2 remain, so the disk still counts
    // as a favourite after being toggled off once.
    settings.toggleFavourite ({ "/D/A.IMG", 0, "ANY" });
    EXPECT_EQ (paths (settings.getFavourites()), juce::StringArray ({ "/d/b.img|0|B", "/d/A.img|0|A2" }));
    EXPECT_TRUE (settings.isFavourite ({ "/d/a.img", 0, "" }));

    settings.toggleFavourite ({ "/d/b.img", 0, "B" });
    // A new favourite goes to the end of the list, unlike a recent disk, which goes to the front.
    // Volume is part of its identity: volume 3 is now a favourite and volume 2 of the same image
    // is not.
    settings.toggleFavourite ({ "/d/c.iso", 3, "C3" });
    EXPECT_EQ (paths (settings.getFavourites()), juce::StringArray ({ "/d/A.img|0|A2", "/d/c.iso|3|C3" }));
    EXPECT_FALSE (settings.isFavourite ({ "/d/c.iso", 2, "C3" }));
}

TEST_F (AppSettingsTest, ReadEntryListSplitsAnyLineEndAndSkipsEmptyLines)
{
    ASSERT_TRUE (folder.createDirectory());
    // Built by hand because the settings object would not write such a list itself: mixed line
    // ends, empty lines and a line without tabs.
    auto xml = juce::XmlElement ("PROPERTIES");
    auto* value = xml.createNewChildElement ("VALUE");
    value->setAttribute ("name", "recent");
    // CRLF, LF and a lone CR each end a line, and the empty lines between them give no entry. The
    // second line is a bare path: it gets volume 0 and its file name, "b.img", as label.
    value->setAttribute ("val", "/d/a.img\t0\tA\r\n\r\n/d/b.img\n\n/d/c.iso\t2\tC\r/d/e.img\t1\tE\n");
    ASSERT_TRUE (xml.writeTo (file));

    AppSettings settings;
    EXPECT_EQ (paths (settings.getRecent()),
               juce::StringArray ({ "/d/a.img|0|A", "/d/b.img|0|b.img", "/d/c.iso|2|C", "/d/e.img|1|E" }));
}

TEST_F (AppSettingsTest, StoredTextThatIsNotAbsoluteGivesNoFile)
{
    // A relative path means something else in each host, as it depends on the working folder. The
    // getters give an empty file for it and don't resolve it.
    AppSettings settings;
    settings.setLastFolder ("disks/relative");
    settings.setLastImage ("set.iso");
    EXPECT_EQ (settings.getLastFolder(), juce::File());
    EXPECT_EQ (settings.getLastImage(), juce::File());
}

TEST_F (AppSettingsTest, UnicodePathsSurviveAndTabsOrLineBreaksAreNotStored)
{
    const auto accented = juce::String::fromUTF8 ("/disks/Ünïcödé/Café.img");
    const auto emoji = juce::String::fromUTF8 ("/disks/🎹 keys/set.iso");
    {
        AppSettings settings;
        settings.addRecent ({ accented, 0, juce::String::fromUTF8 ("CAFÉ") });
        // Tabs separate the fields of an entry and line breaks separate entries, so a path holding
        // one could not be read back. Such an entry is left out whole, since a changed path would
        // lead to another file.
        settings.addRecent ({ "/disks/tab\there.img", 0, "TAB" });
        settings.addRecent ({ "/disks/line\nbreak.img", 0, "LF" });
        settings.addRecent ({ "/disks/cr\rhere.img", 0, "CR" });
        // A label is just for display, so it is kept with its breaks turned into spaces:
        // "KEYS\nTWO\tLINES" comes back as "KEYS TWO LINES".
        settings.toggleFavourite ({ emoji, 5, "KEYS\nTWO\tLINES" });
        settings.toggleFavourite ({ "/disks/line\nbreak.img", 0, "LF" });
        settings.setLastFolder (emoji.upToLastOccurrenceOf ("/", false, false));
    }
    AppSettings settings;
    EXPECT_EQ (paths (settings.getRecent()), juce::StringArray (accented + "|0|" + juce::String::fromUTF8 ("CAFÉ")));
    EXPECT_EQ (paths (settings.getFavourites()), juce::StringArray (emoji + "|5|KEYS TWO LINES"));
    EXPECT_EQ (settings.getLastFolder().getFullPathName(), juce::String::fromUTF8 ("/disks/🎹 keys"));
}

TEST_F (AppSettingsTest, SettersKeepWhatAnotherHostWrote)
{
    AppSettings settings; // read the file before the other host wrote to it

    juce::PropertiesFile otherHost (file, {});
    otherHost.setValue ("favourites", "/d/theirs.img\t0\tTHEIRS");
    otherHost.setValue ("recent", "/d/recent.img\t0\tRECENT");
    ASSERT_TRUE (otherHost.save());

    settings.setLastFolder ("/d");
    settings.setPosition ("/d/set.iso", 3);
    // Has to start from the list now in the file, not from the empty one this object read at
    // first: the other host's entry must end up second, behind the new one.
    settings.addRecent ({ "/d/mine.img", 0, "MINE" });

    const auto values = readFile (file);
    EXPECT_EQ (values["favourites"], "/d/theirs.img\t0\tTHEIRS");
    EXPECT_EQ (values["recent"], "/d/mine.img\t0\tMINE\n/d/recent.img\t0\tRECENT");
    EXPECT_EQ (values["lastFolder"], "/d");
    EXPECT_EQ (values["pos:/d/set.iso"], "3");
}

/** What the framework's property file writes for these values, in this order. */
juce::String writtenByThePropertyFile (const SettingsValues& values)
{
    const auto file = juce::File::createTempFile (".settings");
    {
        // The scope ends the property file before its text is read, so nothing it still had to
        // write can come later or be missed.
        juce::PropertiesFile properties (file, {});
        for (const auto& [key, value] : values)
            properties.setValue (key, value);
        EXPECT_TRUE (properties.save());
    }
    const auto text = file.loadFileAsString();
    file.deleteFile();
    return text;
}

std::optional<SettingsValues> readText (const juce::String& text)
{
    // The length is in bytes, not characters: "é" is one character but two bytes, and a character
    // count would cut the text short.
    return settingsfile::read (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** A settings text with a "pos:" key for each of count images, then a favourite. */
juce::String withPositions (int count)
{
    // Positions run from the oldest to the newest and each value equals its number, so a case can
    // tell which ones were dropped. The favourite comes after them all, to show that trimming
    // positions spares other keys.
    SettingsValues values;
    for (int i = 0; i < count; ++i)
        values.emplace_back ("pos:/d/" + juce::String (i) + ".iso", juce::String (i));
    values.emplace_back ("favourites", "/d/fav.img\t0\tFAV");
    return settingsfile::write (values);
}

TEST (SettingsFile, WritesAndReadsWhatThePropertyFileWrites)
{
    // Long values wrap the attributes onto a line of their own; control characters, line
    // breaks and all that is not ASCII go as character references.
    const SettingsValues values { { "lastFolder", juce::String::fromUTF8 ("/disks/Caf\xc3\xa9 \"&<>'") },
                                  { "lastImage", "" },
                                  { "pos:/disks/set.iso", "12" },
                                  { "recent", "/d/a.img\t0\tA\r\n/d/b.img\t3\tB & C\x01\x7f" },
                                  { "favourites", juce::String::fromUTF8 ("/d/\xf0\x9f\x8e\xb9.img\t0\tKEYS\n")
                                                      + juce::String::repeatedString ("/d/long.img\t0\tLONG\n", 50) } };

    const auto text = writtenByThePropertyFile (values);
    // Has to match byte for byte, wrapping and character references included, so that the
    // framework's property file and this writer can take turns on one file.
    EXPECT_EQ (settingsfile::write (values), text);
    // The values are compared in order, so this also proves that reading keeps the sequence, the
    // empty value and the control characters.
    EXPECT_EQ (readText (text), values);

    // A key stored twice keeps its first place and its last value; nameless values and values
    // stored as elements (a text node then an element would crash the framework's writer) are skipped.
    EXPECT_EQ (readText ("<PROPERTIES><VALUE name=\"a\" val=\"1\"/><VALUE name=\"b\" val=\"2\"/>"
                         "<VALUE val=\"3\"/><VALUE name=\"a\" val=\"4\"/>"
                         "<VALUE name=\"x\"><L>text<I/></L></VALUE></PROPERTIES>"),
               (SettingsValues { { "a", "4" }, { "b", "2" } }));
}

/** A favourite and a last folder, stored by the framework's property file in one of its forms. */
bool writeInFormat (const juce::File& file, juce::PropertiesFile::StorageFormat format)
{
    // Only the storage format differs between calls; the values stay the same. A refusal of the
    // binary or compressed form then comes from the form and not from the content.
    juce::PropertiesFile::Options options;
    options.storageFormat = format;
    juce::PropertiesFile properties (file, options);
    properties.setValue ("lastFolder", "/disks");
    properties.setValue ("favourites", "/d/a.img\t0\tA");
    return properties.save();
}

juce::MemoryBlock inFormat (juce::PropertiesFile::StorageFormat format)
{
    // Goes through a temporary file, as the property file writes to disk and not to memory.
    const auto file = juce::File::createTempFile (".settings");
    EXPECT_TRUE (writeInFormat (file, format));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    file.deleteFile();
    return bytes;
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

TEST (SettingsFile, ReadsTheMarkupOtherWritersUse)
{
    const SettingsValues a1 { { "a", "1" } };
    // Two cases mark limits. A VALUE inside CDATA is plain text, so "b" is not read, and a VALUE
    // with a CDATA child, even an empty one, is skipped ("d"), while one holding just a comment
    // and blanks counts ("c"). The nesting case has eight levels, PROPERTIES and B to H; with a
    // ninth the text is refused in RefusesEveryOtherForm.
    const struct
    {
        const char* name;
        std::string text;
        SettingsValues values;
    } cases[] = {
        { "empty", "", {} },
        { "blank", " \r\n\t", {} },
        { "no values", "<PROPERTIES/>", {} },
        { "byte order mark, declaration, comments, instructions",
          "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?>\n<!-- a -- comment -->\n<?pi x?>"
          "<PROPERTIES><!-- <VALUE name=\"b\" val=\"2\"/> --><?pi?><VALUE name=\"a\" val=\"1\"/></PROPERTIES>",
          a1 },
        { "single quotes, spaces around =, val first, other attributes",
          "<PROPERTIES x='y'>\n <VALUE\n  val = '1' \t other=\"&amp;\" name='a' /></PROPERTIES>", a1 },
        { "tags in another case", "<properties><Value name=\"a\" val=\"1\"></Value></properties>", a1 },
        { "the first of a repeated attribute", "<PROPERTIES><VALUE name=\"a\" val=\"1\" val=\"2\"/></PROPERTIES>", a1 },
        { "entities in any case, character references",
          "<PROPERTIES><VALUE name=\"a\" val=\"&LT;&gt;&Amp;&quot;&apos;&#65;&#x42;&#X63;&#0000068;\"/></PROPERTIES>",
          { { "a", "<>&\"'ABcD" } } },
        { "raw markup characters and line breaks in a value",
          "<PROPERTIES><VALUE name=\"a\" val=\"<'>\r\n\"/></PROPERTIES>",
          { { "a", "<'>\r\n" } } },
        { "text, CDATA and elements around the values",
          "<PROPERTIES>text<X><Y/></X><![CDATA[<VALUE name=\"b\" val=\"2\"/>]]><VALUE name=\"a\" val=\"1\"/>"
          "<VALUE name=\"c\" val=\"3\"><!-- only a comment --> </VALUE><VALUE name=\"d\" val=\"4\"><![CDATA[]]></VALUE>"
          "</PROPERTIES>",
          { { "a", "1" }, { "c", "3" } } },
        { "whatever follows the root", "<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES><x>&bad;", a1 },
        { "nesting up to the bound",
          "<PROPERTIES><VALUE name=\"a\" val=\"1\"/><B><C><D><E><F><G><H/></G></F></E></D></C></B></PROPERTIES>", a1 },
    };
    // An empty or blank text compares equal to an empty list here: it is a valid file without
    // values, not a refused one.
    for (const auto& c : cases)
        EXPECT_EQ (settingsfile::read (c.text.data(), c.text.size()), c.values) << c.name;
}

TEST (SettingsFile, ReadsBytesThatAreNotUtf8AsReplacementCharacters)
{
    const auto fffd = juce::String::fromUTF8 ("\xEF\xBF\xBD");
    // The number of replacements is part of the contract. The three bytes of an overlong form give
    // three, a sequence cut off by the closing quote gives one and the quote still ends the value.
    // The numeric references cover zero, a surrogate, a number above U+10FFFF and one too large
    // for 32 bits.
    const struct
    {
        const char* name;
        // A std::string with a given length, since the NUL case has a zero byte in its middle
        // where a plain literal would end.
        std::string value;
        juce::String read;
    } cases[] = {
        { "Latin-1", "Kl\xE4nge", "Kl" + fffd + "nge" },
        { "overlong", "a\xE0\x9D\xBA", "a" + fffd + fffd + fffd },
        { "cut before a quote", "\xE2\x82", fffd },
        { "NUL", std::string ("a\0b", 3), "a" + fffd + "b" },
        { "references to no character", "&#0;&#xD800;&#x110000;&#99999999999;", fffd + fffd + fffd + fffd },
    };
    for (const auto& c : cases)
    {
        // The same bytes go into a name and a value, and the encoding declaration has bad bytes of
        // its own. The well-formed "b" behind them shows that the reader finds its way back after
        // the damage.
        const auto text = "<?xml version=\"1.0\" encoding=\"\xE0\x9D\xBA\"?><PROPERTIES><VALUE name=\"a" + c.value
                          + "\" val=\"" + c.value + "\"/><VALUE name=\"b\" val=\"2\"/></PROPERTIES>";
        const auto values = settingsfile::read (text.data(), text.size());
        EXPECT_EQ (values, (SettingsValues { { "a" + c.read, c.read }, { "b", "2" } })) << c.name;
    }
}

TEST (SettingsFile, RefusesEveryOtherForm)
{
    // Each of the 40000 tags is closed, so depth is the only reason to refuse this text. A reader
    // that called itself for each level could run out of stack here.
    const auto deep = juce::String ("<PROPERTIES>") + juce::String::repeatedString ("<V>", 40000)
                      + juce::String::repeatedString ("</V>", 40000) + "</PROPERTIES>";
    // One byte too many, and all of it blanks. Blank text within the cap reads as no values, so
    // only the size can cause the refusal.
    const std::vector<char> overCap ((size_t) settingsfile::maxBytes + 1, ' ');

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } refused[] = {
        { "binary", inFormat (juce::PropertiesFile::storeAsBinary) },
        { "compressed", inFormat (juce::PropertiesFile::storeAsCompressedBinary) },
        { "deep", bytesOf (deep) },
        { "one level past the bound",
          bytesOf ("<PROPERTIES><B><C><D><E><F><G><H><I/></H></G></F></E></D></C></B></PROPERTIES>") },
        { "other root", bytesOf ("<STATE/>") },
        { "text", bytesOf ("PROPERTIES") },
        { "DOCTYPE", bytesOf ("<!DOCTYPE x [<!ENTITY a \"b\">]><PROPERTIES/>") },
        { "cut in a value", bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"1") },
        { "cut in a tag", bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"1\"") },
        { "no end tag", bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"1\"/>") },
        { "unclosed comment", bytesOf ("<!-- <PROPERTIES/>") },
        { "a comment closed by its own opening", bytesOf ("<!--><PROPERTIES/>") },
        { "unclosed CDATA", bytesOf ("<PROPERTIES><![CDATA[</PROPERTIES>") },
        { "unknown entity", bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"&nbsp;\"/></PROPERTIES>") },
        { "bare ampersand", bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"R&B\"/></PROPERTIES>") },
        { "reference without digits", bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"&#;\"/></PROPERTIES>") },
        { "attribute without value", bytesOf ("<PROPERTIES><VALUE name/></PROPERTIES>") },
        { "unquoted value", bytesOf ("<PROPERTIES><VALUE name=a/></PROPERTIES>") },
    };
    // A refusal is an empty optional, which callers can tell from a file that merely holds no
    // values; the settings object sets aside the first kind.
    for (const auto& c : refused)
        EXPECT_FALSE (settingsfile::read (c.bytes.getData(), c.bytes.getSize())) << c.name;
    EXPECT_FALSE (settingsfile::read (overCap.data(), overCap.size()));

    // The counterpart of the first two rows: the same values from the same helper are accepted
    // when stored as XML.
    EXPECT_TRUE (readText (inFormat (juce::PropertiesFile::storeAsXML).toString()));
}

TEST (SettingsFile, ReadsAValueAsLargeAsTheCap)
{
    // The framework's reader copied a quoted value at every character: hours for this one.
    const auto value = juce::String::repeatedString ("/disks/Library/Disk.img\t0\tDISK\n", 200000);
    const auto text = settingsfile::write ({ { "favourites", value }, { "lastFolder", "/disks" } });
    // These two bounds keep the text within the top tenth of the cap. If the cap changes they fail
    // first, and the repeat count has to follow.
    ASSERT_GT (text.getNumBytesAsUTF8(), (size_t) settingsfile::maxBytes * 9 / 10);
    ASSERT_LE (text.getNumBytesAsUTF8(), (size_t) settingsfile::maxBytes);

    const auto values = readText (text);
    ASSERT_TRUE (values);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both values, millions of
    // characters, on a failure.
    EXPECT_TRUE (*values == (SettingsValues { { "favourites", value }, { "lastFolder", "/disks" } }));
}

TEST (SettingsFile, KeepsOnlyTheNewestPositions)
{
    const auto values = readText (withPositions (5000));
    ASSERT_TRUE (values);
    // The one beyond the cap is the favourite, which doesn't count as a position. Trimming drops
    // from the front: the first position left is number 5000 - maxPositions and the last is 4999.
    ASSERT_EQ (values->size(), (size_t) settingsfile::maxPositions + 1);
    EXPECT_EQ (values->front().first, "pos:/d/" + juce::String (5000 - settingsfile::maxPositions) + ".iso");
    EXPECT_EQ ((*values)[settingsfile::maxPositions - 1].first, "pos:/d/4999.iso");
    EXPECT_EQ (values->back().first, "favourites");
}

TEST_F (AppSettingsTest, PositionsKeepTheImagesUsedMostRecently)
{
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (file.replaceWithText (withPositions (5000)));
    const auto image = [] (int i) { return "/d/" + juce::String (i) + ".iso"; };
    // The file holds more positions than the cap, so reading it already drops those before this
    // one.
    const auto first = 5000 - settingsfile::maxPositions; // the one used longest ago

    AppSettings settings;
    EXPECT_EQ (settings.getPosition (image (4999)), 4999);
    EXPECT_EQ (settings.getPosition (image (first - 1)), -1);
    EXPECT_EQ (settings.getPosition (image (first)), first); // read: now the one used last
    settings.setPosition (image (first + 1), 7);             // changed: now the newest
    settings.setPosition ("/d/new.iso", 1);
    // One position over the cap now. Numbers first and first + 1 have just moved to the newest
    // end, so first + 2 is the oldest and has to go.
    settings.savePositions();

    AppSettings reread;
    EXPECT_EQ (reread.getPosition (image (first)), first);
    EXPECT_EQ (reread.getPosition (image (first + 1)), 7);
    EXPECT_EQ (reread.getPosition (image (first + 2)), -1); // the one used longest ago went
    EXPECT_EQ (reread.getPosition ("/d/new.iso"), 1);
    EXPECT_EQ (paths (reread.getFavourites()), juce::StringArray ("/d/fav.img|0|FAV"));
    // The cap's worth of positions and the favourite: the dropped ones are gone from the file too,
    // not just from memory.
    EXPECT_EQ (readFile (file).size(), settingsfile::maxPositions + 1);
}

TEST_F (AppSettingsTest, PositionsWaitForASaveAndOutliveAnotherHostsWrite)
{
    AppSettings settings;
    settings.setLastFolder ("/d");
    settings.setPosition ("/d/set.iso", 3);
    // The folder was saved before the position was set, so the file exists but lacks this key
    // until the next save.
    EXPECT_FALSE (readFile (file).containsKey ("pos:/d/set.iso"));

    juce::PropertiesFile otherHost (file, {});
    otherHost.setValue ("favourites", "/d/theirs.img\t0\tTHEIRS");
    ASSERT_TRUE (otherHost.save());
    // Reading the favourites picks up the other host's file, which has no position for this image.
    // The unsaved position must survive that and still be returned below.
    EXPECT_EQ (paths (settings.getFavourites()), juce::StringArray ("/d/theirs.img|0|THEIRS"));
    EXPECT_EQ (settings.getPosition ("/d/set.iso"), 3);

    settings.savePositions();
    const auto values = readFile (file);
    EXPECT_EQ (values["pos:/d/set.iso"], "3");
    EXPECT_EQ (values["favourites"], "/d/theirs.img\t0\tTHEIRS");

    // The temporary object dies at the end of this statement, and its position has to be in the
    // file by then, without a call to savePositions.
    AppSettings {}.setPosition ("/d/other.iso", 5); // written when the object goes
    EXPECT_EQ (readFile (file)["pos:/d/other.iso"], "5");
}

/** What stands at a path: its type and, for a regular file, its bytes. */
std::pair<std::filesystem::file_type, juce::String> whatIsAt (const juce::File& file)
{
    // symlink_status looks at the link itself and not at what it leads to. Only regular files are
    // read: a FIFO would block the reader and /dev/zero has no end.
    const auto type = std::filesystem::symlink_status (file.getFullPathName().toStdString()).type();
    juce::MemoryBlock bytes;
    if (type == std::filesystem::file_type::regular)
        file.loadFileAsData (bytes);
    // Base64 turns the bytes into text, so binary contents compare and print without trouble.
    return { type, bytes.toBase64Encoding() };
}

TEST_F (AppSettingsTest, AFileItCannotReadIsSetAsideByTheNextSaveAndTheUserTold)
{
    const auto deep = juce::String::repeatedString ("<PROPERTIES>", 40000);
    // An entry has 13 characters but takes 23 bytes once its tabs and line break are written as
    // references, about 9.2 million bytes for 400000 of them.
    const auto overCap = settingsfile::write (
        { { "favourites", juce::String::repeatedString ("/d/a.img\t0\tA\n", 400000) } });

    const struct
    {
        const char* name;
        // Puts the unreadable thing at the settings path and returns whether that worked, so that
        // a failed preparation is not taken for a failure of the settings.
        std::function<bool()> make;
    } cases[] = {
        { "over the cap", [&] { return file.replaceWithText (overCap); } },
        { "binary", [this] { return writeInFormat (file, juce::PropertiesFile::storeAsBinary); } },
        { "compressed", [this] { return writeInFormat (file, juce::PropertiesFile::storeAsCompressedBinary); } },
        { "damaged XML", [this] { return file.replaceWithText (withPositions (3).dropLastCharacters (40)); } },
        { "another program's text", [this] { return file.replaceWithText ("<not the settings>\x01\x02 {]"); } },
        { "deep", [&] { return file.replaceWithText (deep); } },
        { "FIFO", [this] { return mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "link to /dev/zero", [this] { return juce::File ("/dev/zero").createSymbolicLink (file, true); } },
    };

    for (const auto& c : cases)
    {
        // An empty folder for each case, so the numbering of the files set aside starts at 1
        // again.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (c.make()) << c.name;
        const auto before = whatIsAt (file);

        std::unique_ptr<AppSettings> settings;
        // Opening a FIFO that has no writer can block and reading /dev/zero never ends, so the
        // first reads run under a helper that gives up. The object is declared outside, as the
        // steps below go on with it.
        orvane::test::runOrGiveUp (
            [&]
            {
                settings = std::make_unique<AppSettings>();
                EXPECT_TRUE (settings->getFavourites().isEmpty()) << c.name;
                EXPECT_FALSE (settings->isFavourite ({ "/d/a.img", 0, "A" }));
            });
        EXPECT_EQ (settings->getLastFolder(), juce::File()) << c.name;
        EXPECT_EQ (whatIsAt (file), before) << c.name; // reading leaves it
        // Nothing has been moved yet, so there is nothing to tell; the notice belongs to the save
        // that sets the file aside.
        EXPECT_EQ (settings->takeNotice(), "") << c.name;

        settings->toggleFavourite ({ "/d/new.img", 0, "NEW" });
        const auto keptAs = folder.getChildFile ("OrvanePlayer.settings.unreadable-1");
        EXPECT_EQ (whatIsAt (keptAs), before) << c.name;
        // Whatever stood there has been moved away, a link as a link, and a plain file takes its
        // place. Writing through the link to /dev/zero would have lost the favourite without an
        // error.
        EXPECT_TRUE (orvane::isRegularFile (file) && ! file.isSymbolicLink()) << c.name;
        EXPECT_EQ (readFile (file)["favourites"], "/d/new.img\t0\tNEW") << c.name;
        EXPECT_EQ (settings->takeNotice(), "SETTINGS UNREADABLE: MOVED TO ORVANEPLAYER.SETTINGS.UNREADABLE-1")
            << c.name;
        EXPECT_EQ (settings->takeNotice(), "") << c.name; // told once

        // A second save finds a readable file: it must keep the new favourite and leave the file
        // set aside as it was.
        settings->setLastFolder ("/disks");
        EXPECT_EQ (readFile (file)["favourites"], "/d/new.img\t0\tNEW") << c.name;
        EXPECT_EQ (whatIsAt (keptAs), before) << c.name;
    }
}

TEST_F (AppSettingsTest, ALinkToADamagedFileSetsAsideTheFileItLeadsTo)
{
    // The settings kept in a synced folder, linked from where they belong.
    const auto synced = juce::File ("~/Synced");
    const auto target = synced.getChildFile ("OrvanePlayer.settings");
    ASSERT_TRUE (synced.createDirectory() && folder.createDirectory());
    ASSERT_TRUE (target.replaceWithText ("<damaged"));
    ASSERT_TRUE (target.createSymbolicLink (file, true));

    AppSettings settings;
    settings.toggleFavourite ({ "/d/new.img", 0, "NEW" });
    // The damaged file is kept beside the link's target, not beside the link. The next line reads
    // through the link, which still has to lead to the settings.
    EXPECT_EQ (synced.getChildFile ("OrvanePlayer.settings.unreadable-1").loadFileAsString(), "<damaged");
    EXPECT_FALSE (folder.getChildFile ("OrvanePlayer.settings.unreadable-1").exists());
    EXPECT_EQ (readFile (file)["favourites"], "/d/new.img\t0\tNEW");
    // This folder lies outside the one that TearDown deletes.
    synced.deleteRecursively();
}

TEST_F (AppSettingsTest, KeepsOnlyTheNewestFilesSetAside)
{
    for (int i = 1; i <= 5; ++i)
    {
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (file.replaceWithText ("damaged " + juce::String (i)));
        // A new object in each round, as after a restart: it meets the damaged file without
        // knowing of the earlier ones.
        AppSettings settings;
        settings.setLastFolder ("/disks");
        // The number goes on rising although older files are deleted: the fifth round gives 5 even
        // though just three are kept, so a higher number means a later file.
        EXPECT_EQ (settings.takeNotice(),
                   "SETTINGS UNREADABLE: MOVED TO ORVANEPLAYER.SETTINGS.UNREADABLE-" + juce::String (i));
    }

    juce::StringArray kept;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.unreadable-*"))
        kept.add (f.getFileName() + ": " + f.loadFileAsString());
    // A folder listing comes in no fixed order, so it is sorted before the comparison.
    kept.sort (false);
    EXPECT_EQ (kept, juce::StringArray ({ "OrvanePlayer.settings.unreadable-3: damaged 3",
                                          "OrvanePlayer.settings.unreadable-4: damaged 4",
                                          "OrvanePlayer.settings.unreadable-5: damaged 5" }));
}

TEST_F (AppSettingsTest, BytesThatAreNotUtf8CostOnlyTheirOwnCharacters)
{
    // 500 favourites, one written by another tool in Latin-1.
    juce::StringArray lines;
    for (int i = 0; i < 500; ++i)
        lines.add ("/disks/Disk " + juce::String (i) + ".img\t0\tDISK " + juce::String (i));
    // The reference behind "DISK 7" pins the match to entry 7: in "DISK 70" a digit follows, not
    // the line break. The new label is plain ASCII as long as the Latin-1 one, with "@" holding
    // the place of the byte set below.
    const auto text = settingsfile::write (
                          { { "lastFolder", "/disks" }, { "favourites", lines.joinIntoString ("\n") } })
                          .replace ("DISK 7&#10;", "KL@NGE&#10;");
    juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto at = text.indexOf ("KL@NGE");
    ASSERT_GT (at, 0);
    // The text is all ASCII, so the character index from indexOf is also the byte offset; two
    // further on is the "@".
    static_cast<char*> (bytes.getData())[at + 2] = '\xC4'; // "KLÄNGE" in Latin-1
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    AppSettings settings;
    EXPECT_EQ (settings.getLastFolder(), juce::File ("/disks"));
    const auto favourites = settings.getFavourites();
    ASSERT_EQ (favourites.size(), 500);
    // Just the damaged character is replaced. The rest of this label and the entries behind it, up
    // to number 499, are read as they were.
    EXPECT_EQ (favourites[7].label, juce::String::fromUTF8 ("KL\xEF\xBF\xBDNGE"));
    EXPECT_EQ (favourites[499].label, "DISK 499");

    // The first save writes U+FFFD back: what it replaced stays in a copy, made once.
    const auto copy = folder.getChildFile ("OrvanePlayer.settings.unreadable-1");
    EXPECT_FALSE (copy.exists()); // reading leaves the file as it is
    settings.toggleFavourite ({ "/disks/new.img", 0, "NEW" });
    EXPECT_EQ (AppSettings().getFavourites().size(), 501);
    juce::MemoryBlock copied;
    ASSERT_TRUE (copy.loadFileAsData (copied));
    // The copy holds the original bytes, so the lost character can still be recovered from it.
    EXPECT_EQ (copied, bytes);
    EXPECT_EQ (settings.takeNotice(), "SETTINGS PARTLY UNREADABLE: COPIED TO ORVANEPLAYER.SETTINGS.UNREADABLE-1");

    // The file now holds valid text with the replacement character in it. A further save finds
    // nothing unreadable, so it makes no second copy and gives no notice.
    settings.toggleFavourite ({ "/disks/other.img", 0, "OTHER" });
    EXPECT_FALSE (folder.getChildFile ("OrvanePlayer.settings.unreadable-2").exists());
    EXPECT_EQ (settings.takeNotice(), "");
}

TEST_F (AppSettingsTest, APositionSaveKeepsAFavouriteAnotherHostAddedSince)
{
    AppSettings settings;
    settings.setLastFolder ("/d");
    settings.setPosition ("/d/set.iso", 3);

    AppSettings otherHost;
    // Saved at once, after the first object last wrote the file. The position save below must
    // merge with this list and not write back the empty one it knew before.
    otherHost.toggleFavourite ({ "/d/theirs.img", 0, "THEIRS" });

    settings.savePositions();
    const auto values = readFile (file);
    EXPECT_EQ (values["favourites"], "/d/theirs.img\t0\tTHEIRS");
    EXPECT_EQ (values["pos:/d/set.iso"], "3");
}

TEST_F (AppSettingsTest, AChangeWaitsForTheLockAndGoesWithTheNextSave)
{
    AppSettings settings (10);
    settings.setLastFolder ("/d");
    const auto saved = file.loadFileAsString();
    {
        // Stands in for another host in the middle of a save. The check that it is held matters:
        // without the lock the saves below would go through and prove nothing.
        const orvane::platform::FileLock otherHost (file, 0);
        ASSERT_TRUE (otherHost.isHeld());
        settings.toggleFavourite ({ "/d/a.img", 0, "A" }); // gives up after the lock's wait
        settings.setPosition ("/d/set.iso", 3);
        settings.savePositions();
        // The file is untouched while the lock is held, but the new favourite can already be read
        // from the object, which also says why it is not saved.
        EXPECT_EQ (file.loadFileAsString(), saved);
        EXPECT_TRUE (settings.isFavourite ({ "/d/a.img", 0, "" }));
        EXPECT_TRUE (settings.lastSaveFailed());
        EXPECT_EQ (settings.whatIsNotSaved(), "SETTINGS NOT SAVED YET: IN USE BY ANOTHER HOST");
    }

    // The lock went with the scope above. This save carries its own entry and both changes that
    // waited, and clears the message.
    settings.addRecent ({ "/d/b.img", 0, "B" });
    EXPECT_FALSE (settings.lastSaveFailed());
    EXPECT_EQ (settings.whatIsNotSaved(), "");
    const auto values = readFile (file);
    EXPECT_EQ (values["favourites"], "/d/a.img\t0\tA");
    EXPECT_EQ (values["recent"], "/d/b.img\t0\tB");
    EXPECT_EQ (values["pos:/d/set.iso"], "3");
}

TEST_F (AppSettingsTest, NothingIsWrittenPastWhatTheReaderAccepts)
{
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (file.replaceWithText (orvane::test::nearlyFullSettings (20)));
    const auto bytesOfFile = [this]
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    };
    const auto before = bytesOfFile();
    // Guards the arithmetic of the case: 20 bytes are free, but the new favourite needs 22 for its
    // text alone with the tabs as references, and the position at least 38.
    ASSERT_EQ (before.getSize(), (size_t) settingsfile::maxBytes - 20);

    // An addition that would not fit is refused, and said; the file stays readable.
    AppSettings settings;
    EXPECT_FALSE (settings.toggleFavourite ({ "/d/new.img", 0, "NEW" }));
    EXPECT_FALSE (settings.isFavourite ({ "/d/new.img", 0, "" }));
    // A refused addition is dropped and not kept for later, so no change waits and no save counts
    // as failed. The message is the only trace of it.
    EXPECT_FALSE (settings.lastSaveFailed());
    EXPECT_EQ (settings.whatIsNotSaved(), "SETTINGS FULL: REMOVE SOME FAVOURITES");
    EXPECT_TRUE (bytesOfFile() == before);

    // A position goes with the next save: that save is refused as a whole.
    settings.setPosition ("/d/set.iso", 3);
    settings.savePositions();
    // Unlike the favourite, the position stays in memory after the refusal. It is written with the
    // removal below, as the last check shows.
    EXPECT_TRUE (settings.lastSaveFailed());
    EXPECT_EQ (settings.whatIsNotSaved(), "SETTINGS FULL: REMOVE SOME FAVOURITES");
    EXPECT_TRUE (bytesOfFile() == before);

    // Removing a favourite makes room for all that waited.
    EXPECT_TRUE (settings.toggleFavourite ({ "/d/big.img", 0, "" }));
    EXPECT_EQ (settings.whatIsNotSaved(), "");
    EXPECT_TRUE (settings.toggleFavourite ({ "/d/new.img", 0, "NEW" }));
    AppSettings reread;
    EXPECT_EQ (paths (reread.getFavourites()), juce::StringArray ("/d/new.img|0|NEW"));
    EXPECT_EQ (reread.getPosition ("/d/set.iso"), 3);
}

TEST_F (AppSettingsTest, NamesOfItsOwnTakenByOtherThingsAreTakenBackOrNamed)
{
    // The lock and the temporary file beside the settings; a link there is never followed.
    const auto elsewhere = juce::File ("~/elsewhere");
    // Things that may stand where the settings need a file of their own. An empty last field means
    // that the name can be taken back and the save goes through; otherwise it is the end of the
    // message shown to the user.
    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        juce::String notSaved;
    } things[] = {
        { "link", [&] (const juce::File& f) { return elsewhere.createSymbolicLink (f, true); }, "" },
        { "dangling link", [] (const juce::File& f) { return juce::File ("~/none").createSymbolicLink (f, true); },
          "" },
        { "FIFO", [] (const juce::File& f) { return mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; }, "" },
        { "empty folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); }, "" },
        { "folder with contents", [] (const juce::File& f) { return f.getChildFile ("x").create().wasOk(); },
          "IS IN THE WAY" },
    };

    for (const auto* name : { "OrvanePlayer.settings.lock", ".OrvanePlayer.settings.tmp" })
        for (const auto& thing : things)
        {
            SCOPED_TRACE (juce::String (name) + ", " + thing.name);
            folder.deleteRecursively();
            // The link's target is written afresh each time. If a save followed the link, this
            // text would be overwritten or emptied, which the check after the save would show.
            ASSERT_TRUE (folder.createDirectory() && elsewhere.replaceWithText ("not ours"));
            const auto taken = folder.getChildFile (name);
            ASSERT_TRUE (thing.make (taken));

            std::unique_ptr<AppSettings> settings;
            // Opening the FIFO could block for good, so the save runs under the helper that gives
            // up.
            orvane::test::runOrGiveUp (
                [&]
                {
                    settings = std::make_unique<AppSettings> (10);
                    settings->toggleFavourite ({ "/d/a.img", 0, "A" });
                });
            EXPECT_EQ (elsewhere.loadFileAsString(), "not ours");
            if (thing.notSaved.isEmpty())
            {
                EXPECT_EQ (settings->whatIsNotSaved(), "");
                EXPECT_EQ (readFile (file)["favourites"], "/d/a.img\t0\tA");
            }
            else
            {
                // The message names the file in the way, in capitals like the other notices, so
                // the user knows what to remove. A folder with contents is never emptied for a
                // save: its file must still be there.
                EXPECT_EQ (settings->whatIsNotSaved(),
                           "SETTINGS NOT SAVED: " + juce::String (name).toUpperCase() + " " + thing.notSaved);
                EXPECT_TRUE (taken.getChildFile ("x").existsAsFile());
            }
        }
    elsewhere.deleteFile();
}

/** Two hosts at once: each routine runs in a process of its own, started by the test, and
    waits for the other before its rounds. */
constexpr int hostRounds = 50;

void startTogether (const juce::String& name)
{
    // Tells the test that this process is up, then polls for the common start signal. After about
    // 60 seconds it goes on regardless, so a lost signal doesn't leave a process waiting for good.
    juce::File ("~/ready-" + name).create();
    for (int waited = 0; ! juce::File ("~/go").exists() && waited < 60000; waited += 2)
        juce::Thread::sleep (2);
}

int addFavourites (const juce::String& name)
{
    // Made before the wait, so each process starts from a view of the file that the other's saves
    // soon make outdated.
    AppSettings settings;
    startTogether (name);
    for (int i = 0; i < hostRounds; ++i)
        settings.toggleFavourite ({ "/disks/" + name + "/" + juce::String (i) + ".img", 0, name });
    // Only the last save counts: a change that missed the lock stays in memory and goes with the
    // next save. runAsHosts takes an exit code of 0 as success.
    return settings.lastSaveFailed() ? 1 : 0;
}

int savePositions (const juce::String& name)
{
    AppSettings settings;
    startTogether (name);
    for (int i = 0; i < hostRounds; ++i)
    {
        settings.setPosition ("/disks/" + name + "/" + juce::String (i) + ".iso", i);
        // Saves after each position, so that 50 saves run against the other process and not just
        // one at the end.
        settings.savePositions();
    }
    return settings.lastSaveFailed() ? 1 : 0;
}

// Built before main runs. The string is the name by which the cases below ask runAsHosts for the
// routine.
const orvane::test::ChildRoutine addFavouritesRoutine ("addFavourites", addFavourites);
const orvane::test::ChildRoutine savePositionsRoutine ("savePositions", savePositions);

/** Runs the routines in processes of their own, all at once; false when one failed. */
bool runAsHosts (const std::vector<std::pair<juce::String, juce::String>>& routines)
{
    bool ok = true;
    std::vector<std::unique_ptr<juce::ChildProcess>> hosts;
    for (const auto& [routine, name] : routines)
    {
        // A marker left by an earlier run would make this host look ready before it has started.
        juce::File ("~/ready-" + name).deleteFile();
        hosts.push_back (std::make_unique<juce::ChildProcess>());
        // After a failed start the later routines are not started, and the wait for readiness
        // below is skipped too.
        ok = ok && orvane::test::ChildRoutine::start (*hosts.back(), routine, name);
    }
    const auto allReady = [&]
    {
        return std::all_of (routines.begin(), routines.end(),
                            [] (const auto& r) { return juce::File ("~/ready-" + r.second).exists(); });
    };
    for (int waited = 0; ok && ! allReady() && waited < 60000; waited += 2)
        juce::Thread::sleep (2);
    // Given even when a host failed to start or to report, so that those already waiting finish
    // and don't sit out their own time limit.
    juce::File ("~/go").create();

    for (auto& host : hosts)
    {
        // Called before the result is combined, so each host is waited for even when an earlier
        // one failed, and one that exceeds the time is killed. No process outlives the case to
        // write into the next one's folder.
        const bool finished = host->waitForProcessToFinish (120000);
        ok = ok && finished && host->getExitCode() == 0;
        if (! finished)
            host->kill();
        else if (host->getExitCode() != 0)
            ADD_FAILURE() << host->readAllProcessOutput();
    }
    // If it stayed, the hosts of the next call would start one by one without waiting for each
    // other.
    juce::File ("~/go").deleteFile();
    return ok;
}

juce::StringArray favouritePaths()
{
    juce::StringArray result;
    for (const auto& entry : AppSettings().getFavourites())
        result.add (entry.path);
    // The order of the favourites depends on how the processes took turns, so this list and the
    // expected one are sorted the same way before they are compared.
    result.sort (false);
    return result;
}

juce::StringArray expectedPaths (const juce::StringArray& names, const juce::String& extension)
{
    juce::StringArray result;
    for (const auto& name : names)
        for (int i = 0; i < hostRounds; ++i)
            result.add ("/disks/" + name + "/" + juce::String (i) + extension);
    result.sort (false);
    return result;
}

TEST_F (AppSettingsTest, TwoHostsAddingFavouritesAtOnceKeepThemAll)
{
    ASSERT_TRUE (runAsHosts ({ { "addFavourites", "one" }, { "addFavourites", "two" } }));
    const auto kept = favouritePaths();
    // 50 from each host, 100 in all. A lost update shows here as a number, while the comparison of
    // the lists below says just that they differ.
    EXPECT_EQ (kept.size(), 2 * hostRounds);
    EXPECT_TRUE (kept == expectedPaths ({ "one", "two" }, ".img"));
}

TEST_F (AppSettingsTest, PositionSavesKeepFavouritesAnotherHostAddsMeanwhile)
{
    // A position save that wrote back the favourites it had read earlier would drop those added in
    // between, so this case mixes the two kinds of save.
    ASSERT_TRUE (runAsHosts ({ { "addFavourites", "favs" }, { "savePositions", "pos" } }));
    const auto kept = favouritePaths();
    EXPECT_EQ (kept.size(), hostRounds);
    EXPECT_TRUE (kept == expectedPaths ({ "favs" }, ".img"));

    AppSettings settings;
    for (int i = 0; i < hostRounds; ++i)
        EXPECT_EQ (settings.getPosition ("/disks/pos/" + juce::String (i) + ".iso"), i);
}

TEST_F (AppSettingsTest, RereadsTheFileOnlyWhenItChangedOnDisk)
{
    AppSettings settings;
    settings.toggleFavourite ({ "/d/a.img", 0, "A" });

    // Another program rewrites the file in place, same size, and puts its time back.
    const auto path = std::filesystem::u8path (file.getFullPathName().toStdString());
    const auto written = std::filesystem::last_write_time (path);
    // Writes into the existing file and doesn't replace it, so it stays the same file on disk.
    // "/d/b.img" is as long as "/d/a.img", which keeps the size equal as well.
    const auto rewrite = [&] (const juce::String& text)
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.setPosition (0) && out.truncate().wasOk() && out.writeText (text, false, false, nullptr));
    };
    rewrite (file.loadFileAsString().replace ("/d/a.img", "/d/b.img"));
    std::filesystem::last_write_time (path, written);
    // With size and time unchanged the file passes for unchanged, so the old value is still given.
    // This pins down that contents are not read again on each query.
    EXPECT_TRUE (settings.isFavourite ({ "/d/a.img", 0, "" }));

    // The time alone now differs, by one second, and that is enough to make the object read the
    // file again.
    std::filesystem::last_write_time (path, written + std::chrono::seconds (1));
    EXPECT_TRUE (settings.isFavourite ({ "/d/b.img", 0, "" }));
    EXPECT_FALSE (settings.isFavourite ({ "/d/a.img", 0, "" }));
}

TEST_F (AppSettingsTest, AFailedSaveKeepsTheFileAndTheValuesAndIsReported)
{
    // Mounted at the settings folder, so its limits apply to the settings and whatever is written
    // beside them. Declared before the settings object, which makes it the last to go.
    const orvane::test::SmallTmpfs disk (folder, 64);
    if (! disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";

    AppSettings settings;
    for (int i = 0; i < 300; ++i)
        settings.toggleFavourite (
            { "/disks/favourites/Disk " + juce::String (i) + ".img", 0, "DISK " + juce::String (i) });
    ASSERT_FALSE (settings.lastSaveFailed());
    const auto saved = file.loadFileAsString();
    // The 300 favourites take at least 48 bytes each, over 14000 in all, so 4096 free bytes can't
    // hold another full copy of the file.
    ASSERT_TRUE (disk.leaveFree (4096));

    settings.toggleFavourite ({ "/disks/new.img", 0, "NEW" });
    settings.setLastFolder ("/disks");
    EXPECT_TRUE (settings.lastSaveFailed());
    // The old contents must be complete after the failure, which rules out a save that empties the
    // file before it writes.
    EXPECT_EQ (file.loadFileAsString(), saved);
    EXPECT_TRUE (settings.isFavourite ({ "/disks/new.img", 0, "" }));
    EXPECT_EQ (settings.getFavourites().size(), 301);
    EXPECT_EQ (settings.getLastFolder(), juce::File ("/disks"));

    disk.freeSpace();
    // No retry is asked for: the next change of any kind writes everything that waited, here the
    // favourite and the folder from the failed saves.
    settings.addRecent ({ "/disks/new.img", 0, "NEW" });
    EXPECT_FALSE (settings.lastSaveFailed());
    AppSettings reread; // what a restart reads: the change made while the disk was full too
    EXPECT_EQ (reread.getFavourites().size(), 301);
    EXPECT_EQ (reread.getLastFolder(), juce::File ("/disks"));

    // A second way to fail: there is room now, but no write is permitted. The change must again
    // stay readable in memory and the failure be reported.
    ASSERT_TRUE (disk.makeReadOnly());
    settings.toggleFavourite ({ "/disks/other.img", 0, "OTHER" });
    EXPECT_TRUE (settings.lastSaveFailed());
    EXPECT_TRUE (settings.isFavourite ({ "/disks/other.img", 0, "" }));
}

} // namespace
