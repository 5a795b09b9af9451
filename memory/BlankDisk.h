#pragma once

#include <cstdint>
#include <vector>

namespace orvane::memory
{

/** The embedded formatted, empty W-30 sound disk, inflated on first use (thread-safe) and
    read-only after. */
const std::vector<uint8_t>& blankImage();

/** A copy of the embedded formatted, empty W-30 sound disk, inflated once per process:
    always 737,280 bytes (cut or zero-padded should the resource ever differ). */
std::vector<uint8_t> makeBlankImage();

/** The memory image a new, empty memory starts from. */
std::vector<uint8_t> newMemoryImage();

} // namespace orvane::memory
