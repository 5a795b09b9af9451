#pragma once

#include <juce_core/juce_core.h>

namespace orvane::platform
{

/** True when the file is hidden (Windows: the hidden attribute; elsewhere: a name starting
    with ".") or its attributes cannot be read. Only the file's own name counts, not its folders'. */
bool isHiddenOrUnreadable (const juce::File& file);

/** The file's last-write time in ms since 1970-01-01 00:00 UTC, 0 when it cannot be read.
    JUCE gives whole seconds on Linux; this keeps the milliseconds. */
juce::int64 lastWriteTimeMs (const juce::File& file);

} // namespace orvane::platform
