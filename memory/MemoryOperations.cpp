#include "memory/MemoryOperations.h"

#include "memory/BlankDisk.h"
#include "memory/DiskLayout.h"
#include "memory/MemorySpace.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orvane::memory
{

namespace
{
using namespace layout;

constexpr int pointOffsets[] = { toneByte::startPoint, toneByte::endPoint, toneByte::loopPoint };

/** A tone or patch number as the LCD shows it: 1-based, two digits. */
juce::String twoDigits (int number)
{
    return juce::String (number + 1).paddedLeft ('0', 2);
}

juce::String bankName (int bank)
{
    return bank == 0 ? "A" : "B";
}

bool isValid (const std::vector<uint8_t>& image, int tone)
{
    return isToneRecordValid (toneRecord (image, tone));
}

/** The sub tones that go with an owner tone when it is deleted: valid records flagged as
        sub tones that name it as source and play its exact span. Empty for any other tone. */
std::vector<int> subTonesOf (const std::vector<uint8_t>& image, int owner)
{
    std::vector<int> subTones;
    if (! isValid (image, owner) || ! isWaveOwner (image, owner))
        return subTones;

    const auto span = waveSpanOf (toneRecord (image, owner));
    for (int t = 0; t < toneCount; ++t)
    {
        const auto* record = toneRecord (image, t);
        if (t != owner && isToneRecordValid (record) && record[toneByte::subTone] != 0
            && record[toneByte::sourceTone] == owner && waveSpanOf (record) == span)
            subTones.push_back (t);
    }
    return subTones;
}

/** True when another valid tone plays the same span as this valid tone. */
bool sharesWave (const std::vector<uint8_t>& image, int tone)
{
    if (! isValid (image, tone))
        return false;

    const auto span = waveSpanOf (toneRecord (image, tone));
    for (int t = 0; t < toneCount; ++t)
        if (t != tone && isValid (image, t) && waveSpanOf (toneRecord (image, t)) == span)
            return true;
    return false;
}

std::array<bool, toneCount> validTones (const std::vector<uint8_t>& image)
{
    std::array<bool, toneCount> valid {};
    for (int t = 0; t < toneCount; ++t)
        valid[(size_t) t] = isValid (image, t);
    return valid;
}

void copySoundData (std::vector<uint8_t>& destination, const std::vector<uint8_t>& source)
{
    // A W-30 disk comes whole (boot area, FAT, ROM tones); other machines only bring their sound area.
    if (imageHasRomTones (source))
        std::memcpy (destination.data(), source.data(), imageSize);
    else
        std::memcpy (destination.data() + soundArea, source.data() + soundArea, soundAreaSize);
}
} // namespace

void setMemo (std::vector<uint8_t>& image, const juce::String& text)
{
    auto character = text.getCharPointer();
    for (int i = 0; i < memoLength; ++i)
    {
        const juce::juce_wchar c = character.isEmpty() ? ' ' : character.getAndAdvance();
        image[(size_t) memoOffset (i)] = (c >= 32 && c <= 126) ? (uint8_t) c : (uint8_t) ' ';
    }
}

juce::String getMemo (const std::vector<uint8_t>& image)
{
    uint8_t ordered[memoLength];
    for (int i = 0; i < memoLength; ++i)
        ordered[i] = image[(size_t) memoOffset (i)];
    return juce::String (decodeText (ordered, memoLength));
}

void resetTone (std::vector<uint8_t>& image, int tone)
{
    std::memcpy (toneRecord (image, tone), toneRecord (blankImage(), tone), toneRecordSize);
    syncToneDirectory (image, tone);
}

void syncToneDirectory (std::vector<uint8_t>& image, int tone)
{
    std::memcpy (image.data() + toneDirectoryOffset (tone), toneRecord (image, tone), directoryEntrySize);
}

void copyWaveBlocks (std::vector<uint8_t>& destination, int destinationBank, int destinationFirstBlock,
                     const std::vector<uint8_t>& source, int sourceBank, int sourceFirstBlock, int blockCount)
{
    std::memcpy (destination.data() + waveBlockOffset (destinationBank, destinationFirstBlock),
                 source.data() + waveBlockOffset (sourceBank, sourceFirstBlock), (size_t) (blockCount * blockSize));
}

Result deleteTone (std::vector<uint8_t>& image, int tone)
{
    for (const int subTone : subTonesOf (image, tone))
        resetTone (image, subTone);

    resetTone (image, tone);
    return { true, "DELETED T" + twoDigits (tone) };
}

Result deletePatch (std::vector<uint8_t>& image, int patch)
{
    std::set<int> usedElsewhere;
    for (int other = 0; other < patchCount; ++other)
        if (other != patch)
            usedElsewhere.merge (getTonesOfPatch (patchRecord (image, other)));

    const auto playsElsewhere = [&usedElsewhere] (int tone) { return usedElsewhere.count (tone) != 0; };
    const auto validBefore = validTones (image);

    for (const int tone : getTonesOfPatch (patchRecord (image, patch)))
    {
        if (playsElsewhere (tone) || ! isValid (image, tone))
            continue;

        // Deleting an owner takes its sub tones along; keep it while another patch plays one of them.
        const auto subTones = subTonesOf (image, tone);
        if (std::any_of (subTones.begin(), subTones.end(), playsElsewhere))
            continue;

        deleteTone (image, tone);
    }

    std::memcpy (patchRecord (image, patch), patchRecord (blankImage(), patch), patchRecordSize);

    const auto validAfter = validTones (image);
    int deleted = 0;
    for (int t = 0; t < toneCount; ++t)
        deleted += validBefore[(size_t) t] && ! validAfter[(size_t) t] ? 1 : 0;

    return { true, "DELETED P" + twoDigits (patch) + " AND " + juce::String (deleted) + " TONES" };
}

Result loadTone (std::vector<uint8_t>& destination, const std::vector<uint8_t>& source, int sourceTone,
                 int destinationTone, int bank)
{
    const auto* sourceRecord = toneRecord (source, sourceTone);
    if (! isToneRecordValid (sourceRecord))
        return { false, "SOURCE TONE IS EMPTY" };

    // The destination tone's own blocks are free to reuse unless another tone plays them too.
    const auto map = getBlockMap (destination, sharesWave (destination, destinationTone) ? -1 : destinationTone);
    const auto sourceSpan = waveSpanOf (sourceRecord);

    int blocks = sourceSpan.blockCount;
    int place = findFreeRun (map, bank, blocks);
    if (place < 0)
    {
        const auto run = findLongestFreeRun (map, bank);
        place = run.start;
        blocks = run.length;
    }

    // A cut that leaves nothing after the start point would load a silent tone that still
    // takes a slot and blocks: refuse it like a full bank.
    const bool cut = blocks < sourceSpan.blockCount;
    const int lastSample = blocks * samplesPerBlock - 1;
    if (blocks == 0 || (cut && read24 (sourceRecord + toneByte::startPoint) >= lastSample))
        return { false, "CAN'T EXECUTE: BANK " + bankName (bank) + " FULL" };

    copyWaveBlocks (destination, bank, place, source, sourceSpan.bank, sourceSpan.firstBlock, blocks);

    auto* record = toneRecord (destination, destinationTone);
    std::memcpy (record, sourceRecord, toneRecordSize);
    record[toneByte::sourceTone] = (uint8_t) destinationTone;
    record[toneByte::subTone] = 0;
    record[toneByte::waveBank] = (uint8_t) bank;
    record[toneByte::firstBlock] = (uint8_t) place;
    record[toneByte::blockCount] = (uint8_t) blocks;

    if (cut)
        for (const int point : pointOffsets)
            write24 (record + point, std::min (read24 (record + point), lastSample));

    syncToneDirectory (destination, destinationTone);
    return { true, cut ? "COMPLETE: CUT TO " + blocksToSeconds (blocks) : juce::String ("COMPLETE") };
}

Result loadPatch (std::vector<uint8_t>& destination, const std::vector<uint8_t>& source, int sourcePatch,
                  int destinationPatch)
{
    const auto groups = getWaveGroups (source, sourcePatch);

    size_t need = 0;
    for (const auto& group : groups)
        need += group.second.size();

    std::vector<int> freeSlots;
    for (int t = 0; t < toneCount; ++t)
        if (! isValid (destination, t))
            freeSlots.push_back (t);

    if (freeSlots.size() < need)
        return { false, "CAN'T EXECUTE: NEED " + juce::String ((int) need) + " FREE TONES" };

    // Largest waves first, so they find a run before the small ones break the banks up.
    std::vector<std::pair<WaveSpan, std::vector<int>>> ordered (groups.begin(), groups.end());
    std::stable_sort (ordered.begin(), ordered.end(),
                      [] (const auto& a, const auto& b) { return a.first.blockCount > b.first.blockCount; });

    std::array<int, toneCount> newSlot;
    newSlot.fill (noTone);

    auto map = getBlockMap (destination, -1);
    auto nextSlot = freeSlots.begin();
    int notLoaded = 0;

    for (auto group = ordered.begin(); group != ordered.end(); ++group)
    {
        auto& [span, tones] = *group;
        int bank = 0;
        int place = findFreeRun (map, bank, span.blockCount);
        if (place < 0)
            place = findFreeRun (map, ++bank, span.blockCount);

        if (place < 0)
        {
            // Neither bank has room: this group and every group after it stay out.
            for (; group != ordered.end(); ++group)
                notLoaded += (int) group->second.size();
            break;
        }

        markBlocks (map, bank, place, span.blockCount);
        copyWaveBlocks (destination, bank, place, source, span.bank, span.firstBlock, span.blockCount);

        // The group's first tone owns the wave; owners keep that role before sub tones.
        std::stable_partition (tones.begin(), tones.end(), [&source] (int t) { return isWaveOwner (source, t); });

        const int owner = *nextSlot;
        for (const int tone : tones)
        {
            const int slot = *nextSlot++;
            auto* record = toneRecord (destination, slot);
            std::memcpy (record, toneRecord (source, tone), toneRecordSize);
            record[toneByte::waveBank] = (uint8_t) bank;
            record[toneByte::firstBlock] = (uint8_t) place;
            record[toneByte::sourceTone] = (uint8_t) owner;
            record[toneByte::subTone] = slot == owner ? 0 : 1;
            syncToneDirectory (destination, slot);
            newSlot[(size_t) tone] = slot;
        }
    }

    auto* patch = patchRecord (destination, destinationPatch);
    std::memcpy (patch, patchRecord (source, sourcePatch), patchRecordSize);
    for (const int keymap : { patchByte::keymapA, patchByte::keymapB })
        for (int i = 0; i < keymapLength; ++i)
            if (auto& entry = patch[keymap + i]; entry < firstRomTone)
                entry = (uint8_t) newSlot[entry];

    if (imageHasRomTones (source))
        for (const int romTone : getRomTonesOfPatch (patchRecord (source, sourcePatch)))
            std::memcpy (destination.data() + romToneOffset (romTone - firstRomTone),
                         source.data() + romToneOffset (romTone - firstRomTone), toneRecordSize);

    if (notLoaded == 0)
        return { true, "COMPLETE" };
    return { true,
             "OUT OF MEMORY: " + juce::String (notLoaded) + " TONE" + (notLoaded > 1 ? "S" : "") + " NOT LOADED" };
}

Result loadBlock (std::vector<uint8_t>& destination, const std::vector<uint8_t>& source)
{
    std::array<uint8_t, systemBlockSize> kept;
    std::memcpy (kept.data(), destination.data() + systemBlock, systemBlockSize);

    copySoundData (destination, source);

    std::memcpy (destination.data() + systemBlock, kept.data(), systemBlockSize);
    return { true, "COMPLETE" };
}

Result replaceMemory (std::vector<uint8_t>& destination, const std::vector<uint8_t>& source)
{
    copySoundData (destination, source);
    return { true, "COMPLETE" };
}

} // namespace orvane::memory
