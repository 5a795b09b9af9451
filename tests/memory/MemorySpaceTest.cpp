/*
 * Checks how free space is worked out from the records of a disk image: which blocks and tone
 * slots are taken, which tones a patch maps, and what a patch needs when it is loaded. Valid tone
 * records are turned into a map of used blocks, and the searches for free runs work on that map,
 * here also on maps filled by hand. Tones with the same span form one group, so a shared wave is
 * counted once. Records that are not valid cover no blocks and count as free slots.
 */
#include "memory/MemorySpace.h"
#include "memory/BlankDisk.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

using namespace orvane::memory;
using orvane::test::MemoryImageBuilder;

namespace
{
// Marks blocks in bank A only. The rest of the map, bank B included, relies on a new BlockMap
// being entirely free.
BlockMap bankAUsed (std::initializer_list<int> blocks)
{
    BlockMap map;
    for (const int n : blocks)
        map.used[0][n] = true;
    return map;
}
} // namespace

TEST (MemorySpace, BlankDiskIsAllFreeAndItsPatchesNeedNothing)
{
    const auto blank = makeBlankImage();

    const auto space = getMemorySpace (blank);
    EXPECT_EQ (space.freeBlocksA, 18);
    EXPECT_EQ (space.freeBlocksB, 18);
    EXPECT_EQ (space.freeTones, 32);

    // Blank keymaps map every key to tone 0, whose record is not valid.
    for (const int p : { 0, 15 })
    {
        EXPECT_EQ (getTonesOfPatch (patchRecord (blank, p)), std::set<int> { 0 });
        EXPECT_TRUE (getWaveGroups (blank, p).empty());
        const auto needs = getPatchNeeds (blank, p);
        EXPECT_EQ (needs.tones + needs.romTones + needs.blocks, 0);
    }
}

TEST (MemorySpace, GroupsTonesBySharedSpanAndCountsSharedWaveOnce)
{
    MemoryImageBuilder b;
    b.machine (MemoryImageBuilder::Machine::S550); // ROM tones count in the needs whatever the machine
    b.tone (3).blocks (0, 2, 4);
    b.tone (7).blocks (0, 2, 4).subToneOf (3);
    b.tone (1).blocks (1, 0, 3);
    b.tone (5).blocks (0, 0, 1).byte (0x0F, 0); // mapped but not valid
    b.tone (9).blocks (1, 5, 2);                // valid but not mapped
    b.patch (0)
        .mapA (12, 30, 7)
        .mapA (31, 40, 3)
        .mapA (41, 50, 40)
        .mapA (51, 60, 5)
        .mapA (61, 70, 96) // 96..255: no tone
        .mapB (12, 20, 41)
        .mapB (21, 30, 1)
        .mapB (31, 40, 40);
    const auto image = b.build();

    // Reading the keymaps does not look at the tone records, so the invalid tone 5 is still
    // listed. Number 96 lies past the last ROM tone and is dropped, while 40 and 41 go into a set
    // of their own.
    EXPECT_EQ (getTonesOfPatch (patchRecord (image, 0)), (std::set<int> { 1, 3, 5, 7 }));
    EXPECT_EQ (getRomTonesOfPatch (patchRecord (image, 0)), (std::set<int> { 40, 41 }));

    // Tones 3 and 7 share a span and form one group. Tone 5 drops out because it is not valid,
    // tone 9 because the patch does not map it.
    const WaveGroups expected {
        { WaveSpan { 0, 2, 4 }, { 3, 7 } },
        { WaveSpan { 1, 0, 3 }, { 1 } },
    };
    EXPECT_EQ (getWaveGroups (image, 0), expected);

    const auto needs = getPatchNeeds (image, 0);
    // Three slots are needed for tones 1, 3 and 7, but only 4 + 3 = 7 blocks, as the shared wave
    // is stored once.
    EXPECT_EQ (needs.tones, 3);
    EXPECT_EQ (needs.romTones, 2);
    EXPECT_EQ (needs.blocks, 7);
}

TEST (MemorySpace, WaveSpansOrderByBankThenFirstBlockThenCount)
{
    EXPECT_LT ((WaveSpan { 0, 17, 1 }), (WaveSpan { 1, 0, 1 }));
    EXPECT_LT ((WaveSpan { 0, 2, 9 }), (WaveSpan { 0, 3, 1 }));
    EXPECT_LT ((WaveSpan { 0, 2, 1 }), (WaveSpan { 0, 2, 2 }));
    EXPECT_FALSE ((WaveSpan { 0, 2, 2 }) < (WaveSpan { 0, 2, 2 }));
}

TEST (MemorySpace, BlockMapLeavesOutOnlyTheIgnoredTone)
{
    MemoryImageBuilder b;
    b.tone (3).blocks (0, 0, 2);
    b.tone (4).blocks (0, 1, 3); // overlaps block 1 of tone 3
    b.tone (6).blocks (1, 17, 1);
    b.tone (8).blocks (0, 10, 2).byte (0x19, 4); // loop mode 4: not valid, covers nothing
    const auto image = b.build();

    // Passing -1 matches no tone, so nothing is left out.
    const auto all = getBlockMap (image, -1);
    const auto withoutThree = getBlockMap (image, 3);
    for (int n = 0; n < 18; ++n)
    {
        EXPECT_EQ (all.used[0][n], n <= 3) << n;
        // Without tone 3, block 0 becomes free, but block 1 stays used because tone 4 covers it
        // too.
        EXPECT_EQ (withoutThree.used[0][n], n >= 1 && n <= 3) << n;
        EXPECT_EQ (all.used[1][n], n == 17) << n;
    }

    // Blocks 0 to 3 are taken in bank A and block 17 in bank B. Tone 8 is not valid, so its slot
    // counts as free and only three of 32 are in use.
    const auto space = getMemorySpace (image);
    EXPECT_EQ (space.freeBlocksA, 14);
    EXPECT_EQ (space.freeBlocksB, 17);
    EXPECT_EQ (space.freeTones, 29);
}

TEST (MemorySpace, FindsLowestAndLongestFreeRuns)
{
    const auto gaps = bankAUsed ({ 0, 1, 2, 3, 10, 11 });
    const auto full = bankAUsed ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 });
    const BlockMap empty;

    // Bank A of the first map has free runs at 4 to 9 and 12 to 17, so 6 blocks fit at 4 and 7 fit
    // nowhere. A count of zero or less gives 0, even on a full bank, and no fit gives -1.
    const struct
    {
        const BlockMap& map;
        int bank, count, expected;
    } runs[] = {
        { gaps, 0, 6, 4 },  { gaps, 0, 7, -1 }, { gaps, 0, 1, 4 },   { gaps, 0, 0, 0 },    { gaps, 1, 18, 0 },
        { full, 0, 1, -1 }, { full, 0, 0, 0 },  { empty, 0, 18, 0 }, { empty, 0, 19, -1 }, { gaps, 0, -2, 0 },
    };
    for (const auto& r : runs)
        EXPECT_EQ (findFreeRun (r.map, r.bank, r.count), r.expected) << "bank " << r.bank << " count " << r.count;

    const struct
    {
        // The rows bind to maps made inside the initialiser. Initialising the array with braces
        // keeps those temporaries alive as long as the array itself.
        const BlockMap& map;
        int bank, start, length;
    } longest[] = {
        { gaps, 0, 4, 6 }, // blocks 4-9 and 12-17 tie: the first wins
        { bankAUsed ({ 2, 5 }), 0, 6, 12 },
        { bankAUsed ({ 17 }), 0, 0, 17 },
        { full, 0, -1, 0 },
        { empty, 1, 0, 18 },
    };
    for (const auto& l : longest)
    {
        const auto run = findLongestFreeRun (l.map, l.bank);
        EXPECT_EQ (run.start, l.start);
        EXPECT_EQ (run.length, l.length);
    }
}

TEST (MemorySpace, MarkBlocksMarksExactlyTheRun)
{
    BlockMap map;
    markBlocks (map, 1, 4, 3);
    // A count of zero or less marks nothing, which the check of bank 0 below confirms.
    markBlocks (map, 0, 4, 0);
    markBlocks (map, 0, 4, -1);
    for (int n = 0; n < 18; ++n)
    {
        EXPECT_EQ (map.used[1][n], n >= 4 && n <= 6) << n;
        EXPECT_FALSE (map.used[0][n]) << n;
    }
}

TEST (MemorySpace, BlocksToSecondsAtThirtyKilohertz)
{
    // A block is 12288 samples, about 0.41 s at 30 kHz. Ten blocks last 4.096 s and show as 4.1s,
    // and eighteen last 7.37 s and show as 7.4s.
    const std::pair<int, const char*> cases[] = { { 1, "0.4s" },
                                                  { 2, "0.8s" },
                                                  { 4, "1.6s" },
                                                  { 10, "4.1s" },
                                                  { 18, "7.4s" } };
    for (const auto& [blocks, text] : cases)
        EXPECT_EQ (blocksToSeconds (blocks), juce::String (text)) << blocks;
}

TEST (MemorySpace, RomTonesCountOnlyOnWaveThirtyImagesAndOwnersAreNotSubTones)
{
    MemoryImageBuilder b;
    b.tone (2).blocks (0, 0, 2);
    b.tone (3).subToneOf (2);
    EXPECT_TRUE (imageHasRomTones (b.image()));
    EXPECT_TRUE (isWaveOwner (b.image(), 2));
    EXPECT_FALSE (isWaveOwner (b.image(), 3));

    // The last entry lacks the hyphen of W-30, so a near match is not enough.
    for (const auto* bytes : { "S550", "S-50", "W30 " })
        EXPECT_FALSE (imageHasRomTones (MemoryImageBuilder().machineBytes (bytes).build())) << bytes;
}
