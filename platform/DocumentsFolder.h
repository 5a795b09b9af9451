#pragma once

#include <juce_core/juce_core.h>

namespace orvane::platform
{

/** The user's Documents folder, or an empty File when the system cannot name an existing one. */
juce::File documentsFolder();

} // namespace orvane::platform
