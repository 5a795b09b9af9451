#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvane
{

/** Where an NRG file keeps its data track. */
struct NrgLayout
{
    uint64_t dataOffset = 0; // file offset of the track's first sector
    int sectorSize = 2048;   // bytes per sector in the file
};

/** The footer is 12 bytes long and sits at the very end of an NRG file. */
constexpr int nrgFooterBytes = 12;

/** The chunk-list offset from an NRG footer ("NER5" with a 64-bit offset, or the
    older "NERO" with a 32-bit one), or nothing when it is neither. */
std::optional<uint64_t> readNrgFooter (const uint8_t* footer);

/** Walks an NRG chunk list (4-byte id, 32-bit big-endian payload length, payload)
    up to the first track-layout chunk and returns its layout as stored. Stops
    without a result at "END!", at a truncated chunk or at the end of the list. */
std::optional<NrgLayout> walkNrgChunks (const uint8_t* chunks, std::size_t size);

} // namespace orvane
