/*
 * Exercises the operations that change a raw disk image in place: writing the memo, deleting and
 * loading tones and patches, and copying a whole memory over another. The tests build source and
 * destination images, keep a copy of the destination where it matters, run an operation, and
 * compare its message and the affected bytes with what they should be. Records, wave blocks,
 * keymaps and the tone directory are checked separately, because an operation may have to change
 * one and leave another alone. When a load is refused, the destination has to stay equal to its
 * earlier copy byte for byte.
 */
#include "memory/MemoryOperations.h"
#include "memory/BlankDisk.h"
#include "memory/DiskLayout.h"
#include "memory/MemorySpace.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvane::memory;
using orvane::test::MemoryImageBuilder;
using Bytes = std::vector<uint8_t>;

namespace
{
constexpr int toneSize = 128;
constexpr int patchSize = 256;

// Copies the bytes from offset up to, but not including, offset + length. The range is not
// checked, so it has to lie inside the image. Returning a vector lets one comparison cover a whole
// record.
Bytes slice (const Bytes& image, int offset, int length)
{
    return { image.begin() + offset, image.begin() + offset + length };
}

// Tone numbers count from 0 here, while the messages count from 1 with two digits, so tone 2
// appears as T03.
Bytes toneBytes (const Bytes& image, int t)
{
    return slice (image, layout::toneOffset (t), toneSize);
}
Bytes patchBytes (const Bytes& image, int p)
{
    return slice (image, layout::patchOffset (p), patchSize);
}
Bytes romToneBytes (const Bytes& image, int i)
{
    return slice (image, layout::romToneOffset (i), toneSize);
}
// The first block is counted within its bank, so block 0 exists in bank 0 and again in bank 1.
Bytes waveBlocks (const Bytes& image, int bank, int first, int count)
{
    return slice (image, layout::waveBlockOffset (bank, first), count * layout::blockSize);
}

// Built on the first call and then shared by the tests as the reference for a reset record. It is
// handed out as const because a change made in one test would show up in the next.
const Bytes& blank()
{
    static const Bytes image = makeBlankImage();
    return image;
}

/** Every tone directory entry is a copy of the first 16 bytes of its record. */
::testing::AssertionResult directoryInStep (const Bytes& image)
{
    for (int t = 0; t < 32; ++t)
        if (slice (image, layout::toneDirectoryOffset (t), 16) != slice (image, layout::toneOffset (t), 16))
            return ::testing::AssertionFailure() << "directory entry " << t << " differs from its record";
    return ::testing::AssertionSuccess();
}

int read24 (const Bytes& image, int offset)
{
    return layout::read24 (image.data() + offset);
}

// Keymap A is the 109 bytes from 0x11 of the patch record, one for each key from 12 to 120. The
// index is therefore the key minus 12: key 31 is found at index 19.
std::vector<int> keymapA (const Bytes& image, int p)
{
    const auto record = patchBytes (image, p);
    return { record.begin() + 0x11, record.begin() + 0x11 + 109 };
}

/** Tone 31 of a disk whose every slot holds a distinct 1-block wave in bank B, block 17. */
void fillToneSlots (MemoryImageBuilder& b, std::initializer_list<int> leaveFree)
{
    // The filled slots share a single span, bank B block 17. They use up tone slots but only one
    // wave block, so a test can run short of slots while bank A stays empty.
    for (int t = 0; t < 32; ++t)
        if (std::find (leaveFree.begin(), leaveFree.end(), t) == leaveFree.end())
            b.tone (t).blocks (1, 17, 1);
}
} // namespace

//==============================================================================
TEST (MemoryOperations, MemoIsWrittenInMemoOrderAndReadBack)
{
    MemoryImageBuilder b;
    b.poke (0x10C32, 0x5A).poke (0x10C6F, 0xA5); // neighbours of the memo field
    auto image = b.build();

    // The text is 65 characters long, five more than the field holds, so the cut has to happen.
    // The letters repeat after 26, which makes character 59 an H, since 59 % 26 is 7.
    juce::String text;
    for (int i = 0; i < 65; ++i)
        text += juce::String::charToString ((juce::juce_wchar) ('A' + i % 26));
    setMemo (image, text);

    // Characters 0..11 in order, then four lines of 12 stored column by column; the cut is at 60.
    EXPECT_EQ (image[0x10C33], 'A');
    // The first twelve characters are stored in sequence, so character 11 sits at 0x10C33 + 11.
    EXPECT_EQ (image[0x10C3E], 'L');
    EXPECT_EQ (image[0x10C3F], 'M'); // character 12
    EXPECT_EQ (image[0x10C43], 'N'); // character 13
    EXPECT_EQ (image[0x10C40], 'Y'); // character 24
    EXPECT_EQ (image[0x10C6E], 'H'); // character 59
    EXPECT_EQ (image[0x10C32], 0x5A);
    EXPECT_EQ (image[0x10C6F], 0xA5);
    // Reading has to undo the column order. The 60th character is a letter, so trimming trailing
    // spaces takes nothing away here.
    EXPECT_EQ (getMemo (image), text.substring (0, 60));
}

TEST (MemoryOperations, MemoCountsCharactersAndWritesSpacesForWhatTheLcdCannotShow)
{
    auto image = MemoryImageBuilder().build();

    // Twelve characters, two of them outside ASCII and a tab: each takes one position.
    setMemo (image, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 na\xc3\xafve\tX")));
    // The accented letter is two bytes in UTF-8 but fills one position, number 3. Counting bytes
    // instead would push the following characters along and move the X away from position 11.
    EXPECT_EQ (image[0x10C36], ' '); // é
    EXPECT_EQ (image[0x10C3A], ' '); // ï
    EXPECT_EQ (image[0x10C3D], ' '); // tab
    EXPECT_EQ (image[0x10C3E], 'X'); // character 11
    EXPECT_EQ (image[0x10C3F], ' '); // padding from character 12 on
    EXPECT_EQ (image[0x10C6E], ' ');
    EXPECT_EQ (getMemo (image), "Caf  na ve X");

    // Stored bytes outside 32..126 read as spaces; trailing ones go.
    image[0x10C33] = 0x00;
    // 0x7F is 127, one past the printable range. It sits at position 12 and still reads back as a
    // space, because the Z at position 13 keeps it from being trailing.
    image[0x10C3F] = 0x7F;
    image[0x10C43] = 'Z';
    EXPECT_EQ (getMemo (image), " af  na ve X Z");
    // An empty text has to overwrite the whole field, otherwise the Z stored just before would be
    // read back.
    setMemo (image, {});
    EXPECT_EQ (getMemo (image), "");
}

//==============================================================================
TEST (MemoryOperations, DeleteToneResetsAnOwnerAndTheSubTonesThatShareItsWave)
{
    MemoryImageBuilder b;
    b.tone (2).blocks (0, 0, 3).sine (100.0);
    // A tone goes with its owner when it has the sub tone flag, names the owner as its source and
    // plays the same span. Tones 1 and 5 meet these three conditions, while 6, 7 and 8 miss one
    // apiece. Tone 1 also lies below the owner's slot, so a search that began at tone 2 would
    // overlook it.
    b.tone (5).subToneOf (2);
    b.tone (1).subToneOf (2);
    b.tone (6).subToneOf (2).blocks (0, 0, 2); // names tone 2 but plays another span
    b.tone (7).blocks (0, 0, 3).subToneFlag (1).sourceTone (4);
    b.tone (8).blocks (0, 0, 3).sourceTone (2); // same span and source, but not flagged
    const auto before = b.build();

    auto image = before;
    const auto result = deleteTone (image, 2);
    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.message, "DELETED T03");
    for (const int t : { 1, 2, 5 })
        EXPECT_EQ (toneBytes (image, t), toneBytes (blank(), t)) << t;
    for (const int t : { 6, 7, 8 })
        EXPECT_EQ (toneBytes (image, t), toneBytes (before, t)) << t;
    // Deleting resets records but leaves the samples where they are. The blocks become free
    // because no valid record covers them any longer.
    EXPECT_EQ (waveBlocks (image, 0, 0, 3), waveBlocks (before, 0, 0, 3));
    EXPECT_TRUE (directoryInStep (image));

    // Deleting a sub tone works in one direction only: the owner and the other sub tone keep their
    // records, and so does the rest of the tone area.
    image = before;
    EXPECT_EQ (deleteTone (image, 5).message, "DELETED T06");
    for (int t = 0; t < 32; ++t)
        EXPECT_EQ (toneBytes (image, t), t == 5 ? toneBytes (blank(), 5) : toneBytes (before, t)) << t;
    EXPECT_TRUE (directoryInStep (image));
}

TEST (MemoryOperations, DeleteToneWritesTheBlankRecordOverAnyRecord)
{
    MemoryImageBuilder b;
    // A record filled with 0xEE and one with an invalid bank show that deletion does not depend on
    // what the slot holds. Slots 31 and 0 are the two ends of the range.
    b.tone (31).record (Bytes (128, 0xEE));
    b.tone (0).blocks (2, 0, 1); // bank 2: not valid
    auto image = b.build();

    const auto last = deleteTone (image, 31);
    const auto first = deleteTone (image, 0);
    EXPECT_EQ (last.message, "DELETED T32");
    EXPECT_EQ (first.message, "DELETED T01");
    EXPECT_TRUE (last.ok && first.ok);
    EXPECT_EQ (toneBytes (image, 31), toneBytes (blank(), 31));
    EXPECT_EQ (toneBytes (image, 0), toneBytes (blank(), 0));
    EXPECT_EQ (image[layout::toneOffset (31) + 0x09], 31); // the blank record names its own slot
    EXPECT_TRUE (directoryInStep (image));
}

//==============================================================================
TEST (MemoryOperations, DeletePatchDeletesOnlyTheTonesNoOtherPatchMaps)
{
    MemoryImageBuilder b;
    for (const int t : { 0, 2, 3, 4 })
        b.tone (t).blocks (0, t, 1);
    // Patch 0 reaches tones 0, 2 and 4 through layer A and tone 3 through layer B, plus ROM tone
    // 40. Patch 1 still maps tone 4 and the untouched patches map tone 0, so 2 and 3 are left to
    // delete. The ROM tone does not add to the count.
    b.patch (0).mapA (12, 30, 0).mapA (31, 40, 2).mapB (3).mapA (41, 50, 4).mapA (51, 60, 40);
    b.patch (1).mapA (4);
    // This part plays the patch about to be deleted. The part set has to stay as it is, which the
    // comparison of the 512 system bytes confirms.
    b.part (0, 0, 0, 100);
    // Patches 2..15 are left all zero: blank keymaps map every key to tone 0.
    const auto before = b.build();

    auto image = before;
    const auto result = deletePatch (image, 0);
    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.message, "DELETED P01 AND 2 TONES");
    EXPECT_EQ (patchBytes (image, 0), patchBytes (blank(), 0));
    EXPECT_EQ (toneBytes (image, 0), toneBytes (before, 0));
    EXPECT_EQ (toneBytes (image, 4), toneBytes (before, 4));
    EXPECT_EQ (toneBytes (image, 2), toneBytes (blank(), 2));
    EXPECT_EQ (toneBytes (image, 3), toneBytes (blank(), 3));
    EXPECT_EQ (slice (image, layout::systemBlock, 512), slice (before, layout::systemBlock, 512));
    EXPECT_TRUE (directoryInStep (image));

    // Patch 15 maps only tone 0, which other patches still map, so its deletion takes no tone
    // along. The count is printed even when it is zero.
    EXPECT_EQ (deletePatch (image, 15).message, "DELETED P16 AND 0 TONES");
}

TEST (MemoryOperations, DeletePatchKeepsAnOwnerWhoseSubToneAnotherPatchPlays)
{
    MemoryImageBuilder b;
    b.tone (0).blocks (1, 0, 1);
    b.tone (2).blocks (0, 0, 4).sine (64.0);
    b.tone (3).subToneOf (2);
    b.tone (6).blocks (0, 4, 1);
    // Zero keymaps would already map to tone 0. Setting it explicitly keeps tone 0 in use by the
    // other patches, so it never enters the deletion count.
    for (int p = 0; p < 16; ++p)
        b.patch (p).mapA (0);
    b.patch (0).mapA (12, 40, 2).mapA (41, 50, 6);
    // Patch 1 plays tone 3, a sub tone of tone 2. Deleting tone 2 with patch 0 would reset tone 3
    // as well and silence patch 1, so the owner is kept although no other patch maps it directly.
    b.patch (1).mapA (12, 40, 3);
    const auto before = b.build();

    auto image = before;
    // Tone 6 is the one tone deleted: tone 2 is held by its sub tone, and tone 0 is mapped by the
    // other patches.
    EXPECT_EQ (deletePatch (image, 0).message, "DELETED P01 AND 1 TONES");
    EXPECT_EQ (toneBytes (image, 2), toneBytes (before, 2));
    EXPECT_EQ (toneBytes (image, 3), toneBytes (before, 3));
    EXPECT_EQ (toneBytes (image, 6), toneBytes (blank(), 6));
    EXPECT_TRUE (directoryInStep (image));

    // Deleting the owner tone itself still takes the sub tone along.
    EXPECT_EQ (deleteTone (image, 2).message, "DELETED T03");
    EXPECT_EQ (toneBytes (image, 3), toneBytes (blank(), 3));
}

TEST (MemoryOperations, DeletePatchCountsSubTonesResetWithTheirOwner)
{
    MemoryImageBuilder b;
    b.tone (0).blocks (1, 0, 1);
    b.tone (2).blocks (0, 0, 4);
    b.tone (3).subToneOf (2); // mapped by no patch
    b.tone (5).subToneOf (2);
    for (int p = 0; p < 16; ++p)
        b.patch (p).mapA (0);
    // Deleting tone 2 also resets its sub tones 3 and 5. Tone 5 is mapped by this patch too but
    // counts once, so the total is 2, 3 and 5, which makes three.
    b.patch (0).mapA (12, 40, 2).mapB (5);
    auto image = b.build();

    EXPECT_EQ (deletePatch (image, 0).message, "DELETED P01 AND 3 TONES");
    for (const int t : { 2, 3, 5 })
        EXPECT_FALSE (isToneRecordValid (toneRecord (image, t))) << t;
    EXPECT_TRUE (isToneRecordValid (toneRecord (image, 0)));
    EXPECT_TRUE (directoryInStep (image));
}

//==============================================================================
TEST (MemoryOperations, LoadToneCopiesTheWaveAndRewritesTheSpan)
{
    MemoryImageBuilder source;
    // The source carries a sub tone flag and a foreign source number on purpose, since the loaded
    // copy has to become an owner of its own wave.
    source.tone (4)
        .blocks (1, 5, 2)
        .subToneFlag (1)
        .sourceTone (9)
        .points (10, 20000, 300)
        .name ("STRINGS")
        .sine (50.0);
    MemoryImageBuilder destination;
    destination.tone (0).blocks (0, 0, 3);
    // Tone 6 is the slot being loaded into, but tone 0 covers the same blocks 0 to 2. They cannot
    // be given up, so the new wave has to start at block 3.
    destination.tone (6).blocks (0, 0, 3); // shares tone 0's wave: its blocks stay taken
    const auto before = destination.build();

    auto image = before;
    // The arguments after the two images are the source tone, the target slot and the target bank.
    const auto result = loadTone (image, source.image(), 4, 6, 0);
    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.message, "COMPLETE");

    // The expected record starts as a copy of the source, so name, points and parameters must
    // arrive unchanged. Then come the five rewritten bytes: source tone 6, which is its own slot,
    // a cleared sub tone flag, bank 0, first block 3 and block count 2.
    auto expected = toneBytes (source.image(), 4);
    expected[0x09] = 6;
    expected[0x0A] = 0;
    expected[0x0D] = 0;
    expected[0x0E] = 3;
    expected[0x0F] = 2;
    EXPECT_EQ (toneBytes (image, 6), expected);
    EXPECT_EQ (waveBlocks (image, 0, 3, 2), waveBlocks (source.image(), 1, 5, 2));
    EXPECT_EQ (waveBlocks (image, 0, 0, 3), waveBlocks (before, 0, 0, 3));
    EXPECT_TRUE (directoryInStep (image));
}

TEST (MemoryOperations, LoadToneMayReuseTheBlocksItsTargetOwnsAlone)
{
    MemoryImageBuilder source;
    source.tone (0).blocks (1, 0, 6).sine (80.0);
    MemoryImageBuilder destination;
    // Tone 5 covers blocks 0 to 5 and tone 1 covers 6 to 17, so bank A has no free block. The load
    // succeeds only if the target's own blocks count as free.
    destination.tone (5).blocks (0, 0, 6);
    destination.tone (1).blocks (0, 6, 12);

    auto image = destination.build();
    EXPECT_EQ (loadTone (image, source.image(), 0, 5, 0).message, "COMPLETE");
    EXPECT_EQ (image[layout::toneOffset (5) + 0x0E], 0);
    EXPECT_EQ (waveBlocks (image, 0, 0, 6), waveBlocks (source.image(), 1, 0, 6));

    // With a sub tone on them the blocks stay taken, and bank A has no other room.
    destination.tone (7).subToneOf (5);
    // The destination is built again, so the load just made is not part of it. The sub tone in
    // slot 7 is the one difference from the first case.
    const auto shared = destination.build();
    image = shared;
    const auto result = loadTone (image, source.image(), 0, 5, 0);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.message, "CAN'T EXECUTE: BANK A FULL");
    EXPECT_EQ (image, shared);
}

TEST (MemoryOperations, LoadToneCutsToTheLongestFreeRun)
{
    MemoryImageBuilder source;
    // The end point is the last of 6 * 12288 = 73728 samples, and the loop point lies beyond the
    // part that will be kept. Both have to move when the tone is cut.
    source.tone (2).blocks (0, 0, 6).points (100, 6 * 12288 - 1, 60000).ramp (-0.5f, 0.5f);
    MemoryImageBuilder destination;
    destination.tone (0).blocks (1, 0, 2);
    destination.tone (1).blocks (1, 6, 12); // bank B: blocks 2..5 free, the longest run

    auto image = destination.build();
    const auto result = loadTone (image, source.image(), 2, 9, 1);
    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.message, "COMPLETE: CUT TO 1.6s");

    const int record = layout::toneOffset (9);
    EXPECT_EQ (image[record + 0x0D], 1);
    EXPECT_EQ (image[record + 0x0E], 2);
    EXPECT_EQ (image[record + 0x0F], 4);
    EXPECT_EQ (read24 (image, record + 0x10), 100);
    // Four blocks hold 4 * 12288 = 49152 samples, so the last one is 49151. End 73727 and loop
    // 60000 are both pulled back to it, while start 100 already fits.
    EXPECT_EQ (read24 (image, record + 0x13), 49151);
    EXPECT_EQ (read24 (image, record + 0x16), 49151);
    EXPECT_EQ (waveBlocks (image, 1, 2, 4), waveBlocks (source.image(), 0, 0, 4));
    EXPECT_TRUE (directoryInStep (image));
}

TEST (MemoryOperations, LoadToneRefusesACutThatLeavesNothingToPlay)
{
    // A 6-block tone into a 4-block run: the cut keeps samples 0..49151.
    const struct
    {
        // The cut puts the end point at 49151. Starting at 49150 still leaves a stretch to play.
        // Starting at 49151 makes start and end equal, and 60000 lies past the end, so both are
        // refused.
        int start;
        bool loads;
    } cases[] = { { 49150, true }, { 49151, false }, { 60000, false } };

    for (const auto& c : cases)
    {
        MemoryImageBuilder source;
        source.tone (2).blocks (0, 0, 6).points (c.start, 6 * 12288 - 1, c.start);
        MemoryImageBuilder destination;
        // Blocks 4 to 17 of bank A are taken, which leaves the run 0 to 3.
        destination.tone (0).blocks (0, 4, 14);
        const auto before = destination.build();

        auto image = before;
        const auto result = loadTone (image, source.image(), 2, 9, 0);
        EXPECT_EQ (result.ok, c.loads) << c.start;
        if (c.loads)
        {
            EXPECT_EQ (result.message, "COMPLETE: CUT TO 1.6s");
            // Of the 32 slots, tone 0 and the newly loaded tone 9 are in use.
            EXPECT_EQ (getMemorySpace (image).freeTones, 30);
        }
        else
        {
            // The bank is reported full although four blocks are free, since the cut tone would
            // have nothing to play.
            EXPECT_EQ (result.message, "CAN'T EXECUTE: BANK A FULL");
            EXPECT_EQ (image, before) << c.start;
        }
    }
}

TEST (MemoryOperations, LoadToneFailuresLeaveTheImageAlone)
{
    MemoryImageBuilder source;
    source.tone (1).blocks (0, 0, 1);
    source.tone (3).blocks (0, 0, 1).rateByte (2); // not valid
    MemoryImageBuilder destination;
    // One tone fills bank B, while bank A stays empty. The two cases aimed at bank A can therefore
    // fail only because of the source tone.
    destination.tone (0).blocks (1, 0, 18);
    const auto before = destination.build();

    const struct
    {
        int sourceTone, bank;
        const char* message;
    } cases[] = {
        { 3, 0, "SOURCE TONE IS EMPTY" },
        { 8, 0, "SOURCE TONE IS EMPTY" }, // all-zero record
        { 1, 1, "CAN'T EXECUTE: BANK B FULL" },
    };
    for (const auto& c : cases)
    {
        auto image = before;
        const auto result = loadTone (image, source.image(), c.sourceTone, 5, c.bank);
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.message, c.message);
        EXPECT_EQ (image, before) << c.message;
    }
}

//==============================================================================
TEST (MemoryOperations, LoadPatchPlacesLargestWavesFirstAndRemapsTheKeymaps)
{
    MemoryImageBuilder source;
    // Tones 1 and 2 form one group of 3 blocks, and tone 5 is a group of 10. The bigger group has
    // the higher tone number, so going by tone number would give a different placement.
    source.tone (1).blocks (1, 0, 3).sine (30.0);
    source.tone (2).subToneOf (1).name ("SUB");
    source.tone (5).blocks (1, 3, 10).sine (70.0);
    source.tone (9).blocks (0, 0, 1).byte (0x0F, 0); // mapped but not valid
    source.patch (3)
        .name ("LEAD")
        .mapA (12, 20, 5)
        .mapA (21, 30, 1)
        .mapA (31, 40, 2)
        .mapA (41, 50, 9)
        .mapA (51, 60, 40)
        .mapB (2);

    MemoryImageBuilder destination;
    // Three slots are left free, just enough for tones 5, 1 and 2. Tone 9 is not valid and must
    // not claim one.
    fillToneSlots (destination, { 20, 21, 22 });
    const auto before = destination.build();

    auto image = before;
    const auto result = loadPatch (image, source.image(), 3, 7);
    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.message, "COMPLETE");

    // Tone 5 goes first to slot 20 and blocks 0 to 9, then tone 1 to slot 21 and blocks 10 to 12.
    // Sub tone 2 takes slot 22 but no blocks of its own: it points at tone 1's blocks, and its
    // source byte changes from 1 to the owner's new slot, 21.
    const struct
    {
        int slot, sourceTone, owner, subFlag, firstBlock, blockCount;
    } placed[] = {
        { 20, 5, 20, 0, 0, 10 },
        { 21, 1, 21, 0, 10, 3 },
        { 22, 2, 21, 1, 10, 3 },
    };
    for (const auto& p : placed)
    {
        auto expected = toneBytes (source.image(), p.sourceTone);
        expected[0x09] = (uint8_t) p.owner;
        expected[0x0A] = (uint8_t) p.subFlag;
        expected[0x0D] = 0;
        expected[0x0E] = (uint8_t) p.firstBlock;
        EXPECT_EQ (toneBytes (image, p.slot), expected) << p.slot;
        EXPECT_EQ (expected[0x0F], p.blockCount);
    }
    EXPECT_EQ (waveBlocks (image, 0, 0, 10), waveBlocks (source.image(), 1, 3, 10));
    EXPECT_EQ (waveBlocks (image, 0, 10, 3), waveBlocks (source.image(), 1, 0, 3));

    // Outside the keymaps the patch record has to be copied as it is, name included.
    auto expectedPatch = patchBytes (source.image(), 3);
    // The bytes 0x11 to 0xEA are the two keymaps one after the other, 2 * 109 = 218 bytes.
    for (int i = 0x11; i < 0xEB; ++i)
    {
        // Tone 9 was not loaded, so its keys become 0xFF, meaning no tone. ROM tone 40 is not in
        // the table and keeps its number. Leaving the inner loop at the first match means a byte
        // is translated at most once.
        const std::pair<int, int> remap[] = { { 5, 20 }, { 1, 21 }, { 2, 22 }, { 9, 0xFF } };
        for (const auto& [from, to] : remap)
            if (expectedPatch[(size_t) i] == from)
            {
                expectedPatch[(size_t) i] = (uint8_t) to;
                break;
            }
    }
    EXPECT_EQ (patchBytes (image, 7), expectedPatch);
    EXPECT_EQ (keymapA (image, 7)[0], 20);
    // Index 39 is key 51, the first key mapped to the ROM tone.
    EXPECT_EQ (keymapA (image, 7)[39], 40);
    EXPECT_TRUE (directoryInStep (image));
}

TEST (MemoryOperations, LoadPatchGivesTheFirstSlotToTheWaveOwner)
{
    MemoryImageBuilder source;
    // The owner has a higher number than its two sub tones and is mapped by layer B alone. It
    // still has to get the first slot.
    source.tone (6).blocks (0, 2, 2);
    source.tone (3).subToneOf (6);
    source.tone (4).subToneOf (6);
    source.patch (0).mapA (12, 40, 3).mapA (41, 60, 4).mapB (6);

    auto image = MemoryImageBuilder().build();
    EXPECT_EQ (loadPatch (image, source.image(), 0, 0).message, "COMPLETE");

    // Slots 0, 1, 2 in order: owner 6, then sub tones 3 and 4.
    const int expected[][3] = { { 0, 0, 0 }, { 1, 0, 1 }, { 2, 0, 1 } }; // slot, source byte, sub flag
    for (const auto& e : expected)
    {
        EXPECT_EQ (image[layout::toneOffset (e[0]) + 0x09], e[1]) << e[0];
        EXPECT_EQ (image[layout::toneOffset (e[0]) + 0x0A], e[2]) << e[0];
    }
    EXPECT_EQ (slice (image, layout::toneOffset (0), 8), slice (source.image(), layout::toneOffset (6), 8)); // name
    // Key 12 played source tone 3, now in slot 1. Index 40 is key 52, which played tone 4, now in
    // slot 2.
    EXPECT_EQ (keymapA (image, 0)[0], 1);
    EXPECT_EQ (keymapA (image, 0)[40], 2);
}

TEST (MemoryOperations, LoadPatchStopsAtTheFirstWaveThatFitsNowhere)
{
    // Groups of 10 (tone 5), 3 (tones 1 and 2) and 2 (tone 7) blocks; bank A has 10 blocks free.
    MemoryImageBuilder source;
    source.tone (1).blocks (0, 0, 3);
    source.tone (2).subToneOf (1);
    source.tone (5).blocks (0, 3, 10);
    source.tone (7).blocks (1, 0, 2);
    source.patch (0).mapA (12, 20, 1).mapA (21, 30, 2).mapA (31, 40, 5).mapA (41, 50, 7);

    // Tone 5 fills the ten free blocks of bank A, so the rest must go to bank B. Five free blocks
    // take 3 + 2. Three take only tones 1 and 2, leaving tone 7 out. Two cannot take the group of
    // 3, and tones 1, 2 and 7 are all reported as not loaded.
    const struct
    {
        int freeInB;
        const char* message;
        int slotOfTone1, slotOfTone7;
    } cases[] = {
        { 5, "COMPLETE", 3, 5 },
        { 3, "OUT OF MEMORY: 1 TONE NOT LOADED", 3, 0xFF },
        { 2, "OUT OF MEMORY: 3 TONES NOT LOADED", 0xFF, 0xFF }, // the 2-block wave would fit, but loading stops
    };
    for (const auto& c : cases)
    {
        MemoryImageBuilder destination;
        destination.tone (0).blocks (0, 10, 8);
        destination.tone (1).blocks (1, c.freeInB, 18 - c.freeInB);
        auto image = destination.build();

        const auto result = loadPatch (image, source.image(), 0, 4);
        // Running out of blocks part way still counts as success: what was loaded stays, and the
        // keys of the missing tones read 0xFF.
        EXPECT_TRUE (result.ok);
        EXPECT_EQ (result.message, c.message);
        // Slots 0 and 1 are taken by the destination's own tones, so the first free one is 2.
        // Index 20 is key 32, which the source maps to tone 5.
        EXPECT_EQ (keymapA (image, 4)[20], 2) << c.message; // tone 5 took the first free slot
        EXPECT_EQ (keymapA (image, 4)[0], c.slotOfTone1) << c.message;
        EXPECT_EQ (keymapA (image, 4)[29], c.slotOfTone7) << c.message;
        EXPECT_TRUE (directoryInStep (image));
    }
}

TEST (MemoryOperations, LoadPatchNeedsAFreeSlotForEveryTone)
{
    MemoryImageBuilder source;
    source.tone (1).blocks (0, 0, 1);
    source.tone (2).subToneOf (1);
    source.tone (3).blocks (0, 1, 1);
    source.patch (2).mapA (12, 30, 1).mapA (31, 60, 2).mapB (3);

    MemoryImageBuilder destination;
    // Only two slots are free for three tones. Sub tone 2 shares a wave but still needs a slot,
    // and bank A is empty, so blocks are not what is short.
    fillToneSlots (destination, { 4, 9 });
    const auto before = destination.build();

    auto image = before;
    const auto result = loadPatch (image, source.image(), 2, 0);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.message, "CAN'T EXECUTE: NEED 3 FREE TONES");
    EXPECT_EQ (image, before);
}

TEST (MemoryOperations, LoadPatchTakesRomToneRecordsOnlyFromWaveThirtySources)
{
    for (const auto machine : { MemoryImageBuilder::Machine::W30, MemoryImageBuilder::Machine::S550 })
    {
        MemoryImageBuilder source;
        source.machine (machine);
        // ROM tone 8 has tone number 40, since ROM tones follow the 32 sampled ones. Its bank 2
        // would make a sampled tone invalid, yet the record has to be copied as it stands.
        source.romTone (8).name ("ROMKICK").blocks (2, 0, 22);
        source.romTone (9).name ("ROMSNARE");
        source.romTone (20).name ("UNUSED");
        source.patch (1).mapA (12, 30, 40).mapB (41);

        const auto before = makeBlankImage();
        auto image = before;
        EXPECT_EQ (loadPatch (image, source.image(), 1, 1).message, "COMPLETE");

        const bool copies = machine == MemoryImageBuilder::Machine::W30;
        // Only the ROM tones the patch maps are copied, and only from a W-30 source. Otherwise the
        // destination keeps its own records, yet the message is COMPLETE in both cases.
        for (const int i : { 8, 9 })
            EXPECT_EQ (romToneBytes (image, i), copies ? romToneBytes (source.image(), i) : romToneBytes (before, i));
        EXPECT_EQ (romToneBytes (image, 20), romToneBytes (before, 20));
        // The ROM tone directory stays as it was even where records are copied, unlike the
        // directory of the sampled tones.
        EXPECT_EQ (slice (image, layout::romToneDirectory, 64 * 16), slice (before, layout::romToneDirectory, 64 * 16));
        EXPECT_EQ (keymapA (image, 1)[0], 40);
    }
}

//==============================================================================
TEST (MemoryOperations, BlockLoadsAndReplacementsCopyBySourceMachine)
{
    MemoryImageBuilder destination;
    destination.tone (4).blocks (0, 0, 2).sine (40.0);
    destination.patch (0).mapA (4);
    destination.memo ("DESTINATION").part (0, 3, 1, 90).poke (0x10D00, 0x77).poke (0x20, 'D');
    const auto before = destination.build();

    for (const auto machine : { MemoryImageBuilder::Machine::W30, MemoryImageBuilder::Machine::S550 })
    {
        MemoryImageBuilder b;
        b.machine (machine);
        b.tone (0).blocks (1, 2, 3).sine (90.0);
        b.patch (5).mapA (0);
        b.romTone (3).name ("SRCROM");
        b.memo ("SOURCE").part (0, 9, 2, 50).poke (0x20, 'S').poke (0x300, 0x12);
        const auto source = b.build();
        const bool whole = machine == MemoryImageBuilder::Machine::W30;

        auto expected = before;
        // A W-30 source supplies the whole image. An S-550 source supplies only what starts at
        // soundArea, so the bytes below it remain the destination's.
        std::copy (source.begin() + (whole ? 0 : layout::soundArea), source.end(),
                   expected.begin() + (whole ? 0 : layout::soundArea));

        auto replaced = before;
        const auto replaceResult = replaceMemory (replaced, source);
        EXPECT_TRUE (replaceResult.ok);
        EXPECT_EQ (replaceResult.message, "COMPLETE");
        EXPECT_EQ (replaced, expected);

        // Loading a block gives the same result as replacing, except that the destination keeps
        // its 512-byte system block. This has to follow the check of replaceMemory, which expects
        // the source's bytes there.
        std::copy (before.begin() + layout::systemBlock, before.begin() + layout::systemBlock + 512,
                   expected.begin() + layout::systemBlock);
        auto loaded = before;
        const auto loadResult = loadBlock (loaded, source);
        EXPECT_TRUE (loadResult.ok);
        EXPECT_EQ (loadResult.message, "COMPLETE");
        EXPECT_EQ (loaded, expected);
        // The memo lies inside the system block, so it survives the load.
        EXPECT_EQ (getMemo (loaded), "DESTINATION");
        EXPECT_TRUE (directoryInStep (loaded));
    }
}
