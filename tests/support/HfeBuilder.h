#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvane::test
{

/** Appends MFM cells to a stream (one byte per cell, 0 or 1, in time order), each
    data bit after its clock cell. A clock cell is 1 only between two zero data bits,
    so sync marks cannot appear inside encoded data. */
class MfmWriter
{
public:
    explicit MfmWriter (std::vector<uint8_t>& cells);

    MfmWriter& byte (uint8_t value);
    MfmWriter& fill (int count, uint8_t value);
    /** Three 0xA1 bytes with a missing clock: the 48-cell pattern 0x448944894489. */
    MfmWriter& sync();
    /** Gap, sync, 0xFE, cylinder, head, sector, size code, CRC, gap. */
    MfmWriter& idField (int cylinder, int head, int sector, int sizeCode = 2);
    /** Gap, sync, mark, the bytes, CRC, gap. */
    MfmWriter& dataField (const uint8_t* data, std::size_t size, uint8_t mark = 0xFB);
    /** An ID field and a 512-byte data field. */
    MfmWriter& sector (int cylinder, int head, int sector, const uint8_t* data);

private:
    MfmWriter& field (uint8_t mark, const uint8_t* data, std::size_t size);

    std::vector<uint8_t>& cells;
};

/** One HFE track: the cell streams of side 0 and side 1. */
struct HfeTrack
{
    std::vector<uint8_t> cells[2];
};

/** Writes HFE version 1 files from cell streams: a 512-byte header, the track list
    and each track's 512-byte blocks (bytes 0-255 side 0, 256-511 side 1, first cell
    in bit 0). Each side is padded to whole 256-byte halves with zero cells. */
class HfeBuilder
{
public:
    static constexpr std::size_t trackListOffset = 512; // block 1; entries of 4 bytes per track

    /** Track c holds cylinder c, head h on side h, sectors 1 to 9 in order. A sector
        (c x 2 + h) x 9 + s - 1 is left out when keep returns false for it. */
    static HfeBuilder fromImage (const std::vector<uint8_t>& image,
                                 const std::function<bool (int sectorIndex)>& keep = {});

    /** Cells a side holds at 300 rpm and 250 kbit/s: a 720K disk as disk tools write it. */
    static constexpr std::size_t standardSideCells = 100000;
    /** Fills every side with gap up to standardSideCells: with 80 tracks, a 2 MB file. */
    HfeBuilder& standardSize();

    std::vector<uint8_t> build() const;

    std::vector<HfeTrack> tracks;
    int declaredSides = 2; // the header's side count
};

} // namespace orvane::test
