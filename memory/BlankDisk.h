#pragma once

#include <cstdint>
#include <vector>

namespace orvane::memory
{

/** The embedded formatted, empty W-30 sound disk, inflated afresh on every call:
    always 737,280 bytes (cut or zero-padded should the resource ever differ). */
std::vector<uint8_t> makeBlankImage();

/** The memory image a new, empty memory starts from. */
std::vector<uint8_t> newMemoryImage();

} // namespace orvane::memory
