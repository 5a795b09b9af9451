#include "platform/FileNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

// Linux takes any bytes in a name: the listing keeps those that are not UTF-8, shows each as
// U+FFFD, and the file opens by its kept path.
TEST (FileNames, NamesThatAreNotUtf8AreListedShownAndOpened)
{
    const struct
    {
        const char* what;
        std::string bytes;
        const char* shown; // UTF-8
    } cases[] = {
        { "plain", "plain.img", "plain.img" },
        { "UTF-8", "Se\xC3\xB1or.img", "Se\xC3\xB1or.img" },
        { "Latin-1", "caf\xE9.img", "caf\xEF\xBF\xBD.img" },
        { "a lone continuation byte", "\x80x.img", "\xEF\xBF\xBDx.img" },
        { "a cut sequence", "a\xC3(z.img", "a\xEF\xBF\xBD(z.img" },
        { "an overlong '/'", "\xC0\xAF.img", "\xEF\xBF\xBD\xEF\xBF\xBD.img" },
        { "a surrogate written out", "\xED\xB2\x80.img", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.img" },
        { "a lead byte at the end", "end\xE9", "end\xEF\xBF\xBD" },
    };

    const auto folder = juce::File::createTempFile ("names");
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& c : cases)
        std::ofstream (folder.getFullPathName().toStdString() + "/" + c.bytes) << c.what;

    const auto entries = orvane::platform::listFolder (folder);
    EXPECT_EQ (entries.size(), std::size (cases));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto shown = juce::String::fromUTF8 (c.shown);
        const auto entry = std::find_if (entries.begin(), entries.end(),
                                         [&shown] (const auto& e)
                                         { return orvane::platform::shownName (e.file.getFileName()) == shown; });
        ASSERT_NE (entry, entries.end());
        EXPECT_FALSE (entry->isFolder);
        EXPECT_EQ (orvane::platform::nativeFile (entry->file).loadFileAsString(), c.what);
    }
    // Not the framework's listing: it overruns its buffer on some of these names.
    for (const auto& entry : entries)
        orvane::platform::nativeFile (entry.file).deleteFile();
    folder.deleteFile();
}
