#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <juce_core/juce_core.h>

/** Edits of a memory image (737,280 bytes) in place. The destination is changed by reference,
    a source image is only read. Tone numbers are 0..31, patch numbers 0..15, banks 0 (A) or 1 (B);
    callers pass them in range. An operation that reports ok false has left the image as it was.
    Message thread, on an image copy nothing else sees. */
namespace orvane::memory
{

struct Result
{
    bool ok = false;      // the operation did its work
    juce::String message; // upper-case text for the LCD
};

/** A bound memory edit: changes the image it is given and reports how it went. */
using Operation = std::function<Result (std::vector<uint8_t>&)>;

/** Writes the 60 memo characters in memo order; characters outside 32..126 and the
    positions past the text become spaces. */
void setMemo (std::vector<uint8_t>& image, const juce::String& text);
juce::String getMemo (const std::vector<uint8_t>& image);

/** Writes the blank disk's record over tone record t and syncs its directory entry. */
void resetTone (std::vector<uint8_t>& image, int tone);

/** Copies bytes 0x00-0x0F of tone record t into its directory entry. */
void syncToneDirectory (std::vector<uint8_t>& image, int tone);

void copyWaveBlocks (std::vector<uint8_t>& destination, int destinationBank, int destinationFirstBlock,
                     const std::vector<uint8_t>& source, int sourceBank, int sourceFirstBlock, int blockCount);

/** Resets the tone, and with an owner tone its sub tones too. Wave bytes stay; the blocks
    become free because no valid record covers them. */
Result deleteTone (std::vector<uint8_t>& image, int tone);

/** Blanks the patch record and deletes the tones no other patch record maps, but keeps an
    owner tone while another patch plays one of its sub tones (deleting it would take them along). */
Result deletePatch (std::vector<uint8_t>& image, int patch);

Result loadTone (std::vector<uint8_t>& destination, const std::vector<uint8_t>& source, int sourceTone,
                 int destinationTone, int bank);

Result loadPatch (std::vector<uint8_t>& destination, const std::vector<uint8_t>& source, int sourcePatch,
                  int destinationPatch);

/** Takes the source's sound data but keeps the destination's system block (Part Set, memo). */
Result loadBlock (std::vector<uint8_t>& destination, const std::vector<uint8_t>& source);

/** Takes the source's sound data, system block included. */
Result replaceMemory (std::vector<uint8_t>& destination, const std::vector<uint8_t>& source);

} // namespace orvane::memory
