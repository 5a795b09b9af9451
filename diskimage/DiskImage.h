#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <juce_core/juce_core.h>

namespace orvane
{

/** One loadable sound area of a disk image. */
struct DiskArea
{
    juce::String name;        // for a floppy, the file name without its extension
    juce::String description; // empty for a floppy
    int volumeIndex = -1;     // 0..63, or -1 when the area belongs to no named volume
    juce::int64 offset = 0;   // logical byte offset in the volume (0 for a floppy)
    bool isVolumeArea = false;
};

/** An opened disk image file: a floppy (raw or HFE) with one area, or a hard-disk,
    ZIP or CD-ROM image holding an S-550 volume with a directory of sound areas.

    open and loadArea keep no state outside the object and the streams they open,
    so they may run on any thread. */
class DiskImage
{
public:
    enum Kind
    {
        notOpened = 0,
        floppy = 1,
        volumeImage = 2
    };

    /** The largest image a floppy can be: a failed search up to here is "unrecognised", and
        anything bigger is a hard-disk, ZIP or CD volume. */
    static constexpr juce::int64 smallImageMaxBytes = 2949120;

    /** Never throws; a failure is reported in `error`. */
    static DiskImage open (const juce::File& file);

    /** A 737,280-byte memory image of one area, or an empty vector with `errorOut` set. */
    std::vector<uint8_t> loadArea (int areaIndex, juce::String& errorOut) const;

    /** The first bytes of loadArea's image, up to its wave data: the names and records, all
        a disk index reads. A raw floppy is read only that far and an HFE file decoded only
        that far (decodeHfeSectors); else the same failures as loadArea. */
    std::vector<uint8_t> loadAreaRecords (int areaIndex, juce::String& errorOut) const;

    /** The machine a volume image's areas come from; empty for a floppy, whose header names it.
        loadArea builds an area on a blank W-30 disk, whose header names that machine instead. */
    juce::String areaMachineType() const;

    /** True for a regular file with one of the disk image extensions. */
    static bool isSupportedFile (const juce::File& file);

    juce::String path;
    int kind = notOpened;
    juce::String error; // non-empty means the open failed, whatever kind holds
    juce::String kindText;
    std::vector<DiskArea> areas;
    juce::Array<juce::String> volumeNames; // 64 for a volume image
    juce::int64 dataOffset = 0;            // file offset of the volume's logical byte 0
    int32_t sectorSize = 2048;             // bytes per sector in the file: 2048, 2336 or 2352
    int32_t sectorHeader = 0;              // bytes before each sector's 2048 data bytes

private:
    bool readNrgLayout (juce::InputStream& in);
    bool findVolume (juce::InputStream& in);
    bool hasVolumeHeader (juce::InputStream& in) const;
    void readAreaDirectory (juce::InputStream& in);
    void setGeometry (juce::int64 offset, int32_t bytesPerSector);
    void updateSectorHeader();

    /** Reads count bytes at a logical volume offset; true only when every byte was read. */
    bool readLogical (juce::InputStream& in, juce::int64 logicalOffset, uint8_t* destination, juce::int64 count) const;

    std::vector<uint8_t> loadFloppy (bool withWaves, juce::String& errorOut) const;
    std::optional<std::vector<uint8_t>> readRawFloppyRecords() const;
    /** Without the waves, the image's wave banks stay as the blank disk has them. */
    std::vector<uint8_t> loadArea (int areaIndex, bool withWaves, juce::String& errorOut) const;
    std::vector<uint8_t> loadVolumeArea (const DiskArea& area, bool withWaves, juce::String& errorOut) const;
};

} // namespace orvane
