#include "diskimage/FloppyImage.h"

#include "memory/DiskLayout.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <utility>

namespace orvane
{
namespace
{
using memory::layout::cylinders;
using memory::layout::heads;
using memory::layout::sectorsPerTrack;
constexpr auto sectorSize = static_cast<std::size_t> (memory::layout::sectorSize);
constexpr auto imageSize = static_cast<std::size_t> (memory::layout::imageSize);
constexpr int totalSectors = cylinders * heads * sectorsPerTrack;

// Raw dumps may carry a header of up to 4 KiB; anything larger than a 1.44M
// floppy is a volume image.
constexpr std::size_t largestRawHeader = 4096;
constexpr std::size_t largestFloppySize = 1474560;

// HFE header (little-endian).
constexpr char hfeV1Signature[] = "HXCPICFE";
constexpr char hfeV3Signature[] = "HXCHFEV3";
constexpr std::size_t hfeSignatureLength = 8;
constexpr std::size_t hfeMinimumSize = 1024;
constexpr std::size_t hfeTrackCount = 9;
constexpr std::size_t hfeSideCount = 10;
constexpr std::size_t hfeTrackListBlock = 18; // 16-bit, in 512-byte blocks
constexpr int hfeMaxTracks = 84;
constexpr int hfeMaxSides = 2;
constexpr std::size_t hfeBlockSize = 512;
constexpr std::size_t hfeSideHalf = 256;     // bytes 0-255 side 0, 256-511 side 1
constexpr std::size_t hfeTrackEntrySize = 4; // 16-bit block offset, 16-bit byte length

// MFM: three 0xA1 bytes with a missing clock bit, 48 cells.
constexpr uint64_t syncPattern = 0x448944894489ull;
constexpr uint64_t syncMask = (1ull << 48) - 1;
constexpr std::size_t cellsPerByte = 16;
constexpr std::size_t markCells = 1 + cellsPerByte;                         // the sync's last cell, mark
constexpr std::size_t idFieldCells = 1 + cellsPerByte * 7;                  // mark, C H R N, CRC
constexpr std::size_t dataFieldCells = 1 + cellsPerByte * (1 + sectorSize); // mark, 512 bytes
constexpr int idMark = 0xFE;
constexpr int dataMark = 0xFB;
constexpr int deletedDataMark = 0xF8;
constexpr int sectorSizeCode512 = 2;
constexpr int minimumSectorsFound = 1300;

const char* const v3Message = "HFE v3 images are not supported yet; please convert to HFE v1 or a raw .IMG";
const char* const notHfeMessage = "Not an HFE image";

constexpr std::size_t hfeHeaderSize = hfeTrackListBlock + 2; // the fields read

bool startsWith (const std::vector<uint8_t>& bytes, const char* signature)
{
    return bytes.size() >= hfeSignatureLength && std::memcmp (bytes.data(), signature, hfeSignatureLength) == 0;
}

int read16 (const uint8_t* bytes)
{
    return bytes[0] | (bytes[1] << 8);
}

struct SectorId
{
    int cylinder = -1;
    int head = -1;
    int sector = -1;
    int sizeCode = -1;

    bool fitsImage() const
    {
        return sizeCode == sectorSizeCode512 && cylinder >= 0 && cylinder < cylinders && head >= 0 && head < heads
               && sector >= 1 && sector <= sectorsPerTrack;
    }

    int index() const { return (cylinder * heads + head) * sectorsPerTrack + sector - 1; }
};

// The sectors of the image's first bytes; those past them are only counted.
struct SectorSink
{
    std::vector<uint8_t> image;
    std::bitset<totalSectors> found;
};

// Cells of one side, one byte per cell, first cell of each file byte in bit 0.
// The side owns bytes 0-255 (side 0) or 256-511 (side 1) of every 512-byte
// block; bytes past the track length do not belong to the track.
void buildSideCells (const uint8_t* track, std::size_t length, int side, std::vector<uint8_t>& cells)
{
    const auto sideOffset = static_cast<std::size_t> (side) * hfeSideHalf;
    std::size_t count = 0;
    for (auto block = sideOffset; block < length; block += hfeBlockSize)
        count += std::min (hfeSideHalf, length - block);

    // A byte's eight cells come from a table, eight at a time: a 2 MB image holds 16 million cells.
    static const auto cellsOfByte = []
    {
        std::array<std::array<uint8_t, 8>, 256> table {};
        for (std::size_t value = 0; value < table.size(); ++value)
            for (std::size_t bit = 0; bit < 8; ++bit)
                table[value][bit] = static_cast<uint8_t> ((value >> bit) & 1);
        return table;
    }();

    cells.resize (count * 8);
    auto* cell = cells.data();
    for (auto block = sideOffset; block < length; block += hfeBlockSize)
    {
        const auto end = std::min (block + hfeSideHalf, length);
        for (auto i = block; i < end; ++i, cell += 8)
            std::memcpy (cell, cellsOfByte[track[i]].data(), 8);
    }
}

// The data byte of 16 cells of 0 or 1 (as buildSideCells makes them), its bounds checked by
// the caller: a sector's 512 bytes are read without a check per byte.
uint8_t dataByte (const uint8_t* c)
{
    // Eight cells at a time (cell 0 in the lowest byte): the data cells 1, 3, 5 and 7 gathered
    // by one multiplication into the top four bits, without carries between them.
    const auto dataCells = [] (const uint8_t* eight)
    {
        uint64_t cells;
        std::memcpy (&cells, eight, 8);
        return static_cast<uint8_t> (((cells & 0x0100010001000100ull) * 0x0080004000200010ull) >> 60);
    };
    return static_cast<uint8_t> ((dataCells (c) << 4) | dataCells (c + 8));
}

// The k-th byte after the mark (mark itself k = 0) of a sync ending at cell s.
int byteAfterSync (const std::vector<uint8_t>& cells, std::size_t s, std::size_t k)
{
    return mfmByteAt (cells, s + 1 + cellsPerByte * k);
}

/** The cell at which the next sync ends, from cell i on, or length when none does; window holds
    the cells before i, and after the call those up to the returned cell. */
std::size_t nextSyncEnd (const uint8_t* cell, std::size_t length, std::size_t i, uint64_t& window)
{
    // Gaps are most of a track: their cells go eight at a time, each cell a bit, first cell highest.
    for (; i + 8 <= length; i += 8)
    {
        uint64_t eight;
        std::memcpy (&eight, cell + i, 8); // cell i in the lowest byte
        const auto next = (window << 8) | ((eight * 0x8040201008040201ull) >> 56);
        for (std::size_t k = 0; k < 8; ++k)
            if (((next >> (7 - k)) & syncMask) == syncPattern)
            {
                window = next >> (7 - k);
                return i + k;
            }
        window = next;
    }

    for (; i < length; ++i)
    {
        window = (window << 1) | cell[i];
        if ((window & syncMask) == syncPattern)
            return i;
    }
    return length;
}

void scanSide (const std::vector<uint8_t>& cells, SectorSink& sink)
{
    const auto length = cells.size();
    const auto* cell = cells.data();
    uint64_t window = 0;
    // Each side starts without an ID: one cut off at the end of the previous stream
    // must never claim a data field of another track or side.
    bool idPending = false;
    SectorId id;

    std::size_t i = 0;
    while (i < length)
    {
        const auto s = nextSyncEnd (cell, length, i, window);
        if (s == length)
            break;

        window = 0;
        i = s + 1;
        if (s + markCells > length)
            continue;

        const auto mark = byteAfterSync (cells, s, 0);
        if (mark == idMark)
        {
            id = { byteAfterSync (cells, s, 1), byteAfterSync (cells, s, 2), byteAfterSync (cells, s, 3),
                   byteAfterSync (cells, s, 4) };
            idPending = true;
            i = s + idFieldCells;
        }
        else if ((mark == dataMark || mark == deletedDataMark) && idPending)
        {
            idPending = false;
            if (id.fitsImage() && s + dataFieldCells <= length)
            {
                const auto offset = static_cast<std::size_t> (id.index()) * sectorSize;
                const auto* data = cell + s + 1 + cellsPerByte;
                for (std::size_t k = 0; k < sectorSize && offset + k < sink.image.size(); ++k, data += cellsPerByte)
                    sink.image[offset + k] = dataByte (data);
                sink.found.set (static_cast<std::size_t> (id.index()));
                i = s + dataFieldCells;
            }
        }
    }
}
} // namespace

int mfmByteAt (const std::vector<uint8_t>& cells, std::size_t position)
{
    if (position >= cells.size() || cells.size() - position < cellsPerByte)
        return -1;

    int value = 0;
    for (std::size_t cell = position + 1; cell < position + cellsPerByte; cell += 2)
        value = (value << 1) | (cells[cell] != 0 ? 1 : 0);
    return value;
}

std::vector<uint8_t> decodeHfeImage (const std::vector<uint8_t>& bytes, std::string& error)
{
    return decodeHfeSectors (bytes, imageSize, error);
}

std::vector<uint8_t> decodeHfeSectors (const std::vector<uint8_t>& bytes, std::size_t byteCount, std::string& error)
{
    const auto copy = [&bytes] (std::size_t offset, std::size_t count, uint8_t* destination)
    {
        if (offset > bytes.size() || count > bytes.size() - offset)
            return false;
        std::copy_n (bytes.data() + offset, count, destination);
        return true;
    };
    return decodeHfeSectors (bytes.size(), copy, byteCount, error);
}

std::vector<uint8_t> decodeHfeSectors (std::size_t fileSize, const ReadFileBytes& read, std::size_t byteCount,
                                       std::string& error)
{
    std::vector<uint8_t> header (std::min (fileSize, hfeHeaderSize));
    if (! read (0, header.size(), header.data()))
        header.clear();

    if (startsWith (header, hfeV3Signature))
    {
        error = v3Message;
        return {};
    }
    if (! startsWith (header, hfeV1Signature) || fileSize < hfeMinimumSize)
    {
        error = notHfeMessage;
        return {};
    }

    const auto trackCount = std::min<std::size_t> (header[hfeTrackCount], hfeMaxTracks);
    const auto sideCount = std::min<int> (header[hfeSideCount], hfeMaxSides);
    const auto trackList = static_cast<std::size_t> (read16 (header.data() + hfeTrackListBlock)) * hfeBlockSize;

    // The tracks whose entries lie wholly inside the file: the first that does not ends the tracks.
    const auto listedTracks = trackList < fileSize ? std::min (trackCount, (fileSize - trackList) / hfeTrackEntrySize)
                                                   : std::size_t { 0 };
    std::vector<uint8_t> entries (listedTracks * hfeTrackEntrySize);
    if (! entries.empty() && ! read (trackList, entries.size(), entries.data()))
        entries.clear();

    // A whole decode reads every track: a sector found twice is taken from the later one.
    const auto count = std::min (byteCount, imageSize);
    std::bitset<totalSectors> wanted;
    for (std::size_t sector = 0; sector * sectorSize < count; ++sector)
        wanted.set (sector);
    const bool wholeImage = wanted.all();

    SectorSink sink { std::vector<uint8_t> (count, 0), {} };
    std::vector<uint8_t> track, cells;
    for (std::size_t entry = 0; entry < entries.size(); entry += hfeTrackEntrySize)
    {
        const auto offset = static_cast<std::size_t> (read16 (entries.data() + entry)) * hfeBlockSize;
        const auto length = static_cast<std::size_t> (read16 (entries.data() + entry + 2));
        track.resize (length);
        if (offset + length > fileSize || (length > 0 && ! read (offset, length, track.data())))
            continue;

        for (int side = 0; side < sideCount; ++side)
        {
            buildSideCells (track.data(), length, side, cells);
            scanSide (cells, sink);
        }
        if (! wholeImage && (sink.found & wanted) == wanted)
            return std::move (sink.image);
    }

    const auto found = static_cast<int> (sink.found.count());
    if (found < minimumSectorsFound)
    {
        error = "HFE image could not be decoded (found " + std::to_string (found) + " of "
                + std::to_string (totalSectors) + " sectors)";
        return {};
    }
    return std::move (sink.image);
}

std::vector<uint8_t> normaliseFloppyImage (const std::vector<uint8_t>& bytes, std::string& error)
{
    if (startsWith (bytes, hfeV1Signature) || startsWith (bytes, hfeV3Signature))
        return decodeHfeImage (bytes, error);

    const auto size = bytes.size();
    if (size >= imageSize && size <= imageSize + largestRawHeader)
        return { bytes.end() - static_cast<std::ptrdiff_t> (imageSize), bytes.end() };

    if (size <= largestFloppySize)
        error = "Unrecognised image size (" + std::to_string (size) + " bytes). Expected a 720K floppy image.";
    else
        error = "This is a hard disk, ZIP or CD-ROM image. Open it in the Library to choose an area.";
    return {};
}

} // namespace orvane
