#include "library/AppSettings.h"
#include "platform/WholeFiles.h"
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
    void SetUp() override { folder.deleteRecursively(); }
    void TearDown() override { folder.deleteRecursively(); }

    const juce::File folder = juce::File ("~/OrvanePlayer");
    const juce::File file = folder.getChildFile ("OrvanePlayer.settings");
};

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
    EXPECT_EQ (settings.getPosition ("/disks/set.iso"), -1);
    EXPECT_TRUE (settings.getRecent().isEmpty());
    EXPECT_TRUE (settings.getFavourites().isEmpty());
    EXPECT_EQ (settings.getIndexFile(), folder.getChildFile ("OrvanePlayer-index.json"));
    EXPECT_FALSE (file.exists()); // nothing written until something is set

    settings.setLastFolder ("/disks");
    settings.setLastImage ("/disks/set.iso");
    settings.setPosition ("/disks/set.iso", 12);
    settings.addRecent ({ "/disks/a.img", 0, "A" });
    settings.setLastImage ({});

    // Written at once, not after the framework's 3 s delay.
    const auto values = readFile (file);
    EXPECT_EQ (values["lastFolder"], "/disks");
    EXPECT_EQ (values["lastImage"], "");
    EXPECT_TRUE (values.containsKey ("lastImage"));
    EXPECT_EQ (values["pos:/disks/set.iso"], "12");
    EXPECT_EQ (values["recent"], "/disks/a.img\t0\tA");
}

TEST_F (AppSettingsTest, ValuesSurviveReleasingEveryHolder)
{
    {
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
    EXPECT_EQ (paths (settings.getRecent()),
               juce::StringArray ({ "/D/A.IMG|0|A AGAIN", "/d/set.iso|2|S2", "/d/set.iso|1|S1" }));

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

    settings.toggleFavourite ({ "/D/A.IMG", 0, "ANY" });
    EXPECT_EQ (paths (settings.getFavourites()), juce::StringArray ({ "/d/b.img|0|B", "/d/A.img|0|A2" }));
    EXPECT_TRUE (settings.isFavourite ({ "/d/a.img", 0, "" }));

    settings.toggleFavourite ({ "/d/b.img", 0, "B" });
    settings.toggleFavourite ({ "/d/c.iso", 3, "C3" });
    EXPECT_EQ (paths (settings.getFavourites()), juce::StringArray ({ "/d/A.img|0|A2", "/d/c.iso|3|C3" }));
    EXPECT_FALSE (settings.isFavourite ({ "/d/c.iso", 2, "C3" }));
}

TEST_F (AppSettingsTest, ReadEntryListSplitsAnyLineEndAndSkipsEmptyLines)
{
    ASSERT_TRUE (folder.createDirectory());
    auto xml = juce::XmlElement ("PROPERTIES");
    auto* value = xml.createNewChildElement ("VALUE");
    value->setAttribute ("name", "recent");
    value->setAttribute ("val", "/d/a.img\t0\tA\r\n\r\n/d/b.img\n\n/d/c.iso\t2\tC\r/d/e.img\t1\tE\n");
    ASSERT_TRUE (xml.writeTo (file));

    AppSettings settings;
    EXPECT_EQ (paths (settings.getRecent()),
               juce::StringArray ({ "/d/a.img|0|A", "/d/b.img|0|b.img", "/d/c.iso|2|C", "/d/e.img|1|E" }));
}

TEST_F (AppSettingsTest, GarbageFileReadsAsDefaultsAndIsReplaced)
{
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<not the settings>\x01\x02 {]"));

    AppSettings settings;
    EXPECT_EQ (settings.getLastFolder(), juce::File());
    EXPECT_TRUE (settings.getFavourites().isEmpty());

    settings.setLastFolder ("/disks");
    EXPECT_EQ (readFile (file)["lastFolder"], "/disks");
}

TEST_F (AppSettingsTest, StoredTextThatIsNotAbsoluteGivesNoFile)
{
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
        settings.addRecent ({ "/disks/tab\there.img", 0, "TAB" });
        settings.addRecent ({ "/disks/line\nbreak.img", 0, "LF" });
        settings.addRecent ({ "/disks/cr\rhere.img", 0, "CR" });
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
    return settingsfile::read (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** A settings text with a "pos:" key for each of count images, then a favourite. */
juce::String withPositions (int count)
{
    SettingsValues values;
    for (int i = 0; i < count; ++i)
        values.emplace_back ("pos:/d/" + juce::String (i) + ".iso", juce::String (i));
    values.emplace_back ("favourites", "/d/fav.img\t0\tFAV");
    return settingsfile::write (values);
}

TEST (SettingsFile, WritesAndReadsWhatThePropertyFileWrites)
{
    const SettingsValues values { { "lastFolder", juce::String::fromUTF8 ("/disks/Caf\xc3\xa9 \"&<>'") },
                                  { "lastImage", "" },
                                  { "pos:/disks/set.iso", "12" },
                                  { "recent", "/d/a.img\t0\tA\n/d/b.img\t3\tB & C" },
                                  { "favourites", juce::String::fromUTF8 ("/d/\xf0\x9f\x8e\xb9.img\t0\tKEYS") } };

    const auto text = writtenByThePropertyFile (values);
    EXPECT_EQ (settingsfile::write (values), text);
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
    juce::PropertiesFile::Options options;
    options.storageFormat = format;
    juce::PropertiesFile properties (file, options);
    properties.setValue ("lastFolder", "/disks");
    properties.setValue ("favourites", "/d/a.img\t0\tA");
    return properties.save();
}

juce::MemoryBlock inFormat (juce::PropertiesFile::StorageFormat format)
{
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

TEST (SettingsFile, RefusesEveryOtherForm)
{
    const auto deep = juce::String ("<PROPERTIES>") + juce::String::repeatedString ("<V>", 40000)
                      + juce::String::repeatedString ("</V>", 40000) + "</PROPERTIES>";
    const char notUtf8[] = "<PROPERTIES><VALUE name=\"a\" val=\"\xff\xfe\"/></PROPERTIES>";
    // An overlong form: the framework's strings copy it into a buffer sized for the short form.
    const char overlong[] = "<?xml version=\"1.0\" encoding=\"\xE0\x9D\xBA\"?><PROPERTIES/>";
    const std::vector<char> overCap ((size_t) settingsfile::maxBytes + 1, ' ');

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } refused[] = {
        { "binary", inFormat (juce::PropertiesFile::storeAsBinary) },
        { "compressed", inFormat (juce::PropertiesFile::storeAsCompressedBinary) },
        { "deep", bytesOf (deep) },
        { "not UTF-8", { notUtf8, sizeof (notUtf8) - 1 } },
        { "overlong UTF-8", { overlong, sizeof (overlong) - 1 } },
        { "other root", bytesOf ("<STATE/>") },
        { "declaration", bytesOf ("<!DOCTYPE x [<!ENTITY a \"b\">]><PROPERTIES/>") },
        { "empty", {} },
    };
    for (const auto& c : refused)
        EXPECT_FALSE (settingsfile::read (c.bytes.getData(), c.bytes.getSize())) << c.name;
    EXPECT_FALSE (settingsfile::read (overCap.data(), overCap.size()));

    EXPECT_TRUE (readText (inFormat (juce::PropertiesFile::storeAsXML).toString()));
}

TEST (SettingsFile, KeepsOnlyTheNewestPositions)
{
    const auto values = readText (withPositions (5000));
    ASSERT_TRUE (values);
    ASSERT_EQ (values->size(), (size_t) settingsfile::maxPositions + 1);
    EXPECT_EQ (values->front().first, "pos:/d/" + juce::String (5000 - settingsfile::maxPositions) + ".iso");
    EXPECT_EQ ((*values)[settingsfile::maxPositions - 1].first, "pos:/d/4999.iso");
    EXPECT_EQ (values->back().first, "favourites");
}

TEST_F (AppSettingsTest, PositionsKeepTheImagesChangedMostRecently)
{
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (file.replaceWithText (withPositions (5000)));

    AppSettings settings;
    EXPECT_EQ (settings.getPosition ("/d/4999.iso"), 4999);
    EXPECT_EQ (settings.getPosition ("/d/4699.iso"), -1);
    const auto first = 5000 - settingsfile::maxPositions;
    settings.setPosition ("/d/" + juce::String (first) + ".iso", 7); // now the newest
    settings.setPosition ("/d/new.iso", 1);
    settings.savePositions();

    AppSettings reread;
    EXPECT_EQ (reread.getPosition ("/d/" + juce::String (first) + ".iso"), 7);
    EXPECT_EQ (reread.getPosition ("/d/" + juce::String (first + 1) + ".iso"), -1); // the oldest went
    EXPECT_EQ (reread.getPosition ("/d/new.iso"), 1);
    EXPECT_EQ (paths (reread.getFavourites()), juce::StringArray ("/d/fav.img|0|FAV"));
    EXPECT_EQ (readFile (file).size(), settingsfile::maxPositions + 1);
}

TEST_F (AppSettingsTest, PositionsWaitForASaveAndOutliveAnotherHostsWrite)
{
    AppSettings settings;
    settings.setLastFolder ("/d");
    settings.setPosition ("/d/set.iso", 3);
    EXPECT_FALSE (readFile (file).containsKey ("pos:/d/set.iso"));

    juce::PropertiesFile otherHost (file, {});
    otherHost.setValue ("favourites", "/d/theirs.img\t0\tTHEIRS");
    ASSERT_TRUE (otherHost.save());
    EXPECT_EQ (paths (settings.getFavourites()), juce::StringArray ("/d/theirs.img|0|THEIRS"));
    EXPECT_EQ (settings.getPosition ("/d/set.iso"), 3);

    settings.savePositions();
    const auto values = readFile (file);
    EXPECT_EQ (values["pos:/d/set.iso"], "3");
    EXPECT_EQ (values["favourites"], "/d/theirs.img\t0\tTHEIRS");

    AppSettings {}.setPosition ("/d/other.iso", 5); // written when the object goes
    EXPECT_EQ (readFile (file)["pos:/d/other.iso"], "5");
}

TEST_F (AppSettingsTest, DamagedFilesReadAsAbsentAndStayUntilAChange)
{
    const auto deep = juce::String::repeatedString ("<PROPERTIES>", 40000);

    const struct
    {
        const char* name;
        std::function<bool()> make;
    } cases[] = {
        { "FIFO", [this] { return mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "link to /dev/zero", [this] { return juce::File ("/dev/zero").createSymbolicLink (file, true); } },
        { "deep", [&] { return file.replaceWithText (deep); } },
        { "compressed", [this] { return writeInFormat (file, juce::PropertiesFile::storeAsCompressedBinary); } },
    };

    for (const auto& c : cases)
    {
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (c.make()) << c.name;
        const auto before = std::filesystem::symlink_status (file.getFullPathName().toStdString()).type();

        std::unique_ptr<AppSettings> settings;
        orvane::test::runOrGiveUp (
            [&]
            {
                settings = std::make_unique<AppSettings>();
                EXPECT_TRUE (settings->getFavourites().isEmpty()) << c.name;
                EXPECT_FALSE (settings->isFavourite ({ "/d/a.img", 0, "A" }));
            });
        EXPECT_EQ (settings->getLastFolder(), juce::File()) << c.name;
        EXPECT_EQ (std::filesystem::symlink_status (file.getFullPathName().toStdString()).type(), before) << c.name;

        settings->setLastFolder ("/disks");
        EXPECT_TRUE (orvane::isRegularFile (file) && ! file.isSymbolicLink()) << c.name;
        EXPECT_EQ (readFile (file)["lastFolder"], "/disks") << c.name;
    }
}

TEST_F (AppSettingsTest, RereadsTheFileOnlyWhenItChangedOnDisk)
{
    AppSettings settings;
    settings.toggleFavourite ({ "/d/a.img", 0, "A" });

    // Another program rewrites the file in place, same size, and puts its time back.
    const auto path = std::filesystem::u8path (file.getFullPathName().toStdString());
    const auto written = std::filesystem::last_write_time (path);
    const auto rewrite = [&] (const juce::String& text)
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.setPosition (0) && out.truncate().wasOk() && out.writeText (text, false, false, nullptr));
    };
    rewrite (file.loadFileAsString().replace ("/d/a.img", "/d/b.img"));
    std::filesystem::last_write_time (path, written);
    EXPECT_TRUE (settings.isFavourite ({ "/d/a.img", 0, "" }));

    std::filesystem::last_write_time (path, written + std::chrono::seconds (1));
    EXPECT_TRUE (settings.isFavourite ({ "/d/b.img", 0, "" }));
    EXPECT_FALSE (settings.isFavourite ({ "/d/a.img", 0, "" }));
}

TEST_F (AppSettingsTest, AFailedSaveKeepsTheFileAndTheValuesAndIsReported)
{
    const orvane::test::SmallTmpfs disk (folder, 64);
    if (! disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";

    AppSettings settings;
    for (int i = 0; i < 300; ++i)
        settings.toggleFavourite (
            { "/disks/favourites/Disk " + juce::String (i) + ".img", 0, "DISK " + juce::String (i) });
    ASSERT_FALSE (settings.lastSaveFailed());
    const auto saved = file.loadFileAsString();
    ASSERT_TRUE (disk.leaveFree (4096));

    settings.toggleFavourite ({ "/disks/new.img", 0, "NEW" });
    settings.setLastFolder ("/disks");
    EXPECT_TRUE (settings.lastSaveFailed());
    EXPECT_EQ (file.loadFileAsString(), saved);
    EXPECT_TRUE (settings.isFavourite ({ "/disks/new.img", 0, "" }));
    EXPECT_EQ (settings.getFavourites().size(), 301);
    EXPECT_EQ (settings.getLastFolder(), juce::File ("/disks"));

    disk.freeSpace();
    settings.addRecent ({ "/disks/new.img", 0, "NEW" });
    EXPECT_FALSE (settings.lastSaveFailed());
    AppSettings reread; // what a restart reads: the change made while the disk was full too
    EXPECT_EQ (reread.getFavourites().size(), 301);
    EXPECT_EQ (reread.getLastFolder(), juce::File ("/disks"));

    ASSERT_TRUE (disk.makeReadOnly());
    settings.toggleFavourite ({ "/disks/other.img", 0, "OTHER" });
    EXPECT_TRUE (settings.lastSaveFailed());
    EXPECT_TRUE (settings.isFavourite ({ "/disks/other.img", 0, "" }));
}

} // namespace
