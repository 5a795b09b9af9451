#include "platform/UrlLauncher.h"

#include <gtest/gtest.h>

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
