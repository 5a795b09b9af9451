// Memory edit operations on arbitrary images. Input: 8 argument bytes (operation,
// two tones, two patches, a bank), then the destination image and the source image,
// each cut or zero-padded to 737,280 bytes. Arguments are kept in their documented ranges.

#include "fuzz/FuzzTarget.h"
#include "memory/DiskLayout.h"
#include "memory/MemoryOperations.h"
#include "memory/MemorySpace.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
namespace memory = orvane::memory;
namespace layout = memory::layout;

constexpr size_t imageSize = (size_t) layout::imageSize;
constexpr size_t argumentBytes = 8;
constexpr int memoTextSpan = 70; // bytes of the source read as memo text, so some texts run long

enum Operation
{
    setMemo,
    deleteTone,
    deletePatch,
    loadTone,
    loadPatch,
    loadBlock,
    replaceMemory,
    operationCount
};

void readImage (std::vector<uint8_t>& image, const uint8_t* data, size_t size, size_t offset)
{
    image.assign (imageSize, 0);
    if (size > offset)
        std::copy_n (data + offset, std::min (size - offset, imageSize), image.begin());
}

bool sameBytes (const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t from, size_t to)
{
    return std::equal (a.begin() + (std::ptrdiff_t) from, a.begin() + (std::ptrdiff_t) to,
                       b.begin() + (std::ptrdiff_t) from);
}

bool sameTone (const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tone)
{
    const auto offset = (size_t) layout::toneOffset (tone);
    return sameBytes (a, b, offset, offset + layout::toneRecordSize);
}

/** Characters 1..255 up to the first zero byte: printable, control and non-ASCII alike. */
juce::String memoText (const std::vector<uint8_t>& source)
{
    juce::String text;
    for (int i = 0; i < memoTextSpan && source[(size_t) i] != 0; ++i)
        text += juce::String::charToString ((juce::juce_wchar) source[(size_t) i]);
    return text;
}

juce::String expectedMemo (const juce::String& text)
{
    juce::String memo;
    for (int i = 0; i < layout::memoLength; ++i)
    {
        const auto c = i < text.length() ? text[i] : ' ';
        memo += juce::String::charToString (c >= 32 && c <= 126 ? c : ' ');
    }
    return memo.trimEnd();
}

/** Wave bytes of every tone valid before, other than `except`, are still as they were. */
void checkWavesKept (const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int except)
{
    for (int t = 0; t < layout::toneCount; ++t)
    {
        const auto* record = memory::toneRecord (before, t);
        if (t == except || ! memory::isToneRecordValid (record))
            continue;

        const auto span = memory::waveSpanOf (record);
        const auto from = (size_t) layout::waveBlockOffset (span.bank, span.firstBlock);
        FUZZ_CHECK (sameBytes (before, after, from, from + (size_t) (span.blockCount * layout::blockSize)));
    }
}

memory::Result run (Operation operation, const uint8_t* arguments, std::vector<uint8_t>& destination,
                    const std::vector<uint8_t>& source)
{
    const int toneA = arguments[1] % layout::toneCount;
    const int toneB = arguments[2] % layout::toneCount;
    const int patchA = arguments[3] % layout::patchCount;
    const int patchB = arguments[4] % layout::patchCount;
    const int bank = arguments[5] % layout::bankCount;

    switch (operation)
    {
        case setMemo:
            memory::setMemo (destination, memoText (source));
            return { true, "MEMO SET" };
        case deleteTone:
            return memory::deleteTone (destination, toneA);
        case deletePatch:
            return memory::deletePatch (destination, patchA);
        case loadTone:
            return memory::loadTone (destination, source, toneA, toneB, bank);
        case loadPatch:
            return memory::loadPatch (destination, source, patchA, patchB);
        case loadBlock:
            return memory::loadBlock (destination, source);
        case replaceMemory:
        case operationCount:
            break;
    }
    return memory::replaceMemory (destination, source);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < argumentBytes)
        return 0;

    // Kept from input to input: under AddressSanitizer every fresh image-sized allocation is
    // mapped and faulted in anew, which took longer than the operations themselves.
    static std::vector<uint8_t> destination, source, before;
    const auto operation = (Operation) (data[0] % operationCount);
    readImage (destination, data, size, argumentBytes);
    readImage (source, data, size, argumentBytes + imageSize);
    before = destination;

    const auto result = run (operation, data, destination, source);

    FUZZ_CHECK (destination.size() == imageSize);
    FUZZ_CHECK (result.message.isNotEmpty() && result.message == result.message.toUpperCase());
    if (! result.ok)
    {
        FUZZ_CHECK (destination == before);
        return 0;
    }

    // Only a whole W-30 disk replaces the boot area, the FAT and the ROM-tone directory.
    const bool wholeCopy = (operation == loadBlock || operation == replaceMemory) && memory::imageHasRomTones (source);
    if (! wholeCopy)
    {
        FUZZ_CHECK (sameBytes (before, destination, 0, (size_t) layout::romToneRecords));
        FUZZ_CHECK (sameBytes (before, destination, (size_t) layout::romToneDirectory, (size_t) layout::patchRecords));
    }
    if (operation != loadPatch && ! wholeCopy)
        FUZZ_CHECK (
            sameBytes (before, destination, (size_t) layout::romToneRecords, (size_t) layout::romToneDirectory));

    const auto systemBlockEnd = (size_t) (layout::systemBlock + layout::systemBlockSize);
    if (operation != setMemo && operation != replaceMemory)
        FUZZ_CHECK (sameBytes (before, destination, (size_t) layout::systemBlock, systemBlockEnd));

    // A tone record an operation writes carries its directory entry along; block copies
    // take the source's records and directory as they are.
    const bool writesRecords = operation != setMemo && operation != loadBlock && operation != replaceMemory;
    for (int t = 0; t < layout::toneCount; ++t)
        if (writesRecords && ! sameTone (before, destination, t))
            FUZZ_CHECK (std::memcmp (destination.data() + layout::toneDirectoryOffset (t),
                                     memory::toneRecord (destination, t), layout::directoryEntrySize)
                        == 0);

    switch (operation)
    {
        case setMemo:
            FUZZ_CHECK (memory::getMemo (destination) == expectedMemo (memoText (source)));
            break;
        case deleteTone:
        case deletePatch:
            FUZZ_CHECK (sameBytes (before, destination, (size_t) layout::waveBanks, imageSize));
            break;
        case loadTone:
            checkWavesKept (before, destination, data[2] % layout::toneCount);
            break;
        case loadPatch:
            checkWavesKept (before, destination, -1);
            break;
        default:
            break;
    }
    return 0;
}
