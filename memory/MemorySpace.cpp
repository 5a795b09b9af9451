/*
 * Answers questions about a raw memory image by reading its record bytes on the spot. A patch's
 * keymaps give tone numbers, tone records give wave spans, and spans become groups, counts or a
 * BlockMap that the free-run searches scan. No result is kept between calls, so a map taken before
 * an edit no longer describes the image after it. Offsets are applied without a range check:
 * callers pass a full image and tone, patch and bank numbers in range.
 */
#include "memory/MemorySpace.h"

#include <tuple>

namespace orvane::memory
{

namespace
{
constexpr double secondsPerBlock = layout::samplesPerBlock / 30000.0; // at the full 30 kHz rate

// Collects from both layers into one set, so a tone mapped to many keys counts once and the
// numbers come out ascending, the order getWaveGroups passes on.
template <typename Keep>
std::set<int> keymapValues (const uint8_t* record, Keep keep)
{
    std::set<int> values;
    for (const int keymap : { layout::patchByte::keymapA, layout::patchByte::keymapB })
        for (int i = 0; i < layout::keymapLength; ++i)
            if (const int v = record[keymap + i]; keep (v))
                values.insert (v);
    return values;
}
} // namespace

bool WaveSpan::operator== (const WaveSpan& other) const
{
    return std::tie (bank, firstBlock, blockCount) == std::tie (other.bank, other.firstBlock, other.blockCount);
}

// Serves as the key order of WaveGroups. Spans that merely overlap stay different keys: {0, 2, 3}
// sorts before {0, 2, 4}.
bool WaveSpan::operator<(const WaveSpan& other) const
{
    return std::tie (bank, firstBlock, blockCount) < std::tie (other.bank, other.firstBlock, other.blockCount);
}

bool imageHasRomTones (const std::vector<uint8_t>& image)
{
    return layout::machineType (image.data()) == "W-30";
}

// Points into the image's own storage, so the pointer dies when the vector is resized or
// destroyed.
const uint8_t* patchRecord (const std::vector<uint8_t>& image, int patch)
{
    return image.data() + layout::patchOffset (patch);
}

uint8_t* patchRecord (std::vector<uint8_t>& image, int patch)
{
    return image.data() + layout::patchOffset (patch);
}

const uint8_t* toneRecord (const std::vector<uint8_t>& image, int tone)
{
    return image.data() + layout::toneOffset (tone);
}

uint8_t* toneRecord (std::vector<uint8_t>& image, int tone)
{
    return image.data() + layout::toneOffset (tone);
}

WaveSpan waveSpanOf (const uint8_t* record)
{
    return { record[layout::toneByte::waveBank], record[layout::toneByte::firstBlock],
             record[layout::toneByte::blockCount] };
}

std::set<int> getTonesOfPatch (const uint8_t* record)
{
    return keymapValues (record, [] (int v) { return v < layout::firstRomTone; });
}

std::set<int> getRomTonesOfPatch (const uint8_t* record)
{
    return keymapValues (record, [] (int v) { return v >= layout::firstRomTone && v < layout::noToneFrom; });
}

WaveGroups getWaveGroups (const std::vector<uint8_t>& image, int patch)
{
    WaveGroups groups;
    for (const int t : getTonesOfPatch (patchRecord (image, patch)))
        if (isToneRecordValid (toneRecord (image, t)))
            groups[waveSpanOf (toneRecord (image, t))].push_back (t);
    return groups;
}

// Counts blocks per group: tones 3 and 7 on the same two-block span add 2 tones but only 2 blocks.
// Spans that overlap without being identical are each counted in full.
PatchNeeds getPatchNeeds (const std::vector<uint8_t>& image, int patch)
{
    PatchNeeds needs;
    for (const auto& [span, tones] : getWaveGroups (image, patch))
    {
        needs.tones += (int) tones.size();
        needs.blocks += span.blockCount;
    }
    needs.romTones = (int) getRomTonesOfPatch (patchRecord (image, patch)).size();
    return needs;
}

// Leaving a tone out shows the space as if its slot were empty, yet its blocks stay used when
// another valid tone covers them too.
BlockMap getBlockMap (const std::vector<uint8_t>& image, int ignoreTone)
{
    BlockMap map;
    for (int t = 0; t < layout::toneCount; ++t)
    {
        if (t == ignoreTone || ! isToneRecordValid (toneRecord (image, t)))
            continue;

        const auto span = waveSpanOf (toneRecord (image, t));
        markBlocks (map, span.bank, span.firstBlock, span.blockCount);
    }
    return map;
}

MemorySpace getMemorySpace (const std::vector<uint8_t>& image)
{
    const auto map = getBlockMap (image, -1);
    MemorySpace space;
    for (int n = 0; n < layout::blocksPerBank; ++n)
    {
        space.freeBlocksA += map.used[0][n] ? 0 : 1;
        space.freeBlocksB += map.used[1][n] ? 0 : 1;
    }
    for (int t = 0; t < layout::toneCount; ++t)
        space.freeTones += isToneRecordValid (toneRecord (image, t)) ? 0 : 1;
    return space;
}

int findFreeRun (const BlockMap& map, int bank, int count)
{
    if (count <= 0)
        return 0;

    // A count above 18 never enters the loop and gives -1. With only blocks 3, 4 and 7 to 9 free,
    // a count of 3 fails at 3 and returns 7.
    for (int start = 0; start + count <= layout::blocksPerBank; ++start)
    {
        int length = 0;
        while (length < count && ! map.used[bank][start + length])
            ++length;
        if (length == count)
            return start;
    }
    return -1;
}

FreeRun findLongestFreeRun (const BlockMap& map, int bank)
{
    FreeRun best;
    for (int n = 0; n < layout::blocksPerBank;)
    {
        if (map.used[bank][n])
        {
            ++n;
            continue;
        }

        int length = 0;
        while (n + length < layout::blocksPerBank && ! map.used[bank][n + length])
            ++length;
        if (length > best.length)
            best = { n, length };
        // Skips the whole run just measured, since a start inside it could only give a shorter
        // one.
        n += length;
    }
    return best;
}

void markBlocks (BlockMap& map, int bank, int firstBlock, int count)
{
    jassert (count <= 0 || (firstBlock >= 0 && firstBlock + count <= layout::blocksPerBank));
    for (int n = firstBlock; n < firstBlock + count; ++n)
        map.used[bank][n] = true;
}

// One block is 12,288 samples or 0.4096 s, so 18 blocks give "7.4s". A tone at 15 kHz plays twice
// as long.
juce::String blocksToSeconds (int blocks)
{
    return juce::String (blocks * secondsPerBlock, 1) + "s";
}

bool isWaveOwner (const std::vector<uint8_t>& image, int tone)
{
    return toneRecord (image, tone)[layout::toneByte::subTone] == 0;
}

} // namespace orvane::memory
