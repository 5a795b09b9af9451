#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace orvane
{
/** Knows whether the maker has published a newer version. One checker per
    process while anything holds it (getShared). */
class UpdateChecker : public juce::ChangeBroadcaster
{
public:
    UpdateChecker();
    ~UpdateChecker() override;

    static std::shared_ptr<UpdateChecker> getShared();

    /** Process-wide; an empty URL switches the check off (tests and tools). */
    static void setManifestUrl (const juce::String& url);
    static juce::String getManifestUrl();

    /** Starts a background fetch when one is due. Message thread. */
    void checkIfDue();

    bool isUpdateAvailable() const;
    juce::String getLatestVersion() const;
    juce::String getNotes() const;
    juce::URL getDownloadUrl() const;

private:
    juce::CriticalSection lock; // guards the next three
    juce::String latestVersion;
    juce::String notes;
    juce::URL downloadUrl;
    std::atomic<bool> checking { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
} // namespace orvane
