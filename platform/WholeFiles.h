#pragma once

#include <optional>

#include <juce_core/juce_core.h>

namespace orvane
{

/** True for a regular file (or a link to one): never a FIFO, device, socket or folder,
    which could block a read for ever or never end. */
bool isRegularFile (const juce::File& file);

/** The whole file, read only when it is a regular file of at most maxBytes; nothing otherwise.
    The size is checked before and while reading, so a file that grows meanwhile is refused too. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes);

/** Writes the bytes to a temporary file in the target's folder, flushes it, checks that all of
    it reached the disk and only then moves it over the target. False on any failure, with the
    target as it was and no temporary file left behind. */
bool writeWholeFile (const juce::File& target, const void* data, size_t numBytes);
bool writeWholeFile (const juce::File& target, const juce::String& text);

} // namespace orvane
