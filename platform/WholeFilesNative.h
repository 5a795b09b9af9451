#pragma once

#include <juce_core/juce_core.h>

namespace orvane::platform
{

/** Writes the bytes into the temporary file, which is this call's alone while it runs (one left
    by a killed process is taken over; one another save holds is left to it, and the call fails),
    gives it the target's permissions when the target exists, flushes it to the disk and renames
    it over the target, once. False on any failure, with the temporary file removed. */
bool writeThenRename (const juce::File& temporary, const juce::File& target, const void* data, size_t numBytes);

} // namespace orvane::platform
