/*
 * Checks the fixed map of the disk image and the small decoders that read it. Region offsets are
 * compared with one another and with a few known addresses. The machine type and tone validity
 * cases build an image with MemoryImageBuilder, change a few bytes and pass a pointer into it,
 * while samples and text are decoded from short byte arrays.
 */
#include "memory/DiskLayout.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

#include <set>

using namespace orvane::memory;
using orvane::test::MemoryImageBuilder;

TEST (DiskLayout, RegionsTileTheImage)
{
    using namespace layout;
    // Asking for the entry at index count gives the first byte after a table. When that equals the
    // start of the next region, there is neither a gap nor an overlap.
    EXPECT_EQ (romToneOffset (romToneCount), romToneDirectory);
    EXPECT_EQ (romToneDirectoryOffset (romToneCount), patchRecords);
    EXPECT_EQ (patchOffset (patchCount), systemBlock);
    EXPECT_EQ (systemBlock + systemBlockSize, toneRecords);
    EXPECT_EQ (toneOffset (toneCount), toneDirectory);
    EXPECT_EQ (toneDirectoryOffset (toneCount), waveBanks);
    EXPECT_EQ (parameterBlock + parameterBlockSize, waveBanks);
    EXPECT_EQ (waveBlockOffset (1, 0), waveBankOffset (0) + blocksPerBank * blockSize);
    EXPECT_EQ (waveBankOffset (bankCount), imageSize);
    EXPECT_EQ (soundArea + soundAreaSize, imageSize);
    EXPECT_EQ (soundAreaSize, 0xA4400);
    // Two 12-bit samples fill three bytes.
    EXPECT_EQ (samplesPerBlock * 3 / 2, blockSize);
    // Cylinders and heads count from 0 but sectors from 1, so head 1 follows the nine sectors of
    // head 0.
    EXPECT_EQ (sectorOffset (0, 1, 1), 9 * 512);
    EXPECT_EQ (sectorOffset (cylinders - 1, heads - 1, sectorsPerTrack) + sectorSize, imageSize);
}

TEST (DiskLayout, MachineTypeFromBytesFourToSeven)
{
    const struct
    {
        // A std::string with an explicit length can hold NUL bytes, which a plain literal would
        // cut off.
        std::string bytes;
        const char* expected;
    } cases[] = {
        { "W-30", "W-30" },
        { "S550", "S-550" },
        { "S-50", "S-50" },
        { "S50X", "S-50" },
        { std::string ("S50\0", 4), "S-50" },
        { "S-55", "Unknown" },
        { "w-30", "Unknown" },
        { std::string (4, '\0'), "Unknown" },
    };
    // "S50" matches whatever its fourth byte is, except that "S550" is a type of its own. Case
    // matters, as "w-30" shows.
    for (const auto& c : cases)
    {
        MemoryImageBuilder b;
        b.machineBytes (c.bytes);
        EXPECT_EQ (layout::machineType (b.image().data()), c.expected) << c.bytes;
    }
}

TEST (DiskLayout, ToneRecordValidity)
{
    const struct
    {
        int bank, first, count, rate, loop;
        bool valid;
    } cases[] = {
        { 1, 10, 8, 0, 0, true },     { 0, 17, 1, 1, 3, true }, { 1, 11, 8, 0, 0, false }, // runs past block 17
        { 0, 0, 0, 0, 0, false },                                                          // no blocks
        { 0, 0, 1, 2, 0, false },     // rate byte 2 would read as 30000 Hz yet is invalid
        { 2, 0, 1, 0, 0, false },     // no bank C
        { 0, 0, 1, 0, 4, false },     // loop mode
        { 0, 255, 255, 0, 0, false }, // sum overflows a byte
    };
    // First block plus count may reach 18: 10 + 8 passes and 11 + 8 fails. Each invalid row breaks
    // one rule, so a failure points at the check concerned.
    for (const auto& c : cases)
    {
        MemoryImageBuilder b;
        b.tone (0).blocks (c.bank, c.first, c.count).rateByte (c.rate).loopMode (c.loop);
        EXPECT_EQ (layout::isToneRecordValid (b.image().data() + layout::toneOffset (0)), c.valid)
            << c.bank << " " << c.first << " " << c.count << " " << c.rate << " " << c.loop;
    }
}

TEST (DiskLayout, MemoOrderStoresLastFourLinesColumnByColumn)
{
    // The first 12 characters lie in a row. The other 48 are four lines of 12, stored as the first
    // character of each line, then the second, and so on. Character 13 is column 1 of the first
    // such line, 0x10C3F + 4; character 24 is column 0 of the next, 0x10C3F + 1.
    EXPECT_EQ (layout::memoOffset (0), 0x10C33);
    EXPECT_EQ (layout::memoOffset (11), 0x10C3E);
    EXPECT_EQ (layout::memoOffset (12), 0x10C3F);
    EXPECT_EQ (layout::memoOffset (13), 0x10C43);
    EXPECT_EQ (layout::memoOffset (24), 0x10C40);
    EXPECT_EQ (layout::memoOffset (59), 0x10C6E);

    std::set<int> offsets;
    for (int i = 0; i < layout::memoLength; ++i)
        offsets.insert (layout::memoOffset (i));
    // Sixty different offsets between 0x10C33 and 0x10C6E, a span of 60 bytes, mean that no byte
    // is skipped or used twice.
    EXPECT_EQ ((int) offsets.size(), 60);
    EXPECT_EQ (*offsets.begin(), 0x10C33);
    EXPECT_EQ (*offsets.rbegin(), 0x10C6E);
}

TEST (DiskLayout, UnpacksTwelveBitTwosComplement)
{
    const uint8_t triples[] = { 0x80, 0x0F, 0xFF, 0x7F, 0xF0, 0x01 };
    // The outer bytes hold the upper eight bits of the two samples, and the middle byte holds the
    // lower four of each, high nibble first. So 7F F0 01 gives 0x7FF, or 2047, and 0x010, or 16.
    EXPECT_EQ (layout::unpackSample (triples, 0), -2048);
    EXPECT_EQ (layout::unpackSample (triples, 1), -1);
    EXPECT_EQ (layout::unpackSample (triples, 2), 2047);
    EXPECT_EQ (layout::unpackSample (triples, 3), 16);
    EXPECT_FLOAT_EQ (layout::sampleToFloat (-2048), -1.0f);
    EXPECT_FLOAT_EQ (layout::sampleToFloat (-1), -1.0f / 2048.0f);
    // Dividing by 2048 reaches -1 exactly but stops just short of +1.
    EXPECT_FLOAT_EQ (layout::sampleToFloat (2047), 2047.0f / 2048.0f);
}

TEST (DiskLayout, DecodesTextFields)
{
    const struct
    {
        std::string bytes;
        std::string expected;
    } cases[] = {
        { "PIANO   ", "PIANO" },
        { "  PAD   ", "  PAD" },
        { "        ", "" },
        { std::string ("A\0B\x7F\xC3\x1F  ", 8), "A B" },
        { std::string ("AB\x01\x01\x01\x01\x01\x01", 8), "AB" },
        { "~!STRING", "~!STRING" },
    };
    // Unprintable bytes count as spaces before the end is trimmed, so "AB" followed by six 0x01
    // bytes becomes "AB". Leading spaces stay.
    for (const auto& c : cases)
        EXPECT_EQ (decodeText (reinterpret_cast<const uint8_t*> (c.bytes.data()), 8), c.expected);
}
