/*
 * Checks the memory image builder against the disk layout's own offsets and sample decoder, so a
 * disagreement between the two shows up here. One test compares the first 16 bytes of tone records
 * with their directory entries after different kinds of edit. The other unpacks 12-bit samples
 * around a write that starts and ends in the middle of a packed pair.
 */
#include "support/MemoryImageBuilder.h"

#include "memory/DiskLayout.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace orvane::memory;
using orvane::test::MemoryImageBuilder;

TEST (MemoryImageBuilder, KeepsToneDirectoriesInStep)
{
    MemoryImageBuilder b;
    b.tone (3).name ("STRINGS").blocks (1, 4, 2).rateByte (1).points (0, 100, 0);
    b.tone (7).subToneOf (3).name ("STR2");
    b.tone (9).record (std::vector<uint8_t> (16, 0xAB));
    b.romTone (5).name ("ROMTONE").blocks (3, 0, 0);

    const auto& image = b.image();
    for (int t : { 3, 7, 9 })
        EXPECT_EQ (0, std::memcmp (&image[(size_t) layout::toneDirectoryOffset (t)],
                                   &image[(size_t) layout::toneOffset (t)], 16))
            << t;
    EXPECT_EQ (0, std::memcmp (&image[(size_t) layout::romToneDirectoryOffset (5)],
                               &image[(size_t) layout::romToneOffset (5)], 16));

    const uint8_t* sub = &image[(size_t) layout::toneOffset (7)];
    EXPECT_EQ (sub[layout::toneByte::subTone], 1);
    EXPECT_EQ (sub[layout::toneByte::sourceTone], 3);
    EXPECT_EQ (sub[layout::toneByte::waveBank], 1);
    EXPECT_EQ (sub[layout::toneByte::firstBlock], 4);
    EXPECT_EQ (sub[layout::toneByte::blockCount], 2);
}

TEST (MemoryImageBuilder, PacksSamplesWithoutDisturbingNeighbours)
{
    const std::vector<float> values { -1.0f, -0.5f, 0.0f, 0.25f, 2047.0f / 2048.0f, 3.0f };
    MemoryImageBuilder b;
    // The constant background reads back as 0.125 * 2048 = 256, so damage to samples beside the
    // later write shows.
    b.dc (1, 2, 1, 0.125f);
    b.waveSamples (1, 2 * layout::samplesPerBlock + 1, values); // odd start shares a byte with sample 0

    const uint8_t* bank = b.image().data() + layout::waveBankOffset (1);
    const int first = 2 * layout::samplesPerBlock;
    EXPECT_EQ (layout::unpackSample (bank, first), 256);
    const int expected[] = { -2048, -1024, 0, 512, 2047, 2047 }; // out of range clamps
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ (layout::unpackSample (bank, first + 1 + n), expected[n]) << n;
    // The sixth value lands on first + 6, the even half of a pair, so this sample shares a byte
    // with it.
    EXPECT_EQ (layout::unpackSample (bank, first + 7), 256);
}
