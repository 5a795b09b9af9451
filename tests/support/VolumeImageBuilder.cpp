/*
 * Builds disk volumes, and the CD image wrappers around them, as plain byte vectors for tests. The
 * builder starts with a header and a zeroed directory, fills fixed-width slots in it, and grows
 * when area data lies past its end. Free functions turn a memory image into area data, spread
 * logical bytes over CD sectors, and assemble NRG files: chunks are made first, then appended to a
 * body, and a footer that points back at them goes last.
 */
#include "support/VolumeImageBuilder.h"

#include "memory/DiskLayout.h"

#include <algorithm>
#include <cstring>

namespace orvane::test
{

namespace
{
constexpr const char* volumeHeader = "* ROLAND S-550 *";

constexpr std::size_t firstEntry = 0x200;
constexpr std::size_t entryBytes = 64;
constexpr std::size_t entryDescription = 12;
constexpr std::size_t entryStart = 48;
constexpr std::size_t entrySize = 52;
constexpr std::size_t entryMarker = 56;
constexpr std::size_t entryVolume = 57;
constexpr std::size_t volumeNames = 0x1E000;
constexpr std::size_t volumeNameBytes = 32;

namespace layout = memory::layout;
constexpr std::size_t samplePairs = layout::samplesPerBank; // both banks, two samples per 3 bytes

constexpr int cdDataBytes = 2048;

// Positions count from the id, so they include the 8 bytes of id and length that payload leaves
// out. A DAOX chunk is 8 + 64 = 72 bytes long, and its 64-bit data offset takes bytes 56 to 63.
struct LayoutField
{
    const char* id;
    uint32_t payload;
    std::size_t dataOffsetAt; // from the first byte of the id
    bool dataOffsetIs64;
    std::size_t sectorFieldAt;
    bool sectorFieldIs16;
};

constexpr LayoutField layoutFields[] = {
    { "DAOX", 64, 56, true, 42, true },
    { "DAOI", 52, 52, false, 42, true },
    { "ETN2", 32, 8, true, 24, false },
    { "ETNF", 20, 8, false, 16, false },
};
} // namespace

VolumeImageBuilder::VolumeImageBuilder() : bytes (directoryBytes, 0)
{
    // Sixteen bytes are the whole text without its terminating zero.
    std::memcpy (bytes.data(), volumeHeader, 16);
}

VolumeImageBuilder& VolumeImageBuilder::volumeName (int v, const std::string& name)
{
    putText (volumeNames + volumeNameBytes * (std::size_t) v, name, volumeNameBytes);
    return *this;
}

VolumeImageBuilder& VolumeImageBuilder::area (int slot, const Entry& entry)
{
    // Slot 2, for example, starts at 0x200 + 2 * 64 = 0x280. The two texts take 12 + 36 bytes and
    // so end exactly where the start sector begins.
    const auto base = firstEntry + entryBytes * (std::size_t) slot;
    putText (base, entry.name, 12);
    putText (base + entryDescription, entry.description, 36);
    putBigEndian32 (bytes, base + entryStart, entry.start);
    putBigEndian32 (bytes, base + entrySize, entry.size);
    bytes[base + entryMarker] = (uint8_t) entry.marker;
    bytes[base + entryVolume] = (uint8_t) entry.volume;
    return *this;
}

VolumeImageBuilder& VolumeImageBuilder::areaData (uint32_t startSector, const std::vector<uint8_t>& data)
{
    const auto at = (std::size_t) startSector * sectorBytes;
    // The vector only ever grows, so areas can be added in any order. Gaps between them read as
    // zero, and where two overlap the later call wins.
    bytes.resize (std::max (bytes.size(), at + data.size()));
    std::copy (data.begin(), data.end(), bytes.begin() + (std::ptrdiff_t) at);
    return *this;
}

void VolumeImageBuilder::putText (std::size_t offset, const std::string& text, std::size_t width)
{
    // Text longer than the field is cut, and no terminating zero is written.
    for (std::size_t i = 0; i < width; ++i)
        bytes[offset + i] = i < text.size() ? (uint8_t) text[i] : ' ';
}

std::vector<uint8_t> areaDataFromImage (const std::vector<uint8_t>& image)
{
    std::vector<uint8_t> area (VolumeImageBuilder::areaBytes);
    std::copy_n (image.begin() + layout::parameterBlock, layout::parameterBlockSize, area.begin());

    for (std::size_t pair = 0; pair < samplePairs; ++pair)
    {
        const auto* packed = image.data() + layout::waveBanks + 3 * pair;
        const unsigned first = (unsigned) (packed[0] << 4) | (unsigned) (packed[1] >> 4);
        const unsigned second = (unsigned) (packed[2] << 4) | (packed[1] & 0x0Fu);
        const unsigned noise = (unsigned) (pair * 7) & 0x0Fu; // the bits a repack must drop

        auto* words = area.data() + layout::parameterBlockSize + 4 * pair;
        // Each 12-bit sample sits in the top bits of a little-endian 16-bit word. Packed bytes 12
        // 34 56 (hex) give samples 0x123 and 0x564; for pair 0 the noise is 0, so the words are
        // 0x1230 and 0x564F, stored as 30 12 4F 56.
        const unsigned w0 = (first << 4) | noise;
        // The complement makes sure that at least one word of each pair has non-zero low bits.
        const unsigned w1 = (second << 4) | (noise ^ 0x0Fu);
        words[0] = (uint8_t) w0;
        words[1] = (uint8_t) (w0 >> 8);
        words[2] = (uint8_t) w1;
        words[3] = (uint8_t) (w1 >> 8);
    }

    return area;
}

std::vector<uint8_t> toCdSectors (const std::vector<uint8_t>& logical, int sectorSize, int headerBytes)
{
    // Rounds up, so 2049 logical bytes take two sectors.
    const auto sectors = (logical.size() + cdDataBytes - 1) / cdDataBytes;
    std::vector<uint8_t> file (sectors * (std::size_t) sectorSize, 0xA5); // filler a misplaced read would pick up

    for (std::size_t s = 0; s < sectors; ++s)
    {
        auto* sector = file.data() + s * (std::size_t) sectorSize;
        std::fill_n (sector, headerBytes, (uint8_t) 0xFF);
        const auto from = s * cdDataBytes;
        // The last sector may be short; what follows its data keeps the filler. sectorSize must
        // hold headerBytes + 2048, or the copy would run into the next sector.
        const auto count = std::min<std::size_t> (cdDataBytes, logical.size() - from);
        std::copy_n (logical.begin() + (std::ptrdiff_t) from, count, sector + headerBytes);
    }

    return file;
}

void putBigEndian32 (std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value)
{
    // Overwrites in place, most significant byte first; the vector must already reach offset + 4.
    for (int i = 0; i < 4; ++i)
        bytes[offset + (std::size_t) i] = (uint8_t) (value >> (24 - 8 * i));
}

void putBigEndian64 (std::vector<uint8_t>& bytes, std::size_t offset, uint64_t value)
{
    putBigEndian32 (bytes, offset, (uint32_t) (value >> 32));
    putBigEndian32 (bytes, offset + 4, (uint32_t) value);
}

std::vector<uint8_t> nrgChunk (const std::string& id, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> chunk (8);
    std::copy_n (id.begin(), 4, chunk.begin());
    // The length counts the payload alone, without these 8 bytes.
    putBigEndian32 (chunk, 4, (uint32_t) payload.size());
    chunk.insert (chunk.end(), payload.begin(), payload.end());
    return chunk;
}

std::vector<uint8_t> nrgLayoutChunk (const std::string& id, uint64_t dataOffset, uint32_t sectorField)
{
    // The id must be one of the four in the table, because the search result is dereferenced
    // directly.
    const auto& field = *std::find_if (std::begin (layoutFields), std::end (layoutFields),
                                       [&id] (const LayoutField& f) { return id == f.id; });
    auto chunk = nrgChunk (id, std::vector<uint8_t> (field.payload, 0));

    if (field.dataOffsetIs64)
        putBigEndian64 (chunk, field.dataOffsetAt, dataOffset);
    else
        putBigEndian32 (chunk, field.dataOffsetAt, (uint32_t) dataOffset);

    if (field.sectorFieldIs16)
    {
        // Only the low 16 bits fit here: 2048 is stored as 08 00.
        chunk[field.sectorFieldAt] = (uint8_t) (sectorField >> 8);
        chunk[field.sectorFieldAt + 1] = (uint8_t) sectorField;
    }
    else
    {
        putBigEndian32 (chunk, field.sectorFieldAt, sectorField);
    }

    return chunk;
}

std::vector<uint8_t> withNrgChunks (std::vector<uint8_t> body, const std::vector<uint8_t>& chunkList, bool ner5)
{
    // Taken before the insert, while the size is still the position of the first chunk.
    const auto listOffset = body.size();
    body.insert (body.end(), chunkList.begin(), chunkList.end());
    return withNrgFooter (std::move (body), listOffset, ner5);
}

std::vector<uint8_t> withNrgFooter (std::vector<uint8_t> body, uint64_t listOffset, bool ner5)
{
    const auto at = body.size();
    // Both footers take 12 bytes. The NER5 form fills them with its id and a 64-bit offset; the
    // other leaves the first four zero, so its id and 32-bit offset are the last 8 bytes of the
    // file.
    body.resize (at + 12, 0);

    if (ner5)
    {
        std::memcpy (body.data() + at, "NER5", 4);
        putBigEndian64 (body, at + 4, listOffset);
    }
    else
    {
        std::memcpy (body.data() + at + 4, "NERO", 4);
        putBigEndian32 (body, at + 8, (uint32_t) listOffset);
    }

    return body;
}

void writeFile (const juce::File& file, const std::vector<uint8_t>& bytes)
{
    // Not replaceWithData: it deletes the file for an empty vector.
    file.deleteFile();
    // The stream would append to an existing file, hence the deletion first. Opening it creates
    // the file even when there is nothing to write.
    juce::FileOutputStream out (file);
    if (! bytes.empty()) // an empty vector's data() may be null, which write() must not get
        out.write (bytes.data(), bytes.size());
}

} // namespace orvane::test
