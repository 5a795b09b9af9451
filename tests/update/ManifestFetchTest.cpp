#include "update/ManifestFetch.h"

#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <future>

using orvane::ManifestFetch;
using ServerMode = LoopbackHttpServer::Mode;

namespace
{
// Longer than any short budget below plus curl's cancel latency, shorter than its connection
// time-out: a fetch that ignored its budget would still be running.
constexpr int boundMs = 7000;
constexpr int arrivalBoundMs = 120000; // only ends a wait for a connection that never comes

/** fetch.download (url), failing the test when it has not ended within boundMs. */
std::optional<juce::MemoryBlock> downloadBounded (ManifestFetch& fetch, const juce::URL& url)
{
    auto pending = std::async (std::launch::async, [&] { return fetch.download (url); });
    if (pending.wait_for (std::chrono::milliseconds (boundMs)) != std::future_status::ready)
    {
        ADD_FAILURE() << "download still running after " << boundMs << " ms";
        fetch.cancel();
    }
    return pending.get();
}

/** The server's URL over https: a plain server never answers the handshake. */
juce::URL httpsUrl (const LoopbackHttpServer& server)
{
    return juce::URL (server.url().toString (false).replace ("http://", "https://"));
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}
} // namespace

TEST (ManifestFetch, ReadsTheManifestObject)
{
    LoopbackHttpServer server (ServerMode::canned, 200,
                               R"({"version":"0.3.1","url":"https://a.example/d","notes":"Fixes","size":9})");
    ManifestFetch fetch;
    const auto manifest = fetch.run (server.url());

    EXPECT_TRUE (manifest.ok);
    EXPECT_EQ (manifest.version, "0.3.1");
    EXPECT_EQ (manifest.url, "https://a.example/d");
    EXPECT_EQ (manifest.notes, "Fixes");
    EXPECT_EQ (server.requests(), 1);
}

TEST (ManifestFetch, FailuresGiveNoManifest)
{
    const juce::String object = R"({"version":"0.3.1"})";
    struct Case
    {
        const char* name;
        int status;
        juce::String body;
    };
    // Numbers JUCE's parser would overflow on are refused before it sees them.
    for (const auto& c : { Case { "404", 404, object }, Case { "array", 200, "[]" }, Case { "text", 200, "<html>" },
                           Case { "20 digits", 200, R"({"version":"0.3.1","size":12345678901234567890})" },
                           Case { "19 digits", 200, R"({"version":"0.3.1","size":-9999999999999999999})" },
                           Case { "exponent", 200, R"({"version":"0.3.1","size":1e999999999999})" },
                           Case { "deep", 200, "{\"a\":" + juce::String::repeatedString ("[", 5000) } })
    {
        LoopbackHttpServer server (ServerMode::canned, c.status, c.body);
        ManifestFetch fetch;
        EXPECT_FALSE (fetch.run (server.url()).ok) << c.name;
    }

    ManifestFetch fetch;
    EXPECT_FALSE (fetch.run (LoopbackHttpServer::refusedUrl()).ok) << "refused";
}

TEST (ManifestFetch, RefusesRedirects)
{
    LoopbackHttpServer server (ServerMode::redirect, 200, R"({"version":"0.3.1"})");
    ManifestFetch fetch;
    EXPECT_FALSE (fetch.run (server.url()).ok);
    EXPECT_EQ (server.requests(), 1) << "the redirect is not followed";
}

TEST (ManifestFetch, StopsReadingAt16KiB)
{
    LoopbackHttpServer server (ServerMode::endless, 200, juce::String::repeatedString ("{\"notes\":\"", 100));
    ManifestFetch fetch;
    const auto body = downloadBounded (fetch, server.url());

    ASSERT_TRUE (body.has_value());
    EXPECT_EQ (body->getSize(), static_cast<size_t> (ManifestFetch::maxBodyBytes));
    EXPECT_FALSE (ManifestFetch::parse (*body).ok);
}

TEST (ManifestFetch, SlowOrSilentServersEndByTheBudget)
{
    // The trickle (200 bytes/s) stays above curl's own low-speed limit, and the stalled
    // handshake within the 8 s connection time-out: only the budget ends them.
    struct Case
    {
        ServerMode mode;
        bool https;
    };
    for (const auto c :
         { Case { ServerMode::trickle, false }, Case { ServerMode::silent, false }, Case { ServerMode::silent, true } })
    {
        LoopbackHttpServer server (c.mode, 200, R"({"version":"0.3.1"}      )");
        ManifestFetch fetch (500);
        EXPECT_FALSE (downloadBounded (fetch, c.https ? httpsUrl (server) : server.url()).has_value());
        EXPECT_EQ (server.connections(), 1);
    }
}

TEST (ManifestFetch, CancelEndsAStalledFetchAtOnce)
{
    // Cancelling curl's stream does not wake a handshake in progress: curl notices only at its
    // connection time-out.
    constexpr int cancelBoundMs = 5000; // still short of curl's connection time-out after the wait below
    for (const bool https : { false, true })
    {
        SCOPED_TRACE (https ? "handshake" : "request");
        LoopbackHttpServer server (ServerMode::silent);
        ManifestFetch fetch; // the full budget: only cancel can end it in time
        const auto url = https ? httpsUrl (server) : server.url();
        auto pending = std::async (std::launch::async, [&] { return fetch.download (url); });
        ASSERT_TRUE (server.waitForBytes (1, arrivalBoundMs));
        if (https)
            juce::Thread::sleep (1500); // past curl's first short timers: it now sleeps until its time-out

        fetch.cancel();
        ASSERT_EQ (pending.wait_for (std::chrono::milliseconds (cancelBoundMs)), std::future_status::ready);
        EXPECT_FALSE (pending.get().has_value());
        EXPECT_FALSE (fetch.download (url).has_value()) << "a cancelled fetch stays cancelled";
    }
}

TEST (ManifestFetch, ParsesTheFirst4096CharactersNotBytes)
{
    // Two-byte characters: the object's closing brace is character 4096 but byte 6000 or so.
    const juce::String head = R"({"notes":")";
    const auto fill = [&] (int extra)
    {
        return head
               + juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 4096 - head.length() - 2 + extra)
               + "\"}";
    };

    EXPECT_TRUE (ManifestFetch::parse (bytesOf (fill (0))).ok);
    EXPECT_FALSE (ManifestFetch::parse (bytesOf (fill (1))).ok);
}
