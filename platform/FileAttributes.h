#pragma once

#include <optional>
#include <utility>

#include <juce_core/juce_core.h>

namespace orvane::platform
{

/** True when the file is hidden (Windows: the hidden attribute; elsewhere: a name starting
    with ".") or its attributes cannot be read. Only the file's own name counts, not its folders'. */
bool isHiddenOrUnreadable (const juce::File& file);

/** The file's last-write time in ms since 1970-01-01 00:00 UTC, 0 when it cannot be read.
    JUCE gives whole seconds on Linux; this keeps the milliseconds. */
juce::int64 lastWriteTimeMs (const juce::File& file);

/** What tells one folder from another however it is reached (through links, bind mounts):
    device and inode, or on Windows volume serial and file index. Nothing when unreadable. */
std::optional<std::pair<juce::uint64, juce::uint64>> folderIdentity (const juce::File& folder);

/** True for a folder of the system's own (Linux: /proc, /sys, /dev, /run and the kernel's
    other made-up file systems), which holds no disk images and can loop without end. */
bool isSystemFolder (const juce::File& folder);

} // namespace orvane::platform
