/*
 * Tells a floppy file from an S-550 volume and builds memory images from either. open settles the
 * kind and, for a volume, the geometry (dataOffset, sectorSize, sectorHeader), which must be right
 * before the directory is read, since readLogical maps volume offsets to file offsets with it. No
 * stream is kept: the loading methods reopen path and rely on the fields open left. Floppy bytes
 * go through the decoder in FloppyImage, while a volume area is written over a blank disk image.
 */
#include "diskimage/DiskImage.h"

#include "diskimage/ByteFields.h"
#include "diskimage/FloppyImage.h"
#include "diskimage/NrgLayout.h"
#include "memory/BlankDisk.h"
#include "memory/DiskLayout.h"
#include "platform/FileNames.h"
#include "platform/FilePieces.h"
#include "platform/WholeFiles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace orvane
{
namespace
{
// Floppy recognition.
constexpr juce::int64 floppyMinBytes = 0xB4000; // a raw 720K dump
constexpr juce::int64 floppyMaxBytes = 0xB5000; // ... behind a header of up to 4 KiB
constexpr int signatureBytes = 8;
constexpr const char* hfeSignatures[] = { "HXCPICFE", "HXCHFEV3" };
// 25,000 track bytes round up to 49 blocks of 512, which is 0x6200; the sum is 201,728 bytes.
constexpr juce::int64 firstReadBytes = 1024 + 8 * 0x6200; // an HFE header, track list and 8 tracks of 2 x 12,500 bytes

// Volume search.
constexpr juce::int64 headerScanBytes = 0x800000;
constexpr int headerScanStep = 512;
constexpr const char* volumeHeader = "* ROLAND S-550 *";
constexpr int volumeHeaderBytes = 16;

// NRG trailer. Real chunk lists are a few hundred bytes; a longer one is not one.
constexpr juce::int64 minNrgFileBytes = 16;
constexpr juce::int64 maxChunkListBytes = 0x10000;

// Sector geometry of the file.
constexpr int logicalSectorBytes = 2048;
constexpr int rawSectorBytes = 2352; // sync 12, header 4, data, EDC/ECC
constexpr int rawSectorHeader = 16;
constexpr int mode2SectorBytes = 2336; // header 8 (subheader twice), data, EDC/ECC
constexpr int mode2SectorHeader = 8;

// S-550 volume directory (logical offsets).
constexpr int directoryBytes = 0x1E800;
constexpr int firstEntryOffset = 0x200;
constexpr int entryBytes = 64;
// The entries end where the volume names begin: 0x200 + 1912 * 64 = 0x1E000. The 64 names of 32
// bytes then end at directoryBytes.
constexpr int entryCount = 1912;
constexpr int entryNameAt = 0;
constexpr int entryNameWidth = 12;
constexpr int entryDescriptionAt = 12;
constexpr int entryDescriptionWidth = 36;
constexpr int entryStartAt = 48; // unsigned 32-bit, 512-byte sectors from the volume start
constexpr int entrySizeAt = 52;  // unsigned 32-bit, 512-byte sectors
constexpr int entryMarkerAt = 56;
constexpr int entryVolumeAt = 57;
constexpr uint8_t areaMarker = 0x41; // 'A'
constexpr int volumeNamesAt = 0x1E000;
constexpr int volumeNameWidth = 32;
constexpr int volumeCount = 64;
constexpr juce::int64 volumeSectorBytes = 512;

// Sound area: the parameter block, then bank A and bank B as 16-bit little-endian words
// whose top 12 bits are the sample.
constexpr uint32_t areaSectors = 1746;
constexpr int areaWordsAt = memory::layout::parameterBlockSize;
// 221,184 pairs: 884,736 bytes of words, packed into 663,552 bytes of the image.
constexpr int areaWordPairs = 0x36000;

// Succeeds only when all count bytes arrived; after a failure the destination may be partly
// filled. Pieces of at most 1 MiB keep each request within the int that read takes.
bool readAt (juce::InputStream& in, juce::int64 position, uint8_t* destination, juce::int64 count)
{
    if (! in.setPosition (position))
        return false;

    while (count > 0)
    {
        const auto piece = (int) std::min<juce::int64> (count, 1 << 20);
        const auto got = in.read (destination, piece);

        // Without this a file that ends early would loop for ever.
        if (got <= 0)
            return false;

        destination += got;
        count -= got;
    }

    return true;
}

// The caller must supply at least 8 bytes. Both signatures count, so a v3 file opens as a floppy
// and is refused only when it is decoded, with the decoder's own message.
bool hasHfeSignature (const uint8_t* bytes)
{
    return std::any_of (std::begin (hfeSignatures), std::end (hfeSignatures),
                        [bytes] (const char* s) { return std::memcmp (bytes, s, signatureBytes) == 0; });
}

bool isCdSectorSize (int size)
{
    return size == logicalSectorBytes || size == mode2SectorBytes || size == rawSectorBytes;
}

/** The records of an HFE file, read no further than the decode asks. */
std::vector<uint8_t> hfeRecords (platform::FilePieces& pieces, juce::String& errorOut)
{
    const auto read = [&pieces] (size_t offset, size_t count, uint8_t* destination)
    { return pieces.read ((juce::int64) offset, destination, count); };
    std::string error;
    auto records = decodeHfeSectors ((size_t) pieces.getSize(), read, (size_t) memory::layout::waveBanks, error);
    // A successful decode leaves error empty, so this also clears an older message in errorOut.
    errorOut = juce::String (error);
    return records;
}

DiskArea floppyArea (const juce::String& fileName)
{
    DiskArea area;
    const auto dot = fileName.lastIndexOfChar ('.');
    // A dot in first place is no extension: ".img" stays whole, while "Disk.old.img" becomes
    // "Disk.old".
    area.name = dot > 0 ? fileName.substring (0, dot) : fileName;
    return area;
}
} // namespace

DiskImage DiskImage::open (const juce::File& file)
{
    DiskImage image;
    image.path = file.getFullPathName();
    const auto fileName = platform::shownName (file.getFileName());

    if (! isRegularFile (file))
    {
        image.error = "Couldn't open " + fileName;
        return image;
    }

    juce::FileInputStream in (platform::nativeFile (file));

    if (! in.openedOk())
    {
        image.error = "Couldn't open " + fileName;
        return image;
    }

    const auto fileSize = in.getTotalLength();
    // All that an index scan reads of most images (an HFE file's first tracks, a floppy's records,
    // a volume's directory) in one request to the disk, and nothing further: the system would
    // read on to the end of a 2 MB HFE file.
    platform::FilePieces pieces (file);
    pieces.readSoon (0, firstReadBytes);
    uint8_t signature[signatureBytes] {};
    const bool isHfe = pieces.read (0, signature, signatureBytes) && hasHfeSignature (signature);

    // The signature wins over the size, so an HFE file may be of any length; a raw dump is known
    // by its length alone, 737,280 to 741,376 bytes. Nothing is decoded here, so a damaged floppy
    // opens without an error and fails in loadArea.
    if (isHfe || (fileSize >= floppyMinBytes && fileSize <= floppyMaxBytes))
    {
        image.kind = floppy;
        image.kindText = isHfe ? "HFE floppy" : "Floppy";
        image.areas.push_back (floppyArea (fileName));
        return image;
    }

    const auto extension = file.getFileExtension().toLowerCase();

    // The geometry changes only when the trailer is accepted; an .nrg file without a usable one
    // goes on to the plain search.
    if (extension == ".nrg" && image.readNrgLayout (in))
    {
        // The trailer's geometry is tried first, because findVolume overwrites it with its own
        // guesses.
        if (! image.hasVolumeHeader (in) && ! image.findVolume (in))
        {
            image.error = "No W-30 / S-550 data found on this CD image";
            return image;
        }

        image.kindText = "CD-ROM (NRG)";
    }
    else if (image.findVolume (in))
    {
        image.kindText = extension == ".iso" ? "CD-ROM (ISO)" : "Hard disk / ZIP";
    }
    else
    {
        image.error = fileSize <= smallImageMaxBytes ? "Unrecognised image (" + juce::String (fileSize) + " bytes)"
                                                     : juce::String ("No W-30 / S-550 data found in this image");
        return image;
    }

    // The failures above leave kind at notOpened. From here on a directory failure leaves
    // volumeImage with error set, which is why loadArea tests both.
    image.kind = volumeImage;
    image.readAreaDirectory (in);
    return image;
}

// Follows the trailer backwards: the footer at the file's end gives the chunk list's offset, and
// the list gives the data offset and sector size. The object is untouched until every check has
// passed.
bool DiskImage::readNrgLayout (juce::InputStream& in)
{
    const auto fileSize = in.getTotalLength();

    if (fileSize < minNrgFileBytes)
        return false;

    uint8_t footer[nrgFooterBytes];

    if (! readAt (in, fileSize - nrgFooterBytes, footer, nrgFooterBytes))
        return false;

    const auto listOffset = readNrgFooter (footer);

    // The offset is an unsigned 64-bit value from the file; this bound makes the signed casts
    // below exact and listBytes at least 1.
    if (! listOffset || *listOffset == 0 || *listOffset >= (uint64_t) fileSize)
        return false;

    const auto listBytes = fileSize - (juce::int64) *listOffset;

    // Tested before allocating: an offset of 0x1000 in a 700 MB file would otherwise ask for
    // nearly the whole file.
    if (listBytes > maxChunkListBytes)
        return false;

    std::vector<uint8_t> list ((size_t) listBytes);

    if (! readAt (in, (juce::int64) *listOffset, list.data(), listBytes))
        return false;

    const auto layout = walkNrgChunks (list.data(), list.size());

    if (! layout || layout->dataOffset >= (uint64_t) fileSize || ! isCdSectorSize (layout->sectorSize))
        return false;

    setGeometry ((juce::int64) layout->dataOffset, layout->sectorSize);
    return true;
}

// Tries 2048-byte sectors, then raw 2352-byte sectors, both from the file's start, then scans up
// to the first 8 MiB in 512-byte steps. The geometry is left changed even when nothing is found.
bool DiskImage::findVolume (juce::InputStream& in)
{
    setGeometry (0, logicalSectorBytes);

    if (hasVolumeHeader (in))
        return true;

    // In a raw dump the volume header lies at file byte 16, which the first probe misses and the
    // 512-byte steps of the scan would pass over.
    setGeometry (0, rawSectorBytes);

    if (hasVolumeHeader (in))
        return true;

    // Back to plain sectors at offset 0, so that a position in head is also a file offset.
    setGeometry (0, logicalSectorBytes);
    const auto scanBytes = std::min (in.getTotalLength(), headerScanBytes);
    std::vector<uint8_t> head ((size_t) std::max<juce::int64> (scanBytes, 0));

    if (! readLogical (in, 0, head.data(), scanBytes))
        return false;

    // The bound keeps the comparison inside head; a file under 16 bytes gives no passes at all.
    for (juce::int64 offset = 0; offset + volumeHeaderBytes <= scanBytes; offset += headerScanStep)
    {
        if (std::memcmp (head.data() + offset, volumeHeader, volumeHeaderBytes) == 0)
        {
            dataOffset = offset;
            return true;
        }
    }

    return false;
}

bool DiskImage::hasVolumeHeader (juce::InputStream& in) const
{
    uint8_t header[volumeHeaderBytes];
    return readLogical (in, 0, header, volumeHeaderBytes) && std::memcmp (header, volumeHeader, volumeHeaderBytes) == 0;
}

// Fills volumeNames and areas by appending, so it runs once per object, after the geometry is
// settled.
void DiskImage::readAreaDirectory (juce::InputStream& in)
{
    std::vector<uint8_t> directory (directoryBytes);

    if (! readLogical (in, 0, directory.data(), directoryBytes))
    {
        error = "Couldn't read the disk directory";
        return;
    }

    // Names come before entries because the entries test them below. Blank names are added too,
    // keeping the array index equal to the volume number.
    for (int v = 0; v < volumeCount; ++v)
        volumeNames.add (readTextField (directory.data() + volumeNamesAt + volumeNameWidth * v, volumeNameWidth));

    for (int slot = 0; slot < entryCount; ++slot)
    {
        const auto* entry = directory.data() + firstEntryOffset + entryBytes * slot;
        const auto start = readBigEndian32 (entry + entryStartAt);

        // Skips entries without the area marker, entries starting at sector 0, where the volume's
        // own header lies, and entries under 1746 sectors (893,952 bytes).
        if (entry[entryMarkerAt] != areaMarker || start == 0 || readBigEndian32 (entry + entrySizeAt) < areaSectors)
            continue;

        DiskArea area;
        area.name = readTextField (entry + entryNameAt, entryNameWidth);
        area.description = readTextField (entry + entryDescriptionAt, entryDescriptionWidth);
        const int volume = entry[entryVolumeAt];
        area.volumeIndex = volume < volumeCount && volumeNames[volume].isNotEmpty() ? volume : -1;
        // Widened before multiplying: a start of 8,388,608 sectors is 4 GiB, which would wrap to 0
        // in 32 bits.
        area.offset = (juce::int64) start * volumeSectorBytes;
        area.isVolumeArea = true;

        // The number is that of the directory slot, not the place in areas: slot 4 becomes "Area
        // 5" even when earlier slots were skipped.
        if (area.name.isEmpty())
            area.name = "Area " + juce::String (slot + 1);

        areas.push_back (area);
    }

    if (areas.empty())
        error = "No sound areas found on this disk";
}

// The way to change the sector size: a sectorHeader left from another size would shift every later
// read.
void DiskImage::setGeometry (juce::int64 offset, int32_t bytesPerSector)
{
    dataOffset = offset;
    sectorSize = bytesPerSector;
    updateSectorHeader();
}

void DiskImage::updateSectorHeader()
{
    sectorHeader = sectorSize == rawSectorBytes     ? rawSectorHeader
                   : sectorSize == mode2SectorBytes ? mode2SectorHeader
                                                    : 0;
}

// Maps volume bytes to file bytes, stepping over what surrounds each sector's data. With 2352-byte
// sectors and dataOffset 0, logical offset 5000 is byte 904 of sector 2, so file offset 2 * 2352 +
// 16 + 904 = 5624, and the first piece is at most 1144 bytes.
bool DiskImage::readLogical (juce::InputStream& in, juce::int64 logicalOffset, uint8_t* destination,
                             juce::int64 count) const
{
    if (logicalOffset < 0 || count < 0)
        return false;

    const auto fileSize = in.getTotalLength();
    const bool plain = sectorSize == logicalSectorBytes && sectorHeader == 0;

    while (count > 0)
    {
        const auto withinSector = logicalOffset % logicalSectorBytes;
        // Plain sectors lie end to end, so one piece covers the whole count; otherwise a piece
        // must stop at its sector's last data byte.
        const auto piece = plain ? count : std::min<juce::int64> (count, logicalSectorBytes - withinSector);
        const auto fileOffset = (logicalOffset / logicalSectorBytes) * sectorSize + sectorHeader + dataOffset
                                + withinSector;

        if (fileOffset > fileSize - piece || ! readAt (in, fileOffset, destination, piece))
            return false;

        logicalOffset += piece;
        destination += piece;
        count -= piece;
    }

    return true;
}

bool DiskImage::isSupportedFile (const juce::File& file)
{
    static const std::array<juce::String, 14> extensions { ".out", ".w30", ".img", ".ima", ".sdk", ".s50", ".s55",
                                                           ".s33", ".hfe", ".raw", ".dsk", ".iso", ".nrg", ".bin" };
    const auto extension = file.getFileExtension().toLowerCase();

    // The extension is tested first, so files with other names cost no disk access. open itself
    // accepts any extension.
    return std::find (extensions.begin(), extensions.end(), extension) != extensions.end() && isRegularFile (file);
}

std::vector<uint8_t> DiskImage::loadArea (int areaIndex, juce::String& errorOut) const
{
    return loadArea (areaIndex, true, errorOut);
}

// The common gate for both kinds: an error from open is passed on as it stands, and areaIndex is
// known to be valid below. A floppy has one area, so its index needs no passing on.
std::vector<uint8_t> DiskImage::loadArea (int areaIndex, bool withWaves, juce::String& errorOut) const
{
    if (kind == notOpened || error.isNotEmpty() || areaIndex < 0 || areaIndex >= (int) areas.size())
    {
        errorOut = error.isNotEmpty() ? error : juce::String ("No such volume");
        return {};
    }

    if (kind == floppy)
        return loadFloppy (withWaves, errorOut);

    return loadVolumeArea (areas[(size_t) areaIndex], withWaves, errorOut);
}

// Tries the short read of a raw dump first and falls back to loadArea for everything else. The
// short read leaves errorOut alone, so judge failure by an empty vector.
std::vector<uint8_t> DiskImage::loadAreaRecords (int areaIndex, juce::String& errorOut) const
{
    constexpr auto recordBytes = (size_t) memory::layout::waveBanks;
    if (kind == floppy && error.isEmpty() && areaIndex == 0)
        if (auto records = readRawFloppyRecords())
            return std::move (*records);

    auto image = loadArea (areaIndex, false, errorOut);
    // Only ever shortens: a failed load stays empty.
    if (image.size() > recordBytes)
        image.resize (recordBytes);
    return image;
}

std::optional<std::vector<uint8_t>> DiskImage::readRawFloppyRecords() const
{
    // Only a plain raw dump: an HFE file or anything unusual takes the whole road and its messages.
    const juce::File file (path);
    if (! isRegularFile (file))
        return std::nullopt;

    juce::FileInputStream in (platform::nativeFile (file));
    // A file that didn't open counts as 0 bytes, which the size test below rejects.
    const auto fileSize = in.openedOk() ? in.getTotalLength() : 0;
    uint8_t signature[signatureBytes] {};
    if (fileSize < floppyMinBytes || fileSize > floppyMaxBytes || ! readAt (in, 0, signature, signatureBytes)
        || hasHfeSignature (signature))
        return std::nullopt;

    // A header goes before the image: the image is the file's last 737,280 bytes.
    std::vector<uint8_t> records ((size_t) memory::layout::waveBanks);
    // The size test keeps this offset at 0 or more; a 741,376-byte file is read from byte 4096.
    if (! readAt (in, fileSize - floppyMinBytes, records.data(), (juce::int64) records.size()))
        return std::nullopt;
    return records;
}

std::vector<uint8_t> DiskImage::loadFloppy (bool withWaves, juce::String& errorOut) const
{
    const juce::File file (path);
    const auto cantRead = "Couldn't read " + platform::shownName (file.getFileName());

    if (! isRegularFile (file))
    {
        errorOut = cantRead;
        return {};
    }

    juce::FileInputStream in (platform::nativeFile (file));

    if (! in.openedOk())
    {
        errorOut = cantRead;
        return {};
    }

    const auto fileSize = in.getTotalLength();

    // open takes an HFE file of any size, and the file may have changed since, so the limit is
    // applied here, before allocating a buffer of the file's length.
    if (fileSize > maxFloppyFileBytes)
    {
        errorOut = hardDiskImageMessage;
        return {};
    }

    // An HFE file's records lie on its first tracks: reading and decoding the others took most
    // of an index scan.
    if (! withWaves)
    {
        platform::FilePieces pieces (file);
        uint8_t signature[signatureBytes] {};
        // A raw dump falls through and is read whole, with or without waves.
        if (pieces.read (0, signature, signatureBytes) && hasHfeSignature (signature))
            return hfeRecords (pieces, errorOut);
    }

    std::vector<uint8_t> bytes ((size_t) fileSize);

    if (! readAt (in, 0, bytes.data(), fileSize))
    {
        errorOut = cantRead;
        return {};
    }

    std::string normaliserError;
    auto image = normaliseFloppyImage (bytes, normaliserError);
    errorOut = juce::String (normaliserError);
    return image;
}

juce::String DiskImage::areaMachineType() const
{
    return kind == volumeImage ? "S-550" : "";
}

// Only the parameter block and, if asked for, the wave banks are overwritten; the rest stays as
// makeBlankImage made it. ok carries the first failure past the remaining steps to a single exit.
std::vector<uint8_t> DiskImage::loadVolumeArea (const DiskArea& area, bool withWaves, juce::String& errorOut) const
{
    namespace layout = memory::layout;
    const juce::File file (path);
    auto image = memory::makeBlankImage();
    bool ok = isRegularFile (file);

    if (ok)
    {
        juce::FileInputStream in (platform::nativeFile (file));
        ok = in.openedOk()
             && readLogical (in, area.offset, image.data() + layout::parameterBlock, layout::parameterBlockSize);

        // The wave words in slices: a whole area's buffer would cost a fresh allocation at every step
        // through an image's areas. Two little-endian words w0, w1 pack into the 3 bytes of two 12-bit samples.
        constexpr int pairsPerSlice = 16384;
        std::vector<uint8_t> words (withWaves ? pairsPerSlice * 4 : 0);
        auto* packed = image.data() + layout::waveBanks;
        for (int pair = 0; ok && withWaves && pair < areaWordPairs; pair += pairsPerSlice)
        {
            // 221,184 pairs make 13 full slices and a last one of 8,192.
            const auto pairs = juce::jmin (pairsPerSlice, areaWordPairs - pair);
            ok = readLogical (in, area.offset + areaWordsAt + (juce::int64) pair * 4, words.data(), pairs * 4);
            // packed runs on from slice to slice and must not be reset here.
            for (int i = 0; ok && i < pairs; ++i, packed += 3)
            {
                const auto* w = words.data() + i * 4;
                // The low 4 bits of each word are dropped. Words 0xABC0 and 0x1230 are stored as
                // C0 AB 30 12 and give AB C3 12: the middle byte holds the low digits of both
                // samples, the first one's on top.
                packed[0] = w[1];
                packed[1] = (uint8_t) ((w[0] & 0xF0) | (w[2] >> 4));
                packed[2] = w[3];
            }
        }
    }

    // A partly filled image is dropped rather than returned.
    if (! ok)
    {
        errorOut = "Couldn't read this area";
        return {};
    }
    return image;
}

} // namespace orvane
