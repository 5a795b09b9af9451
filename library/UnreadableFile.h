#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

/** Moves a per-user file the library cannot read out of the way, beside it, as
    "<name>.unreadable-<n>" with n one past the newest such file, so that the next save starts
    afresh without destroying what the user had; only the newest maxUnreadableKept stay. A link
    to a regular file stays and the file it leads to is moved, beside that file; anything else
    at the path (a file, a FIFO, a link to a device) is moved as it is. The file it now is, or
    none when it could not be moved. Call it under the file's lock. */
juce::File setAsideUnreadable (const juce::File& file);

/** Copies a per-user file the library read only in part (bytes that are not UTF-8 read as
    U+FFFD) beside it, named and bounded as setAsideUnreadable names and bounds what it moves, so
    that the next save, which writes the replacement characters back, loses nothing of what the
    user had. A link to a regular file stays and the file it leads to is copied. The copy, or
    none when it could not be made. Call it under the file's lock. */
juce::File copyPartlyUnreadable (const juce::File& file, juce::int64 maxBytes);

constexpr int maxUnreadableKept = 3;

} // namespace orvane
