/*
 * Decides whether a newer version can be offered, fetching the update manifest at most about once
 * a day. A new checker first loads the last saved answer, and a due check then hands the manifest
 * URL to the process-wide fetch thread. The answer returns through a static handler to whichever
 * checker is shared at that time. Saved and fetched answers pass the same validation before they
 * replace the version, link and notes, which are guarded by one lock. Only a fetched answer is
 * stamped, written to disk and broadcast.
 */
#include "update/UpdateChecker.h"

#include "platform/SharedInstance.h"
#include "platform/UrlLauncher.h"
#include "platform/WholeFiles.h"
#include "update/FetchThread.h"
#include "update/UpdateState.h"

#include <juce_data_structures/juce_data_structures.h>

namespace orvane
{
namespace
{
constexpr int maxNotes = 200; // characters kept

juce::String& manifestUrl()
{
    static juce::String url (juce::String (ORVANE_UPDATE_HOST).isEmpty()
                                 ? juce::String()
                                 : "https://" + juce::String (ORVANE_UPDATE_HOST) + "/version.json");
    return url;
}

// Entries are compared with a lower-cased host, so they have to be lower case themselves to match.
juce::StringArray& downloadHosts()
{
    static juce::StringArray hosts = []
    {
        auto list = juce::StringArray::fromTokens (ORVANE_DOWNLOAD_HOSTS, ",", "");
        list.trim();
        list.removeEmptyStrings();
        return list;
    }();
    return hosts;
}

std::function<juce::int64()>& replacementClock()
{
    static std::function<juce::int64()> clock;
    return clock;
}

juce::int64 now()
{
    // An empty std::function throws when called, so the system clock steps in until setClock
    // supplies one.
    const auto& clock = replacementClock();
    return clock ? clock() : juce::Time::currentTimeMillis();
}

juce::File updateFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "OrvanePlayer";
    options.folderName = "OrvanePlayer";
    options.osxLibrarySubFolder = "Application Support";
    return options.getDefaultFile().getSiblingFile ("update.xml");
}

/** update.xml, when it is a regular file and its text passes updatestate::parse. */
std::unique_ptr<juce::XmlElement> readStateFile (const juce::File& file)
{
    // A null result reads as "nothing known": the constructor then leaves its fields empty, and
    // checkedTime returns 0, which makes a check due.
    const auto bytes = readRegularFile (file, updatestate::maxFileBytes);
    return bytes ? updatestate::parse (*bytes) : nullptr;
}

/** Whether a check at checked (0: never) happened within the last day before time. */
bool checkedRecently (juce::int64 checked, juce::int64 time)
{
    // With checked at 1,000, a time of 86,400,999 is still recent, while 86,401,000 is exactly a
    // day later and due.
    return checked > 0 && checked <= time && time - checked < UpdateChecker::checkIntervalMs;
}

/** The leading digits of a version part, without leading zeros: compared as text, so no
    length of digit run overflows. */
juce::String versionNumber (const juce::String& part)
{
    // "007" becomes "7", while "0" and a part without digits both become empty and so compare
    // equal.
    auto digits = part.trimStart().initialSectionContainingOnly ("0123456789");
    while (digits.startsWithChar ('0'))
        digits = digits.substring (1);
    return digits;
}
} // namespace

UpdateChecker::UpdateChecker() : stateFile (updateFile())
{
    // Saved values are validated again, so a link whose host has since left the download list is
    // dropped. Passing false keeps loading from renewing the check time, which would postpone the
    // next check at every start.
    if (const auto xml = readStateFile (stateFile))
        applyResult (xml->getStringAttribute ("version"), xml->getStringAttribute ("url"),
                     xml->getStringAttribute ("notes"), false);
}

UpdateChecker::~UpdateChecker() = default;

std::shared_ptr<UpdateChecker> UpdateChecker::getShared()
{
    return getSharedInstance<UpdateChecker>();
}

void UpdateChecker::checkIfDue()
{
    // The exchange claims the check in one step. The claim is released below when no fetch starts,
    // otherwise by handleFetchResult.
    if (checking.exchange (true))
        return;

    const auto url = getManifestUrl();
    const auto time = now();
    const auto* fetchThread = FetchThread::getInstanceWithoutCreating();

    // A "checked" time in the future (clock set back, damaged file) would hold off every check.
    // The process's own last check counts too, for a state file that could not be written.
    const bool due = ! checkedRecently (updatestate::checkedTime (readStateFile (stateFile).get()), time)
                     && ! (fetchThread != nullptr && checkedRecently (fetchThread->lastCheck(), time));
    // The order matters: the fetch thread object is created here only once a URL is set and a
    // check is due. start also refuses while a fetch begun by an earlier checker is still running.
    if (url.isEmpty() || ! due || ! FetchThread::getInstance()->start (url, &handleFetchResult))
        checking = false;
}

bool UpdateChecker::isUpdateAvailable() const
{
    const juce::ScopedLock sl (lock);
    return latestVersion.isNotEmpty() && compareVersions (latestVersion, currentVersion);
}

juce::String UpdateChecker::getLatestVersion() const
{
    const juce::ScopedLock sl (lock);
    return latestVersion;
}

juce::String UpdateChecker::getNotes() const
{
    const juce::ScopedLock sl (lock);
    return notes;
}

juce::URL UpdateChecker::getDownloadUrl() const
{
    const juce::ScopedLock sl (lock);
    return downloadUrl;
}

void UpdateChecker::applyResult (const juce::String& version, const juce::String& url, const juce::String& newNotes,
                                 bool save)
{
    // The URL is checked as text too: it reaches the browser's command line on a click.
    const bool valid = version.isNotEmpty() && version.containsOnly ("0123456789.")
                       && isAllowedDownloadUrl (juce::URL::createWithoutParsing (url))
                       && platform::isPlainUrlText (url);
    {
        const juce::ScopedLock sl (lock);
        latestVersion = valid ? version : juce::String();
        downloadUrl = valid ? juce::URL::createWithoutParsing (url) : juce::URL();
        notes = valid ? newNotes.substring (0, maxNotes) : juce::String();
    }

    // Reached with save on even for an invalid answer, which therefore counts as a completed check
    // and is not fetched again for a day.
    if (! save)
        return;

    const auto checked = now();
    FetchThread::getInstance()->rememberCheck (checked);

    juce::XmlElement xml ("OrvaneUpdate");
    xml.setAttribute ("checked", juce::String (checked));
    xml.setAttribute ("version", getLatestVersion());
    xml.setAttribute ("url", valid ? url : juce::String());
    xml.setAttribute ("notes", getNotes());
    stateFile.getParentDirectory().createDirectory();
    // Written after the lock is released, so getters on other threads don't wait for the disk.
    writeWholeFile (stateFile, xml.toString());
    sendChangeMessage();
}

bool UpdateChecker::isAllowedDownloadUrl (const juce::URL& url)
{
    const auto text = url.toString (true);
    if (! text.startsWith ("https://"))
        return false;

    // A port or a user part stays in the host and fails the comparison.
    const auto host = text.fromFirstOccurrenceOf ("https://", false, false)
                          .upToFirstOccurrenceOf ("/", false, false)
                          .toLowerCase();
    return downloadHosts().contains (host);
}

bool UpdateChecker::compareVersions (const juce::String& first, const juce::String& second)
{
    const auto a = juce::StringArray::fromTokens (first.trim(), ".", "");
    const auto b = juce::StringArray::fromTokens (second.trim(), ".", "");
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
    {
        // StringArray gives an empty string past its end, so "1.2" equals "1.2.0".
        const auto x = versionNumber (a[i]);
        const auto y = versionNumber (b[i]);
        if (x != y)
            return x.length() != y.length() ? x.length() > y.length() : x > y;
    }
    return false;
}

void UpdateChecker::handleFetchResult (const Manifest& result)
{
    // Holding the pointer keeps a checker made just for this result alive until its answer is
    // saved.
    const auto checker = getShared();
    // A failed fetch leaves the known version and the check time alone, so the next checkIfDue may
    // try again.
    if (result.ok)
        checker->applyResult (result.version, result.url, result.notes, true);
    checker->checking = false;
}

void UpdateChecker::setManifestUrl (const juce::String& url)
{
    manifestUrl() = url;
}

juce::String UpdateChecker::getManifestUrl()
{
    return manifestUrl();
}

void UpdateChecker::setDownloadHosts (const juce::StringArray& hosts)
{
    downloadHosts() = hosts;
}

void UpdateChecker::setClock (std::function<juce::int64()> millisecondsSince1970)
{
    replacementClock() = std::move (millisecondsSince1970);
}
} // namespace orvane
