/*
 * Checks the blank disk image from the packed resource up to the decoded sound memory. The first
 * tests look at raw bytes: the inflated size, the header text, the FAT12 tables and root
 * directory, and the tone records with their directory copies. The last two decode the same image
 * through SoundMemory and expect no used patches or present tones, silent wave banks and named ROM
 * tones. Each test makes its own image, so they share no state.
 */
#include "memory/BlankDisk.h"

#include "memory/DiskLayout.h"
#include "memory/SoundMemory.h"

#include <OrvaneCoreData.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
namespace layout = orvane::memory::layout;

// Takes the full length without stopping at a NUL or trimming, so padding takes part in the
// comparison. The range must lie inside the image, as nothing checks it.
std::string textAt (const std::vector<uint8_t>& image, int offset, int length)
{
    return std::string (reinterpret_cast<const char*> (image.data()) + offset, static_cast<std::size_t> (length));
}

// Two 12-bit entries share three bytes, so an entry starts at one and a half times its cluster
// number. Cluster 2 starts at byte 3 and takes the low 12 bits of the little-endian pair; cluster
// 3 starts at byte 4 and takes the high 12. Byte 4 belongs to both.
int fat12Entry (const std::vector<uint8_t>& image, int fatOffset, int cluster)
{
    const auto at = static_cast<std::size_t> (fatOffset + cluster * 3 / 2);
    const int pair = image[at] | (image[at + 1] << 8);
    return (cluster % 2 == 0) ? (pair & 0xFFF) : (pair >> 4);
}
} // namespace

TEST (BlankDisk, ResourceInflatesToExactlyOneImage)
{
    juce::MemoryInputStream packed (OrvaneCoreData::orvane_blank_disk_bin_gz,
                                    static_cast<std::size_t> (OrvaneCoreData::orvane_blank_disk_bin_gzSize), false);
    // The stream is told not to delete its source, because packed lives on the stack.
    juce::GZIPDecompressorInputStream inflater (&packed, false, juce::GZIPDecompressorInputStream::gzipFormat);
    juce::MemoryBlock inflated;
    // The output stream is a temporary on purpose: its destructor trims the block to the bytes
    // written, so getSize is exact on the next line. The -1 reads to the end of the input.
    juce::MemoryOutputStream (inflated, false).writeFromInputStream (inflater, -1);

    EXPECT_EQ (inflated.getSize(), static_cast<std::size_t> (layout::imageSize));
    EXPECT_EQ (orvane::memory::makeBlankImage(), orvane::memory::newMemoryImage());
}

TEST (BlankDisk, HeaderLabelAndFileSystem)
{
    const auto image = orvane::memory::makeBlankImage();
    ASSERT_EQ (image.size(), static_cast<std::size_t> (layout::imageSize));

    EXPECT_EQ (textAt (image, 0x04, 8), "W-30    ");
    EXPECT_EQ (textAt (image, 0x20, 27), "W-30 Sound & Song Data Disk");
    // These are the last bytes of the header's four 32-byte lines.
    for (int lineEnd : { 0x1F, 0x3F, 0x5F, 0x7F })
        EXPECT_EQ (image[static_cast<std::size_t> (lineEnd)], 0xFE) << lineEnd;
    EXPECT_EQ (image[0x5E], ' ');

    // Both FAT12 copies: media byte, the song directory's chain, free space, reserved sound area.
    EXPECT_EQ (0, std::memcmp (image.data() + 0x200, image.data() + 0x800, 0x600));
    // The low byte of entry 0 repeats the media byte, 0xF9. The song directory takes clusters 2
    // and 3, and 0xFFF ends its chain. From cluster 49 on, the same mark makes the clusters look
    // used, so a FAT file system won't hand them out.
    EXPECT_EQ (fat12Entry (image, 0x200, 0), 0xFF9);
    EXPECT_EQ (fat12Entry (image, 0x200, 2), 3);
    EXPECT_EQ (fat12Entry (image, 0x200, 3), 0xFFF);
    for (int cluster : { 4, 48 })
        EXPECT_EQ (fat12Entry (image, 0x200, cluster), 0) << cluster;
    for (int cluster : { 49, 500, 714 })
        EXPECT_EQ (fat12Entry (image, 0x200, cluster), 0xFFF) << cluster;

    // Root directory entries are 32 bytes: the name fills 11, the attribute follows at 11, the
    // first cluster is at 26 and the size at 28. Attribute 0x08 marks a volume label, here blank.
    // 0x20 marks an ordinary file, so "DIR" is just its extension, and its first cluster, 2, is
    // where the chain checked above begins.
    EXPECT_EQ (textAt (image, 0xE00, 11), "           ");
    EXPECT_EQ (image[0xE00 + 11], 0x08);
    EXPECT_EQ (textAt (image, 0xE20, 11), "SONG    DIR");
    EXPECT_EQ (image[0xE20 + 11], 0x20);
    EXPECT_EQ (image[0xE20 + 26], 2);
    EXPECT_EQ (image[0xE20 + 28] | (image[0xE20 + 29] << 8), 2048);
}

TEST (BlankDisk, DirectoriesCopyTheirRecords)
{
    const auto image = orvane::memory::makeBlankImage();
    for (int t = 0; t < layout::toneCount; ++t)
    {
        const auto* record = image.data() + layout::toneOffset (t);
        EXPECT_EQ (record[layout::toneByte::sourceTone], t);
        // A directory entry is the start of its record, so code that changes those bytes in a
        // record must update the copy too.
        EXPECT_EQ (0, std::memcmp (record, image.data() + layout::toneDirectoryOffset (t), layout::directoryEntrySize))
            << t;
    }
    for (int i = 0; i < layout::romToneCount; ++i)
    {
        const auto* record = image.data() + layout::romToneOffset (i);
        EXPECT_TRUE (record[layout::toneByte::waveBank] == 2 || record[layout::toneByte::waveBank] == 3) << i;
        // DiskLayoutTest has a bank end after block 17, so 22 blocks can't describe a sound stored
        // in one bank of the image.
        EXPECT_EQ (record[layout::toneByte::blockCount], 22) << i;
        EXPECT_EQ (0,
                   std::memcmp (record, image.data() + layout::romToneDirectoryOffset (i), layout::directoryEntrySize))
            << i;
    }
}

TEST (BlankDisk, DecodesToAnEmptyW30Memory)
{
    std::string error;
    const auto memory = orvane::memory::SoundMemory::fromImage (orvane::memory::makeBlankImage(), error, true);
    // A failed decode returns null, so stop here with the message before the pointer is used.
    ASSERT_NE (memory, nullptr) << error;

    EXPECT_EQ (memory->machineType, "W-30");
    EXPECT_EQ (memory->memo, "");
    EXPECT_EQ (memory->countUsedPatches(), 0);
    for (const auto& patch : memory->patches)
        EXPECT_EQ (patch.name, "");
    for (const auto& tone : memory->tones)
        EXPECT_FALSE (tone.present);

    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (memory->partSet[static_cast<std::size_t> (k)].channel, k);
        // Part 0 starts on patch 4 and the others on their own number, which gives 4, 1, 2, 3, 4,
        // 5, 6, 7.
        EXPECT_EQ (memory->partSet[static_cast<std::size_t> (k)].patch, k == 0 ? 4 : k);
        EXPECT_EQ (memory->partSet[static_cast<std::size_t> (k)].level, 127);
    }

    for (const auto& bank : memory->waveBanks)
        EXPECT_TRUE (std::all_of (bank.begin(), bank.end(), [] (float sample) { return sample == 0.0f; }));
}

TEST (BlankDisk, RomToneNamesReadBack)
{
    const char* const names[64] = {
        "LMK 1",    "Room K1",  "E.kik 1",  "jazkrack", "Mach sn1", "Mach sn2", "snaroom1", "snap sn1",
        "Verb Sn1", "sidestik", "505 rim",  "RoomTom2", "RoomTom1", "DryTom 2", "DryTom 1", "hihat-OP",
        "hihat-CL", "crash 1",  "ride1",    "conga-HI", "conga-LO", "congaMUT", "cabasa1",  "clave 1",
        "cowbell1", "agogo-HI", "agogo-LO", "tamb 1",   "clap 808", "808cb1",   "808hh1",   "808sd1",
        "Slap 3A",  "Slap 3B",  "Pop 1",    "Thumb B1", "Slap B1",  "P.Bass 1", "P.Bass 2", "fretles1",
        "fretles2", "fretles3", "MIDIbs 1", "Mini Bs1", "SuperBs1", "EPiano 1", "EPiano 2", "steamPAD",
        "jx10-1",   "saw 1",    "saw 2",    "square 1", "square 2", "Agojo  1", "RevrsTom", "snRevrs1",
        "gongola",  "tamb 2",   "Fat k1",   "RoomTom3", "DynaTom1", "Picolo S", "Grungo 1", "EP Pad 1",
    };

    std::string error;
    const auto memory = orvane::memory::SoundMemory::fromImage (orvane::memory::makeBlankImage(), error, true);
    ASSERT_NE (memory, nullptr) << error;
    for (int i = 0; i < 64; ++i)
    {
        // ROM tones are numbered from 32, so the table runs from tone 32 to tone 95. They have
        // names and yet are not present.
        const auto* tone = memory->getTone (32 + i);
        ASSERT_NE (tone, nullptr);
        EXPECT_EQ (tone->name, names[i]) << "ROM tone " << i;
        EXPECT_FALSE (tone->present);
    }
}
