#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace orvane::platform
{

/** Whether text can reach a browser or mail program as it stands: printable ASCII with no blank
    and none of the quote, escape and substitution characters a shell or command line reads. */
bool isPlainUrlText (const juce::String& text);

/** Opens url in the user's web browser (a mailto: link in the mail program) without a shell and
    without waiting. Text that isPlainUrlText refuses is not opened; returns whether it was.
    Message thread. */
bool openUrl (const juce::String& url);

/** Hands every URL that passes the check to opener instead of the system; an empty function
    restores the system's. Tests record the URLs this way. */
void setUrlOpener (std::function<void (const juce::String&)> opener);

} // namespace orvane::platform
