/*
 * Finds where an NRG image stores its track data. readNrgFooter takes the last 12 bytes of the
 * file and gives the offset of the chunk list; walkNrgChunks then steps through that list until a
 * chunk matches the layoutChunks table, and readLayout decodes its fields. No state is kept
 * between the two calls, and the caller loads the bytes for each.
 */
#include "diskimage/NrgLayout.h"

#include "diskimage/ByteFields.h"

#include <cstring>

namespace orvane
{
namespace
{
constexpr int chunkHeaderBytes = 8; // id, payload length

// Footer forms.
constexpr int ner5IdOffset = 0;
constexpr int ner5ListOffset = 4; // unsigned 64-bit
constexpr int neroIdOffset = 4;
constexpr int neroListOffset = 8; // unsigned 32-bit

enum class ModeField
{
    sectorSize, // unsigned 16-bit byte count
    trackMode   // 32-bit mode number
};

// Track-layout chunks; field offsets count from the first byte of the chunk id.
struct LayoutChunk
{
    const char* id;
    // Large enough that the field reads stay inside the chunk: the DAOX offset ends at byte 56 + 8
    // = 64, within 8 header bytes plus 64 of payload.
    uint32_t minPayload;
    int dataOffsetAt;
    bool dataOffsetIs64;
    int sectorFieldAt;
    ModeField sectorField;
};

constexpr LayoutChunk layoutChunks[] = {
    { "DAOX", 64, 56, true, 42, ModeField::sectorSize },
    { "DAOI", 52, 52, false, 42, ModeField::sectorSize },
    { "ETN2", 32, 8, true, 24, ModeField::trackMode },
    { "ETNF", 20, 8, false, 16, ModeField::trackMode },
};

int sectorSizeForMode (uint32_t mode)
{
    switch (mode)
    {
        case 0:
            return 2048; // mode 1 / 2 form 1, user data only
        case 3:
            return 2336; // mode 2 without the sync and header
        default:
            return 2352;
    }
}

NrgLayout readLayout (const LayoutChunk& kind, const uint8_t* chunk)
{
    NrgLayout layout;
    layout.dataOffset = kind.dataOffsetIs64 ? readBigEndian64 (chunk + kind.dataOffsetAt)
                                            : readBigEndian32 (chunk + kind.dataOffsetAt);

    if (kind.sectorField == ModeField::sectorSize)
        layout.sectorSize = (chunk[kind.sectorFieldAt] << 8) | chunk[kind.sectorFieldAt + 1];
    else
        layout.sectorSize = sectorSizeForMode (readBigEndian32 (chunk + kind.sectorFieldAt));

    return layout;
}
} // namespace

std::optional<uint64_t> readNrgFooter (const uint8_t* footer)
{
    if (std::memcmp (footer + ner5IdOffset, "NER5", 4) == 0)
        return readBigEndian64 (footer + ner5ListOffset);

    if (std::memcmp (footer + neroIdOffset, "NERO", 4) == 0)
        return readBigEndian32 (footer + neroListOffset);

    return std::nullopt;
}

std::optional<NrgLayout> walkNrgChunks (const uint8_t* chunks, std::size_t size)
{
    std::size_t pos = 0;

    // pos never passes size, so this unsigned subtraction cannot wrap.
    while (size - pos >= chunkHeaderBytes)
    {
        const auto* chunk = chunks + pos;
        const auto payload = readBigEndian32 (chunk + 4);

        // Compared by subtraction because adding to a huge payload could overflow. With 100 bytes
        // left, a payload of up to 92 fits.
        if (payload > size - pos - chunkHeaderBytes)
            return std::nullopt;

        if (std::memcmp (chunk, "END!", 4) == 0)
            return std::nullopt;

        // A layout chunk with too short a payload is stepped over like an unknown one.
        for (const auto& kind : layoutChunks)
            if (std::memcmp (chunk, kind.id, 4) == 0 && payload >= kind.minPayload)
                return readLayout (kind, chunk);

        pos += chunkHeaderBytes + payload;
    }

    return std::nullopt;
}

} // namespace orvane
