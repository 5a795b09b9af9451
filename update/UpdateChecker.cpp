#include "update/UpdateChecker.h"

#include "library/SharedInstance.h"

namespace orvane
{
namespace
{
juce::SpinLock manifestLock;

juce::String& manifestUrl()
{
    static juce::String url;
    return url;
}
} // namespace

UpdateChecker::UpdateChecker() = default;
UpdateChecker::~UpdateChecker() = default;

std::shared_ptr<UpdateChecker> UpdateChecker::getShared()
{
    return getSharedInstance<UpdateChecker>();
}

void UpdateChecker::setManifestUrl (const juce::String& url)
{
    const juce::SpinLock::ScopedLockType sl (manifestLock);
    manifestUrl() = url;
}

juce::String UpdateChecker::getManifestUrl()
{
    const juce::SpinLock::ScopedLockType sl (manifestLock);
    return manifestUrl();
}

void UpdateChecker::checkIfDue() {}

bool UpdateChecker::isUpdateAvailable() const
{
    return false;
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
} // namespace orvane
