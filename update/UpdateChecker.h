#pragma once

#include "update/ManifestFetch.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace orvane
{
/** Knows whether the maker has published a newer version: at most once a day it fetches the
    update manifest on the fetch thread, validates it, remembers the answer in update.xml and
    keeps the latest version, its notes and its download link. One per process while anyone
    holds it (getShared). Message thread, except the getters, which any thread may call. */
class UpdateChecker : public juce::ChangeBroadcaster
{
public:
    static constexpr const char* currentVersion = JucePlugin_VersionString;
    static constexpr juce::int64 checkIntervalMs = 86'400'000; // 24 hours

    UpdateChecker();
    ~UpdateChecker() override;

    static std::shared_ptr<UpdateChecker> getShared();

    /** Starts a fetch when none is running, an update host is set and the last completed check,
        as update.xml and this process remember it, is 24 hours old or older (or lies in the
        future). */
    void checkIfDue();
    bool isChecking() const noexcept { return checking.load(); }

    bool isUpdateAvailable() const;
    juce::String getLatestVersion() const;
    juce::String getNotes() const;
    juce::URL getDownloadUrl() const;

    /** Validates and stores a manifest's answer; an invalid one clears what was known. With save
        on it writes update.xml, stamped now, and broadcasts a change. */
    void applyResult (const juce::String& version, const juce::String& url, const juce::String& notes, bool save);

    /** https:// on one of the build's download hosts, nothing between host and path. */
    static bool isAllowedDownloadUrl (const juce::URL& url);

    /** Whether first is a newer version than second, comparing dot-separated numbers. */
    static bool compareVersions (const juce::String& first, const juce::String& second);

    /** Where a fetch's result goes: the process's checker, made anew when nobody kept one. */
    static void handleFetchResult (const Manifest& result);

    // The build's settings, replaceable for the whole process (tests point them at loopback).
    // An empty manifest URL switches the check off; an empty clock is the system's.
    static void setManifestUrl (const juce::String& url);
    static juce::String getManifestUrl();
    static void setDownloadHosts (const juce::StringArray& hosts);
    static void setClock (std::function<juce::int64()> millisecondsSince1970);

private:
    const juce::File stateFile;
    juce::CriticalSection lock;
    juce::String latestVersion; // under lock
    juce::String notes;         // under lock, at most 200 characters
    juce::URL downloadUrl;      // under lock
    std::atomic<bool> checking { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
} // namespace orvane
