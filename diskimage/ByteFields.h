#pragma once

#include <cstdint>

#include <juce_core/juce_core.h>

namespace orvane
{

/** A fixed-width text field of a disk record: bytes 32..126 are ASCII, any other
    byte reads as a space; trailing spaces are dropped. */
juce::String readTextField (const uint8_t* bytes, int width);

uint32_t readBigEndian32 (const uint8_t* bytes);
uint64_t readBigEndian64 (const uint8_t* bytes);

} // namespace orvane
