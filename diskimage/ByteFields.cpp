/*
 * Turns the raw bytes of a disk record into strings and unsigned integers; numbers are assembled
 * by shifts, high byte first, whatever the host's byte order.
 */
#include "diskimage/ByteFields.h"

#include "memory/DiskLayout.h"

namespace orvane
{

juce::String readTextField (const uint8_t* bytes, int width)
{
    return juce::String (memory::decodeText (bytes, width));
}

uint32_t readBigEndian32 (const uint8_t* bytes)
{
    return ((uint32_t) bytes[0] << 24) | ((uint32_t) bytes[1] << 16) | ((uint32_t) bytes[2] << 8) | bytes[3];
}

uint64_t readBigEndian64 (const uint8_t* bytes)
{
    return ((uint64_t) readBigEndian32 (bytes) << 32) | readBigEndian32 (bytes + 4);
}

} // namespace orvane
