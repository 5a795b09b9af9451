#include "memory/DiskLayout.h"

#include <cstring>

namespace orvane::memory::layout
{

std::string machineType (const uint8_t* image)
{
    const auto* field = reinterpret_cast<const char*> (image + machineTypeOffset);
    if (std::memcmp (field, "W-30", 4) == 0)
        return "W-30";
    if (std::memcmp (field, "S550", 4) == 0)
        return "S-550";
    // "S-50" and any "S50?" are both S-50 disks.
    if (std::memcmp (field, "S-50", 4) == 0 || std::memcmp (field, "S50", 3) == 0)
        return "S-50";
    return "Unknown";
}

bool isToneRecordValid (const uint8_t* record)
{
    const int bank = record[toneByte::waveBank];
    const int first = record[toneByte::firstBlock];
    const int count = record[toneByte::blockCount];
    return bank < bankCount && count >= 1 && first + count <= blocksPerBank && record[toneByte::sampleRate] <= 1
           && record[toneByte::loopMode] <= 3;
}

int read24 (const uint8_t* bytes)
{
    return (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];
}

} // namespace orvane::memory::layout

namespace orvane::memory
{

std::string decodeText (const uint8_t* bytes, int width)
{
    std::string text ((size_t) width, ' ');
    for (int i = 0; i < width; ++i)
        if (bytes[i] >= 32 && bytes[i] <= 126)
            text[(size_t) i] = (char) bytes[i];

    text.erase (text.find_last_not_of (' ') + 1);
    return text;
}

} // namespace orvane::memory
