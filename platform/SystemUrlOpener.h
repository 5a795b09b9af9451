#pragma once

#include <juce_core/juce_core.h>

namespace orvane::platform
{

/** Hands a checked URL to the system's opener, one definition per OS. Only openUrl calls it. */
void openWithSystem (const juce::String& url);

} // namespace orvane::platform
