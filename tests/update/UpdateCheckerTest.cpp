/*
 * Tests the update check from comparing versions to the state file it leaves behind. Some tests
 * hand results or state files straight to a checker; the others set a manifest address on a
 * loopback server and call checkIfDue, which starts a fetch on the thread of FetchThread. The
 * outcome of a fetch is handled while the test pumps the message loop, so waiting means pumping
 * until isChecking turns false or the state file appears. State file, address and clock are set
 * before the checker is made, since a checker takes its stored update from the file.
 */
#include "update/UpdateChecker.h"

#include "support/LoopbackHttpServer.h"
#include "update/UpdateCheckerFixture.h"

#include <gtest/gtest.h>

#include <future>

#include <sys/stat.h>

using orvane::UpdateChecker;
using ServerMode = LoopbackHttpServer::Mode;

namespace
{
// Upper limit for waits that normally end much sooner; it costs time only when something hangs.
constexpr int checkBoundMs = 10000;

/** Names of this process's threads, as the system lists them. */
juce::StringArray threadNames()
{
    juce::StringArray names;
    // Linux keeps one directory per thread here, with the name and a line break in comm. The
    // kernel cuts names to 15 characters; "Update check" has 12 and is found whole.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        names.add (task.getChildFile ("comm").loadFileAsString().trim());
    return names;
}

// JUCE may merge several change messages into one callback, so a test can ask for a count above
// zero but not for an exact one.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};
} // namespace

using UpdateCheckerTest = UpdateCheckerFixture;

// True means strictly newer, so equal versions give false in whatever spelling: absent parts count
// as zero and leading zeros do not matter. Parts compare as numbers, 10 above 9, but must not go
// through an int. In the last row a 21-digit part beats a 20-digit one although its first digit is
// smaller, which plain text order would get wrong.
TEST (UpdateChecker, ComparesVersionsPartByPart)
{
    struct Case
    {
        const char* first;
        const char* second;
        bool newer;
    };
    const Case cases[] = {
        { "0.3.1", "0.3.0", true },
        { "0.4", "0.3.0", true },
        { "1", "0.3.0", true },
        { "0.10", "0.9", true },
        { "0.3", "0.3.0", false },
        { "0.3.0.0", "0.3.0", false },
        { "0.03.0", "0.3.0", false },
        { "0.3.0", "0.3.1", false },
        { " 0.3.1\n", "0.3.0", true },
        { "", "0.3.0", false },
        { "0.3.0", "", true },
        { "", "", false },
        { "0.3.99999999999999999999", "0.3.0", true }, // a 20-digit part overflows any int
        { "0.3.0", "0.3.99999999999999999999", false },
        { "0.3.100000000000000000000", "0.3.99999999999999999999", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UpdateChecker::compareVersions (c.first, c.second), c.newer) << c.first << " vs " << c.second;
}

// A refused result does not leave the earlier one standing: it empties version, address and notes,
// yet still records the time of the check. The rows need a program version of at least 0.3.0 and
// below 0.3.1, because 0.3.1 must count as an update and 0.3.0 must not.
TEST_F (UpdateCheckerTest, AppliesOnlyValidResults)
{
    const auto longNotes = juce::String::repeatedString ("n", 250);
    struct Case
    {
        const char* version;
        const char* url;
        bool stored;
        bool available;
    };
    // The scheme must be lower-case https, while the host may be in any case. A port or a user
    // name is refused even with an allowed host, and orvane.example.elsewhere.example shows that
    // starting with an allowed host is not enough.
    const Case cases[] = {
        { "0.3.1", "https://orvane.example/download", true, true },
        { "0.3.1", "https://www.orvane.example/download", true, true },
        { "0.3.1", "https://ORVANE.Example/download", true, true },
        { "0.3.1", "https://orvane.example", true, true },
        { "0.3.0", "https://orvane.example/download", true, false },
        { "v0.3.1", "https://orvane.example/download", false, false },
        { "", "https://orvane.example/download", false, false },
        { "0.3.1", "http://orvane.example/download", false, false },
        { "0.3.1", "HTTPS://orvane.example/download", false, false },
        { "0.3.1", "https://orvane.example:443/download", false, false },
        { "0.3.1", "https://user@orvane.example/download", false, false },
        { "0.3.1", "https://elsewhere.example/download", false, false },
        { "0.3.1", "https://orvane.example.elsewhere.example/download", false, false },
        { "0.3.1", "https://orvane.example/$(reboot)", false, false },
        { "0.3.1", "https://orvane.example/`reboot`", false, false },
        { "0.3.1", "https://orvane.example/a b", false, false },
        { "0.3.1", "https://orvane.example/a\"b", false, false },
    };

    useClock (epoch);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.version) + " " + c.url);
        UpdateChecker checker;
        // 0.9 is higher than any version in the rows, so code that replaced a result only by a
        // newer one would fail here.
        checker.applyResult ("0.9", "https://orvane.example/old", "old", false); // what was known before
        checker.applyResult (c.version, c.url, longNotes, true);

        EXPECT_EQ (checker.isUpdateAvailable(), c.available);
        EXPECT_EQ (checker.getLatestVersion(), c.stored ? c.version : "");
        EXPECT_EQ (checker.getDownloadUrl().toString (true), c.stored ? c.url : "");
        // Notes are cut to 200 characters: of the 250 given, 50 are dropped.
        EXPECT_EQ (checker.getNotes(), c.stored ? longNotes.substring (0, 200) : "");

        const auto xml = juce::parseXML (stateFile());
        ASSERT_NE (xml, nullptr);
        ASSERT_EQ (xml->getNumAttributes(), 4);
        const char* const names[] = { "checked", "version", "url", "notes" };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (xml->getAttributeName (i), names[i]);
        // Expected for refused rows as well: a result that is turned down still counts as a check.
        EXPECT_EQ (xml->getStringAttribute ("checked"), juce::String (epoch));
        EXPECT_EQ (xml->getStringAttribute ("version"), checker.getLatestVersion());
        EXPECT_EQ (xml->getStringAttribute ("url"), c.stored ? c.url : "");
        EXPECT_EQ (xml->getStringAttribute ("notes"), checker.getNotes());
    }
}

// The address rules apply again when the file is read, so a stored http address gives no update
// and its notes are dropped with it.
TEST_F (UpdateCheckerTest, RevalidatesTheStoredUpdate)
{
    struct Case
    {
        const char* url;
        bool known;
    };
    for (const auto& c : { Case { "https://orvane.example/get", true }, Case { "http://orvane.example/get", false },
                           Case { "https://orvane.example/$(reboot)", false } })
    {
        writeState (epoch, "0.3.1", c.url, "Notes");
        UpdateChecker checker; // offline: no update host
        EXPECT_EQ (checker.isUpdateAvailable(), c.known) << c.url;
        EXPECT_EQ (checker.getNotes(), c.known ? "Notes" : "") << c.url;
    }
}

TEST_F (UpdateCheckerTest, NoUpdateHostNeverFetches)
{
    UpdateChecker checker;
    checker.checkIfDue(); // never checked: due
    EXPECT_FALSE (checker.isChecking());
    // Asks without creating the thread, as a plain getInstance would. It relies on the fixture
    // having deleted the instance of any earlier test.
    EXPECT_EQ (orvane::FetchThread::getInstanceWithoutCreating(), nullptr);
}

// The interval is inclusive: one millisecond short of a day does not fetch, exactly a day does.
// With -1 the stored check lies in the future, as after the clock was set back; it counts as due,
// or checks could stay off until the clock caught up.
TEST_F (UpdateCheckerTest, FetchesOnceADayOrWhenCheckedLiesAhead)
{
    struct Case
    {
        juce::int64 sinceChecked;
        bool fetches;
    };
    for (const auto& c : { Case { day - 1, false }, Case { day, true }, Case { -1, true }, Case { 0, false } })
    {
        SCOPED_TRACE (c.sinceChecked);
        LoopbackHttpServer server (ServerMode::canned, 200, manifest);
        UpdateChecker::setManifestUrl (server.url().toString (false));
        writeState (epoch, "", "");
        useClock (epoch + c.sinceChecked);

        const auto checker = UpdateChecker::getShared();
        checker->checkIfDue();
        // Read before any pumping: checkIfDue must mark the check as running before it returns.
        EXPECT_EQ (checker->isChecking(), c.fetches);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! checker->isChecking(); }, checkBoundMs));
        EXPECT_EQ (server.requests(), c.fetches ? 1 : 0);
    }
}

TEST_F (UpdateCheckerTest, StoresAndBroadcastsAFetchedManifest)
{
    LoopbackHttpServer server (ServerMode::canned, 200, manifest);
    UpdateChecker::setManifestUrl (server.url().toString (false));
    useClock (epoch);
    const auto checker = UpdateChecker::getShared();
    ChangeCounter counter;
    checker->addChangeListener (&counter);

    checker->checkIfDue();
    // Waits for both conditions, because the change callback need not arrive in the same turn of
    // the message loop that ends the check.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! checker->isChecking() && counter.changes > 0; }, checkBoundMs));
    // The broadcaster keeps a plain pointer, and counter is destroyed before checker.
    checker->removeChangeListener (&counter);

    EXPECT_TRUE (checker->isUpdateAvailable());
    EXPECT_EQ (checker->getLatestVersion(), "0.3.1");
    EXPECT_EQ (checker->getDownloadUrl().toString (true), "https://orvane.example/get");
    const auto xml = juce::parseXML (stateFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("checked"), juce::String (epoch));
    EXPECT_EQ (xml->getStringAttribute ("notes"), "New");
}

// Unlike a manifest with refused fields, a fetch that yields no manifest does not count as a
// check: the file stays the same to the byte, so the next check is still due. The 404 row sends a
// valid manifest for 0.3.1, so using its body would show as a change from the stored 0.3.2.
TEST_F (UpdateCheckerTest, FailedFetchesKeepTheStoredCheck)
{
    struct Case
    {
        const char* name;
        int status;
        const char* body;
    };
    const auto refused = LoopbackHttpServer::refusedUrl();
    for (const auto& c : { Case { "404", 404, manifest }, Case { "array", 200, "[]" }, Case { "refused", 0, "" } })
    {
        SCOPED_TRACE (c.name);
        LoopbackHttpServer server (ServerMode::canned, c.status, c.body);
        // Status 0 marks the row that uses the refusing address; its server is created but not
        // contacted.
        UpdateChecker::setManifestUrl ((c.status == 0 ? refused : server.url()).toString (false));
        writeState (epoch - 2 * day, "0.3.2", "https://orvane.example/get");
        const auto before = stateFile().loadFileAsString();
        useClock (epoch);

        const auto checker = UpdateChecker::getShared();
        checker->checkIfDue();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! checker->isChecking(); }, checkBoundMs));

        EXPECT_EQ (stateFile().loadFileAsString(), before);
        EXPECT_EQ (checker->getLatestVersion(), "0.3.2");
    }
}

TEST_F (UpdateCheckerTest, OneFetchAtATime)
{
    LoopbackHttpServer server (ServerMode::silent);
    UpdateChecker::setManifestUrl (server.url().toString (false));
    const auto checker = UpdateChecker::getShared();

    checker->checkIfDue();
    // The silent server never answers, so once the request has arrived the first fetch stays
    // running for the rest of the test.
    ASSERT_TRUE (server.waitForRequests (1, checkBoundMs));
    checker->checkIfDue(); // returns at once: the first is still running
    EXPECT_TRUE (checker->isChecking());

    // A checker made while the fetch runs (the first one's holders all gone) starts none.
    UpdateChecker other;
    other.checkIfDue();
    EXPECT_FALSE (other.isChecking());
    // Gives a wrongly started second fetch time to reach the server before the requests are
    // counted.
    pumpMessagesFor (100);
    EXPECT_EQ (server.requests(), 1);
}

TEST_F (UpdateCheckerTest, DeletingTheFetchThreadCancelsAStalledFetch)
{
    // What unloading the plug-in does. A stalled handshake holds curl until its connection
    // time-out (8 s); the deletion must not wait for it.
    for (const bool https : { false, true })
    {
        SCOPED_TRACE (https ? "handshake" : "request");
        LoopbackHttpServer server (ServerMode::silent);
        UpdateChecker::setManifestUrl (
            server.url().toString (false).replace ("http://", https ? "https://" : "http://"));
        const auto checker = UpdateChecker::getShared();
        checker->checkIfDue();
        // Waits for bytes, not a request: in the https round the server sees only the start of a
        // handshake.
        ASSERT_TRUE (server.waitForBytes (1, checkBoundMs));
        // Shows that the name is right and listed, so its absence further down really means that
        // the thread has ended.
        ASSERT_TRUE (threadNames().contains ("Update check"));

        // Runs on another thread so that the wait can be limited to 2 s, well short of the 8 s
        // time-out.
        auto deleted = std::async (std::launch::async, [] { orvane::FetchThread::deleteInstance(); });
        ASSERT_EQ (deleted.wait_for (std::chrono::milliseconds (2000)), std::future_status::ready);

        // The system lists a joined thread a little longer.
        EXPECT_TRUE (pumpMessagesUntil ([] { return ! threadNames().contains ("Update check"); }, checkBoundMs));
        // Lets any message still queued be delivered, so that a late result would show in the two
        // checks below.
        pumpMessagesFor (200);
        EXPECT_TRUE (checker->isChecking()) << "no result is handled once the thread's owner is gone";
        EXPECT_FALSE (stateFile().exists());
    }
}

// The temporary pointer is gone at the end of its statement, so no checker exists while the fetch
// runs. The result must still be written, and the file is the only sign of it the test can wait
// for.
TEST_F (UpdateCheckerTest, AResultAfterEveryCheckerWentGoesToANewOne)
{
    LoopbackHttpServer server (ServerMode::canned, 200, manifest);
    UpdateChecker::setManifestUrl (server.url().toString (false));
    UpdateChecker::getShared()->checkIfDue(); // the only holder lets go at once

    ASSERT_TRUE (pumpMessagesUntil ([&] { return stateFile().exists(); }, checkBoundMs));
    EXPECT_TRUE (UpdateChecker::getShared()->isUpdateAvailable());
}

// The stored update and the check time are judged separately: a bad time alone makes a check due
// but keeps the update, while a file refused as a whole loses both.
TEST_F (UpdateCheckerTest, ReadsOnlyASaneStateFile)
{
    // Half a day old, so a check time that is accepted never makes a check due.
    const auto recent = epoch - day / 2;
    const auto stateWith = [] (const juce::String& checked, const juce::String& tail = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<OrvaneUpdate checked=\"" + checked
               + "\" version=\"0.3.1\" url=\"https://orvane.example/get\" notes=\"" + tail + "\"/>";
    };
    const auto nested = [&] (int depth)
    {
        return "<OrvaneUpdate checked=\"" + juce::String (recent)
               + "\" version=\"0.3.1\" url=\"https://orvane.example/get\">"
               + juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth)
               + "</OrvaneUpdate>";
    };
    // Opening a fifo to read blocks until a writer comes, and /dev/zero never ends: the reader
    // must turn both down without waiting for data.
    const auto fifo = [] (const juce::File& file) { return mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0; };
    const auto linkToZero = [] (const juce::File& file)
    { return juce::File ("/dev/zero").createSymbolicLink (file, true); };

    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        bool known; // the update is taken from the file
        bool due;   // the check time is not
    };
    // The null line ending keeps JUCE from converting line breaks, so the text reaches the file as
    // written.
    const auto text = [] (juce::String content)
    { return [content] (const juce::File& file) { return file.replaceWithText (content, false, false, nullptr); }; };
    // INT64_MIN fits 64 bits, but subtracting it from the current time would overflow. The
    // 20-digit time, 1.8e19, is beyond the 64-bit maximum of about 9.2e18. The plus sign stands
    // before an otherwise acceptable time, so it alone makes the check due.
    const Case cases[] = {
        { "plain", text (stateWith (juce::String (recent))), true, false },
        { "shallow", text (nested (2)), true, false },
        { "nested", text (nested (200)), false, true },
        { "large", text (stateWith (juce::String (recent), juce::String::repeatedString ("n", 100'000))), false, true },
        { "INT64_MIN", text (stateWith ("-9223372036854775808")), true, true },
        { "20 digits", text (stateWith ("18000000000000000000")), true, true },
        { "plus sign", text (stateWith ("+" + juce::String (recent))), true, true },
        { "instruction inside",
          text (nested (0).replace ("</OrvaneUpdate>", "<?"
                                                       "?>e=\"1")),
          false, true }, // JUCE's reader loops
        { "fifo", fifo, false, true },
        { "link to /dev/zero", linkToZero, false, true },
    };

    // Never answers, so a fetch that was started is still running when isChecking is read.
    LoopbackHttpServer server (ServerMode::silent);
    UpdateChecker::setManifestUrl (server.url().toString (false));
    useClock (epoch);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Ends the fetch left by the row before; as only one runs at a time, it would keep the
        // next due row from starting its own.
        orvane::FetchThread::deleteInstance();
        stateFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (c.make (stateFile()));

        // On a thread left behind if it blocks, so a read that never ends fails here.
        auto result = std::make_shared<std::promise<std::pair<bool, bool>>>();
        // The promise is held by shared pointer because a thread stuck in a read can outlive this
        // test.
        auto opened = result->get_future();
        std::thread (
            [result]
            {
                UpdateChecker checker;
                checker.checkIfDue();
                result->set_value ({ checker.isUpdateAvailable(), checker.isChecking() });
            })
            .detach();
        ASSERT_EQ (opened.wait_for (std::chrono::milliseconds (checkBoundMs)), std::future_status::ready);
        const auto [known, fetching] = opened.get();
        EXPECT_EQ (known, c.known);
        EXPECT_EQ (fetching, c.due);
        // mkfifo fails on a path that exists, so each row leaves it free for the next.
        stateFile().deleteFile();
    }
}

// The file cannot carry the check time from the first opening to the second, so the single request
// shows that the process itself remembers it. The fixed clock makes no time pass between the two.
TEST_F (UpdateCheckerTest, AnUnwritableStateFileStillCountsTheCheckForTheProcess)
{
    LoopbackHttpServer server (ServerMode::canned, 200, manifest);
    UpdateChecker::setManifestUrl (server.url().toString (false));
    useClock (epoch);
    ASSERT_TRUE (stateFile().createDirectory()); // no file can be written there

    for (int opening = 0; opening < 2; ++opening) // each with a checker of its own
    {
        const auto checker = UpdateChecker::getShared();
        checker->checkIfDue();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! checker->isChecking(); }, checkBoundMs));
    }
    EXPECT_EQ (server.requests(), 1);
    // The failed write must not clear the way by removing the directory.
    EXPECT_TRUE (stateFile().isDirectory());
}
