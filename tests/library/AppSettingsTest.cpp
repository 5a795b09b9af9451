#include "library/AppSettings.h"

#include <gtest/gtest.h>

namespace
{
using orvane::AppSettings;
using orvane::LibraryEntry;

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

} // namespace
