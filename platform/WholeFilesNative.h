#pragma once

#include "platform/WholeFiles.h"

namespace orvane::platform
{

/** Writes the bytes into the temporary file, which is this call's alone while it runs (one left
    by a killed process is taken over; one another save holds is left to it, and the call fails),
    gives it the target's permissions (Windows: attributes and creation time) when the target
    exists, flushes it to the disk and renames it over the target. The temporary file is removed
    on any failure. */
WriteResult writeThenRename (const juce::File& temporary, const juce::File& target, const void* data, size_t numBytes);

/** Clears a name that is ours beside a per-user file (its lock or its temporary file) of what
    no save of ours put there: a link (removed, never followed), a FIFO, socket or device, an
    empty folder. A regular file, or nothing, is left. False when something stays in the way: a
    folder with contents, or what cannot be removed. */
bool takeBackName (const juce::File& name);

} // namespace orvane::platform
