/*
 * Checks a URL's characters, then hands it to the replacement opener if one is set, otherwise to
 * the system's.
 */
#include "platform/UrlLauncher.h"

#include "platform/SystemUrlOpener.h"

namespace orvane::platform
{

namespace
{
std::function<void (const juce::String&)>& replacementOpener()
{
    // Built at first use, so it is ready even for a caller running during static initialisation.
    static std::function<void (const juce::String&)> opener;
    return opener;
}
} // namespace

bool isPlainUrlText (const juce::String& text)
{
    if (text.isEmpty())
        return false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c <= 0x20 || c >= 0x7F || juce::String ("\"'`$\\<>{}|^").containsChar (c))
            return false;
    }
    return true;
}

bool openUrl (const juce::String& url)
{
    if (! isPlainUrlText (url))
        return false;

    if (auto& opener = replacementOpener())
        opener (url);
    else
        openWithSystem (url);
    // True means the URL was handed over, not that a browser opened it.
    return true;
}

void setUrlOpener (std::function<void (const juce::String&)> opener)
{
    replacementOpener() = std::move (opener);
}

} // namespace orvane::platform
