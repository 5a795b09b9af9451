/*
 * Encodes sector data as MFM cell streams and packs those streams into an HFE floppy image in
 * memory. fromImage walks a raw 512-byte-sector image by cylinder, head and sector, and an
 * MfmWriter appends each sector's ID and data fields straight to that side's vector in the
 * builder's tracks. standardSize can then lengthen the sides with gap bytes, and build turns the
 * tracks into file bytes without changing them. Writer calls append at the end of the stream, so
 * their order is the order on the disk surface.
 */
#include "support/HfeBuilder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orvane::test
{
namespace
{
constexpr uint16_t syncWord = 0x4489; // 0xA1 with the clock between bits 4 and 3 missing
constexpr uint8_t syncByte = 0xA1;
constexpr uint8_t idMark = 0xFE;
constexpr uint8_t gapByte = 0x4E;
constexpr int preSyncZeros = 12;
constexpr int gapAfterField = 24;
constexpr int trackLeadIn = 80;
constexpr std::size_t sectorSize = 512;
constexpr int sectorsPerTrack = 9;
constexpr int heads = 2;
constexpr std::size_t blockSize = 512;
constexpr std::size_t sideHalf = 256;

// CRC-16/CCITT (polynomial 0x1021, from 0xFFFF) as floppy controllers compute it
// over the sync, mark and field bytes.
uint16_t crcStep (uint16_t crc, uint8_t value)
{
    // Built on the first call and shared by later ones. Entry i is the remainder left by shifting
    // the byte i through the polynomial, so a step costs one lookup instead of eight shifts.
    // Starting from 0xFFFF, three 0xA1 bytes give 0xCDB4.
    static const auto table = []
    {
        std::array<uint16_t, 256> entries {};
        for (int i = 0; i < 256; ++i)
        {
            auto entry = static_cast<uint16_t> (i << 8);
            for (int bit = 0; bit < 8; ++bit)
                entry = static_cast<uint16_t> ((entry & 0x8000) ? (entry << 1) ^ 0x1021 : entry << 1);
            entries[static_cast<std::size_t> (i)] = entry;
        }
        return entries;
    }();
    return static_cast<uint16_t> ((crc << 8) ^ table[((crc >> 8) ^ value) & 0xFF]);
}

void put16le (std::vector<uint8_t>& bytes, std::size_t offset, int value)
{
    bytes[offset] = static_cast<uint8_t> (value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t> ((value >> 8) & 0xFF);
}
} // namespace

MfmWriter::MfmWriter (std::vector<uint8_t>& target) : cells (target)
{
}

MfmWriter& MfmWriter::byte (uint8_t value)
{
    // An empty stream counts as following a zero bit, so a first byte with its top bit clear
    // starts with a set clock cell. Written there, 0x4E becomes the cells 1001 0010 0101 0100.
    uint8_t previous = cells.empty() ? 0 : cells.back(); // always a data cell
    uint8_t pairs[16];
    for (int bit = 7, at = 0; bit >= 0; --bit)
    {
        const uint8_t data = (value >> bit) & 1;
        pairs[at++] = (previous == 0 && data == 0) ? 1 : 0;
        pairs[at++] = data;
        previous = data;
    }
    cells.insert (cells.end(), pairs, pairs + 16);
    return *this;
}

MfmWriter& MfmWriter::fill (int count, uint8_t value)
{
    for (int i = 0; i < count; ++i)
        byte (value);
    return *this;
}

MfmWriter& MfmWriter::sync()
{
    // The pattern is pushed as raw cells because byte (0xA1) would set the clock that must be
    // missing and give 0x44A9. Its last cell is a data 1, so the next byte call still finds a data
    // cell at the end of the stream.
    for (int i = 0; i < 3; ++i)
        for (int bit = 15; bit >= 0; --bit)
            cells.push_back ((syncWord >> bit) & 1);
    return *this;
}

MfmWriter& MfmWriter::field (uint8_t mark, const uint8_t* data, std::size_t size)
{
    fill (preSyncZeros, 0x00).sync();
    // The CRC covers the three sync bytes by value although they were written as raw cells, then
    // the mark and the data. The gap, the zeros and the CRC bytes themselves stay out of it.
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < 3; ++i)
        crc = crcStep (crc, syncByte);
    crc = crcStep (crc, mark);
    byte (mark);
    for (std::size_t i = 0; i < size; ++i)
    {
        crc = crcStep (crc, data[i]);
        byte (data[i]);
    }
    // High byte first, so a reader that runs the same CRC on through these two bytes ends at 0.
    byte (static_cast<uint8_t> (crc >> 8)).byte (static_cast<uint8_t> (crc & 0xFF));
    return fill (gapAfterField, gapByte);
}

MfmWriter& MfmWriter::idField (int cylinder, int head, int sector, int sizeCode)
{
    // One byte each, so larger values keep their low 8 bits. The size code is only recorded here:
    // 2 stands for 128 << 2 = 512 bytes, and the length of the data field does not follow from it.
    const uint8_t id[] = { static_cast<uint8_t> (cylinder), static_cast<uint8_t> (head), static_cast<uint8_t> (sector),
                           static_cast<uint8_t> (sizeCode) };
    return field (idMark, id, sizeof (id));
}

MfmWriter& MfmWriter::dataField (const uint8_t* data, std::size_t size, uint8_t mark)
{
    return field (mark, data, size);
}

MfmWriter& MfmWriter::sector (int cylinder, int head, int sector, const uint8_t* data)
{
    return idField (cylinder, head, sector).dataField (data, sectorSize);
}

HfeBuilder HfeBuilder::fromImage (const std::vector<uint8_t>& image, const std::function<bool (int)>& keep)
{
    HfeBuilder builder;
    // A cylinder is 9,216 bytes, so a 737,280-byte image gives 80. Bytes after the last whole
    // cylinder are ignored, and an image shorter than one gives no tracks.
    const auto cylinders = static_cast<int> (image.size() / (sectorSize * sectorsPerTrack * heads));
    builder.tracks.resize (static_cast<std::size_t> (cylinders));
    for (int cylinder = 0; cylinder < cylinders; ++cylinder)
    {
        for (int head = 0; head < heads; ++head)
        {
            auto& cells = builder.tracks[static_cast<std::size_t> (cylinder)].cells[head];
            cells.reserve (16 * (trackLeadIn + sectorsPerTrack * 700)); // about 640 bytes a sector
            MfmWriter writer (cells);
            writer.fill (trackLeadIn, gapByte);
            for (int sector = 1; sector <= sectorsPerTrack; ++sector)
            {
                // Sector numbers start at 1 but the index starts at 0: cylinder 1, head 0, sector
                // 1 is index 18, at byte 9,216. A sector that keep rejects leaves no fields and no
                // gap of its own, so later ones move forward on the track.
                const int index = (cylinder * heads + head) * sectorsPerTrack + sector - 1;
                if (! keep || keep (index))
                    writer.sector (cylinder, head, sector,
                                   image.data() + static_cast<std::size_t> (index) * sectorSize);
            }
        }
    }
    return builder;
}

HfeBuilder& HfeBuilder::standardSize()
{
    // A full track from fromImage has 80 + 9 x 600 = 5,480 bytes or 87,680 cells, so 770 gap bytes
    // bring it to 100,000. The division rounds down, so a side may end up to 15 cells short, and
    // longer sides are left as they are.
    for (auto& track : tracks)
        for (auto& cells : track.cells)
            if (cells.size() < standardSideCells)
                MfmWriter (cells).fill (static_cast<int> ((standardSideCells - cells.size()) / 16), gapByte);
    return *this;
}

std::vector<uint8_t> HfeBuilder::build() const
{
    // Rounded up to whole blocks: 80 tracks need 320 bytes and one block, 129 tracks need 516
    // bytes and two. With no tracks one list block is still written. Bytes not set below keep the
    // 0xFF fill.
    const auto listBlocks = (tracks.size() * 4 + blockSize - 1) / blockSize;
    std::vector<uint8_t> file (blockSize * (1 + std::max<std::size_t> (listBlocks, 1)), 0xFF);

    std::memcpy (file.data(), "HXCPICFE", 8);
    file[8] = 0; // format revision
    file[9] = static_cast<uint8_t> (tracks.size());
    file[10] = static_cast<uint8_t> (declaredSides);
    file[11] = 0;            // ISO/IBM MFM
    put16le (file, 12, 250); // kbit/s
    put16le (file, 14, 300); // rpm
    file[16] = 7;            // generic Shugart interface
    file[17] = 1;
    put16le (file, 18, static_cast<int> (trackListOffset / blockSize));

    for (std::size_t t = 0; t < tracks.size(); ++t)
    {
        const auto& track = tracks[t];
        // The longer side sets the block count for both, and the shorter one keeps the zeros from
        // resize. 100,000 cells need 49 blocks of 2,048 cells a side.
        const auto sideCells = std::max (track.cells[0].size(), track.cells[1].size());
        const auto blocks = (sideCells + sideHalf * 8 - 1) / (sideHalf * 8);
        // The file grows by whole blocks only, so start is a multiple of 512 and the block number
        // in the track list is exact. With up to 128 tracks the first one starts at block 2.
        const auto start = file.size();
        file.resize (start + blocks * blockSize, 0);

        for (std::size_t side = 0; side < 2; ++side)
        {
            const auto* cell = track.cells[side].data();
            const auto count = track.cells[side].size();
            for (std::size_t byte = 0; byte * 8 < count; ++byte)
            {
                uint8_t packed = 0;
                for (std::size_t bit = 0; bit < 8 && byte * 8 + bit < count; ++bit)
                    packed = static_cast<uint8_t> (packed | (cell[byte * 8 + bit] << bit));
                // Sides alternate every 256 bytes: byte 300 of side 1 goes to the second block, at
                // 512 + 256 + 44 = 812 from start.
                file[start + (byte / sideHalf) * blockSize + side * sideHalf + byte % sideHalf] = packed;
            }
        }

        // Both sides' bytes; 16 bits hold it for any real track (about 12,000 bytes).
        put16le (file, trackListOffset + t * 4, static_cast<int> (start / blockSize));
        put16le (file, trackListOffset + t * 4 + 2, static_cast<int> (blocks * blockSize));
    }
    return file;
}

} // namespace orvane::test
