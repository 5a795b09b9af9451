#pragma once

#include "memory/DiskLayout.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <juce_core/juce_core.h>

/** Read-only measures of a memory image: which wave blocks and tone slots are free, what a
    patch uses and how its tones share waves. They read the raw image bytes (737,280 of them),
    so they work as well on a disk that has been opened but not loaded. Any thread, no state. */
namespace orvane::memory
{

/** used[bank][block]: the block is covered by a valid RAM tone record. */
struct BlockMap
{
    bool used[layout::bankCount][layout::blocksPerBank] {};
};

struct MemorySpace
{
    int freeBlocksA = 0; // 0..18
    int freeBlocksB = 0; // 0..18
    int freeTones = 0;   // tone slots whose record is not valid, 0..32
};

/** What loading a patch would take. */
struct PatchNeeds
{
    int tones = 0;    // RAM tones with a valid record
    int romTones = 0; // distinct ROM tones
    int blocks = 0;   // wave blocks, a shared wave counted once
};

/** Where a tone record's wave lies (record bytes 0x0D, 0x0E, 0x0F). */
struct WaveSpan
{
    int bank = 0;
    int firstBlock = 0;
    int blockCount = 0;

    bool operator== (const WaveSpan& other) const;
    bool operator<(const WaveSpan& other) const; // by bank, then first block, then block count
};

/** One patch's valid RAM tones grouped by identical span; ascending tone numbers in a group. */
using WaveGroups = std::map<WaveSpan, std::vector<int>>;

/** A run of free blocks in one bank; {-1, 0} when there is none. */
struct FreeRun
{
    int start = -1;
    int length = 0;
};

using layout::isToneRecordValid;

/** True when bytes 4..7 read "W-30": only then do the ROM-tone records count. */
bool imageHasRomTones (const std::vector<uint8_t>& image);

const uint8_t* patchRecord (const std::vector<uint8_t>& image, int patch);
uint8_t* patchRecord (std::vector<uint8_t>& image, int patch);
const uint8_t* toneRecord (const std::vector<uint8_t>& image, int tone);
uint8_t* toneRecord (std::vector<uint8_t>& image, int tone);

WaveSpan waveSpanOf (const uint8_t* toneRecord);

/** The keymap values below 32 (RAM tones) in both layers of a 256-byte patch record. */
std::set<int> getTonesOfPatch (const uint8_t* record);

/** The keymap values 32..95 (ROM tones) in both layers of a 256-byte patch record. */
std::set<int> getRomTonesOfPatch (const uint8_t* record);

WaveGroups getWaveGroups (const std::vector<uint8_t>& image, int patch);
PatchNeeds getPatchNeeds (const std::vector<uint8_t>& image, int patch);

/** The blocks covered by valid RAM tone records, leaving out tone `ignoreTone` (-1 for none). */
BlockMap getBlockMap (const std::vector<uint8_t>& image, int ignoreTone);
MemorySpace getMemorySpace (const std::vector<uint8_t>& image);

/** First block of the lowest run of `count` free blocks in a bank, or -1; 0 for a count of 0 or less. */
int findFreeRun (const BlockMap& map, int bank, int count);

/** The longest run of free blocks in a bank; the earliest of equal runs wins. */
FreeRun findLongestFreeRun (const BlockMap& map, int bank);

void markBlocks (BlockMap& map, int bank, int firstBlock, int count);

/** Play time of a number of blocks at 30000 Hz, one decimal place: "0.4s" for one block. */
juce::String blocksToSeconds (int blocks);

/** True when the tone's record is not a sub tone (byte 0x0A is 0). */
bool isWaveOwner (const std::vector<uint8_t>& image, int tone);

} // namespace orvane::memory
