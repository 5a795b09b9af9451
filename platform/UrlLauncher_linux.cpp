#include "platform/UrlLauncher.h"

namespace orvane::platform
{

void openWithSystem (const juce::String& url)
{
    // The URL is xdg-open's own argument: no shell ever reads it. The child runs on after the
    // ChildProcess object goes; nobody waits for it.
    juce::ChildProcess process;
    process.start (juce::StringArray { "xdg-open", url }, 0);
}

} // namespace orvane::platform
