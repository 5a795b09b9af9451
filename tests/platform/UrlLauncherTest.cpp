#include "platform/UrlLauncher.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <cstdio>
 #include <unistd.h>
#endif

using orvane::platform::openUrl;

TEST (UrlLauncher, OpensOnlyPlainUrlText)
{
    juce::StringArray opened;
    orvane::platform::setUrlOpener ([&] (const juce::String& url) { opened.add (url); });

    const juce::StringArray plain { "https://a.example/download?v=0.3.1&os=linux#top", "mailto:someone@a.example" };
    const juce::StringArray refused {
        "",
        "https://a.example/$(reboot)",
        "https://a.example/`id`",
        "https://a.example/a b",
        "https://a.example/a\"b",
        "https://a.example/a'b",
        "https://a.example/a\\b",
        "https://a.example/<b>",
        "https://a.example/{b}",
        "https://a.example/a|b",
        "https://a.example/a^b",
        "https://a.example/a\tb",
        "https://a.example/a\nb",
        "https://a.example/" + juce::String::fromUTF8 ("\xc3\xa9"),
    };

    for (const auto& url : plain)
        EXPECT_TRUE (openUrl (url)) << url;
    for (const auto& url : refused)
        EXPECT_FALSE (openUrl (url)) << url;
    orvane::platform::setUrlOpener ({});

    EXPECT_EQ (opened, plain);
}

#if JUCE_LINUX
namespace
{
/** This process's xdg-open children as their state letters ('Z' for one that ended and was not
    reaped). Children other tests of the process left behind are not the opener's. */
juce::String childStates()
{
    juce::String states;
    const auto self = juce::String (getpid());
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (! entry.getFileName().containsOnly ("0123456789"))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after its last bracket.
        // The files of /proc report no size, which JUCE's readers take as empty; a process that
        // ends meanwhile fails the read, which C++ streams throw for.
        char line[512] {};
        if (auto* stat = std::fopen (entry.getChildFile ("stat").getFullPathName().toRawUTF8(), "r"))
        {
            const auto got = std::fread (line, 1, sizeof (line) - 1, stat);
            line[got] = 0;
            std::fclose (stat);
        }
        const juce::String text (line);
        const auto name = text.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
        const auto fields = juce::StringArray::fromTokens (text.fromLastOccurrenceOf (")", false, false).trim(), true);
        if (name == "xdg-open" && fields.size() > 1 && fields[1] == self)
            states << fields[0];
    }
    return states;
}
} // namespace

TEST (UrlLauncher, LeavesNoEndedOpenerUnreaped)
{
    const juce::File folder = juce::File::createTempFile ("openers");
    ASSERT_TRUE (folder.createDirectory());
    const auto opener = folder.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nexit 0\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    const juce::String path (getenv ("PATH"));
    setenv ("PATH", (folder.getFullPathName() + ":" + path).toRawUTF8(), 1);

    for (int k = 0; k < 3; ++k)
    {
        ASSERT_TRUE (openUrl ("https://a.example/"));
        // Until every child has ended.
        for (int waited = 0; childStates().removeCharacters ("Z").isNotEmpty() && waited < 5000; waited += 10)
            juce::Thread::sleep (10);
    }

    setenv ("PATH", path.toRawUTF8(), 1);
    folder.deleteRecursively();
    EXPECT_EQ (childStates(), "Z") << "only the last opener, until the next call";
}
#endif
