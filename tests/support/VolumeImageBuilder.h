#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

namespace orvane::test
{

/** Writes the logical bytes of an S-550 volume (hard disk, ZIP or CD-ROM): the
    "* ROLAND S-550 *" header, the 0x1E800-byte directory and area data blocks.
    Several entries may point at one data block to keep fixtures small.

        VolumeImageBuilder v;
        v.volumeName (0, "DRUMS").area (0, { "KIT 1", "909 kit" });
        v.areaData (VolumeImageBuilder::firstDataSector, areaDataFromImage (image));
        auto bytes = v.build();
*/
class VolumeImageBuilder
{
public:
    static constexpr int sectorBytes = 512; // the unit of entry start and size
    static constexpr int directoryBytes = 0x1E800;
    static constexpr uint32_t firstDataSector = directoryBytes / sectorBytes;
    static constexpr uint32_t areaSectors = 1746;
    static constexpr int areaBytes = 0xDA400;
    static constexpr int entryCount = 1912;

    struct Entry
    {
        std::string name;
        std::string description;
        uint32_t start = firstDataSector; // 512-byte sectors from the volume start
        uint32_t size = areaSectors;      // 512-byte sectors
        int marker = 0x41;                // 'A' marks an area entry
        int volume = 0;
    };

    VolumeImageBuilder();

    VolumeImageBuilder& volumeName (int v, const std::string& name); // 32 characters
    VolumeImageBuilder& area (int slot, const Entry& entry);         // slot 0..1911
    /** Bytes placed at a 512-byte sector; the volume grows to hold them. */
    VolumeImageBuilder& areaData (uint32_t startSector, const std::vector<uint8_t>& data);

    const std::vector<uint8_t>& build() const { return bytes; }

private:
    void putText (std::size_t offset, const std::string& text, std::size_t width);

    std::vector<uint8_t> bytes;
};

/** The area bytes of a memory image: its 0x2400-byte parameter block, then every 12-bit
    sample of banks A and B as a little-endian word with a varying low nibble. */
std::vector<uint8_t> areaDataFromImage (const std::vector<uint8_t>& image);

/** A plain volume wrapped in CD sectors of sectorSize bytes: headerBytes of sector
    header before each 2048 data bytes, filler after them. */
std::vector<uint8_t> toCdSectors (const std::vector<uint8_t>& logical, int sectorSize, int headerBytes);

void putBigEndian32 (std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value);
void putBigEndian64 (std::vector<uint8_t>& bytes, std::size_t offset, uint64_t value);

/** One NRG chunk: 4-byte id, 32-bit big-endian payload length, payload. */
std::vector<uint8_t> nrgChunk (const std::string& id, const std::vector<uint8_t>& payload);

/** A track-layout chunk of minimum length ("DAOX", "DAOI", "ETN2" or "ETNF"). sectorField
    is the sector size for the DAO chunks and the track mode for the ETN chunks. */
std::vector<uint8_t> nrgLayoutChunk (const std::string& id, uint64_t dataOffset, uint32_t sectorField);

/** body + chunk list + 12-byte footer pointing at the list ("NER5" 64-bit, or "NERO" 32-bit). */
std::vector<uint8_t> withNrgChunks (std::vector<uint8_t> body, const std::vector<uint8_t>& chunkList, bool ner5 = true);

/** body + a 12-byte footer as given (offset written as the footer form holds it). */
std::vector<uint8_t> withNrgFooter (std::vector<uint8_t> body, uint64_t listOffset, bool ner5 = true);

void writeFile (const juce::File& file, const std::vector<uint8_t>& bytes);

} // namespace orvane::test
