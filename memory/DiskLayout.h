#pragma once

#include <cstdint>
#include <string>

/** The memory image: a 720K W-30 sound disk (80 cylinders, 2 heads, 9 sectors of 512 bytes).
    Offsets are bytes from the start of the image; multi-byte numbers are big-endian. */
namespace orvane::memory::layout
{

constexpr int imageSize = 0xB4000; // 737,280
constexpr int sectorSize = 512;
constexpr int sectorsPerTrack = 9;
constexpr int heads = 2;
constexpr int cylinders = 80;

/** Byte offset of sector s (1..9) of cylinder c, head h. */
constexpr int sectorOffset (int cylinder, int head, int sector)
{
    return ((cylinder * heads + head) * sectorsPerTrack + sector - 1) * sectorSize;
}

// Regions
constexpr int machineTypeOffset = 0x04; // 4 bytes of text, inside the boot sector
constexpr int machineTypeLength = 4;
constexpr int romToneRecords = 0xD800;   // ROM tone i (tone number 32 + i) at + 128 i
constexpr int romToneDirectory = 0xF800; // entry i copies bytes 0x00-0x0F of ROM-tone record i
constexpr int patchRecords = 0xFC00;     // patch p at + 256 p
constexpr int systemBlock = 0x10C00;     // Part Set and memo
constexpr int systemBlockSize = 0x200;
constexpr int toneRecords = 0x10E00;   // tone t at + 128 t
constexpr int toneDirectory = 0x11E00; // entry t copies bytes 0x00-0x0F of tone record t
constexpr int waveBanks = 0x12000;     // bank A, then bank B
constexpr int waveBankSize = 0x51000;

// Spans copied as a whole
constexpr int soundArea = 0xFC00; // patches to the end of the image
constexpr int soundAreaSize = imageSize - soundArea;
constexpr int parameterBlock = 0xFC00; // patches, system block, tones, tone directory
constexpr int parameterBlockSize = 0x2400;

// Records
constexpr int patchCount = 16;
constexpr int patchRecordSize = 256;
constexpr int toneCount = 32;
constexpr int romToneCount = 64;
constexpr int toneRecordSize = 128;
constexpr int directoryEntrySize = 16;

// Tone numbers in keymaps: 0..31 RAM tones, 32..95 ROM tones, 96..255 no tone
constexpr int firstRomTone = 32;
constexpr int noToneFrom = 96;
constexpr uint8_t noTone = 0xFF;

// Keymaps: entry i belongs to MIDI key 12 + i
constexpr int keymapLength = 109;
constexpr int lowestKey = 12;
constexpr int highestKey = lowestKey + keymapLength - 1;

// Wave data: 12-bit samples, two per 3 bytes
constexpr int bankCount = 2;
constexpr int blocksPerBank = 18;
constexpr int blockSize = 0x4800;
constexpr int samplesPerBlock = 0x3000; // 12,288: 0.4096 s at 30000 Hz
constexpr int samplesPerBank = samplesPerBlock * blocksPerBank;

// System block
constexpr int partCount = 8;
constexpr int partChannels = 0x10C11; // + k: MIDI channel 0..15, 16..255 off
constexpr int partPatches = 0x10C19;  // + k: patch 0..15
constexpr int partLevels = 0x10C2B;   // + k: level 0..127
constexpr int partSetBytes = 0x10C11; // 34 bytes, 0x10C11-0x10C32: all zero means the default Part Set
constexpr int partSetLength = 34;
constexpr int memoHead = 0x10C33;  // memo characters 0..11, in order
constexpr int memoLines = 0x10C3F; // characters 12..59: four lines of 12 stored column by column
constexpr int memoLength = 60;

namespace patchByte
{
constexpr int name = 0x00;
constexpr int nameLength = 12;
constexpr int bendRange = 0x0C;
constexpr int pressureDepth = 0x0E;
constexpr int structure = 0x0F;
constexpr int velocitySwitch = 0x10;
constexpr int keymapA = 0x11;
constexpr int keymapB = 0x7E;
constexpr int octave = 0xEC; // signed
constexpr int level = 0xED;
constexpr int detune = 0xEF; // signed, cents
constexpr int mixSensitivity = 0xF0;
constexpr int pressureAssign = 0xF1;
constexpr int retrigger = 0xF2;
constexpr int outputAssign = 0xF3;
} // namespace patchByte

namespace toneByte
{
constexpr int name = 0x00;
constexpr int nameLength = 8;
constexpr int outputAssign = 0x08;
constexpr int sourceTone = 0x09;
constexpr int subTone = 0x0A;
constexpr int sampleRate = 0x0B; // 1 = 15000 Hz, else 30000 Hz
constexpr int rootKey = 0x0C;
constexpr int waveBank = 0x0D;
constexpr int firstBlock = 0x0E;
constexpr int blockCount = 0x0F;
constexpr int startPoint = 0x10; // 24-bit points, samples from the first block's start
constexpr int endPoint = 0x13;
constexpr int loopPoint = 0x16;
constexpr int loopMode = 0x19;
constexpr int lfoLevelDepth = 0x1A;
constexpr int lfoRate = 0x1C;
constexpr int lfoDelay = 0x1E;
constexpr int lfoPitchDepth = 0x21;
constexpr int coarseTune = 0x24; // signed, semitones
constexpr int fineTune = 0x25;   // signed, cents
constexpr int cutoff = 0x26;
constexpr int resonance = 0x27;
constexpr int filterKeyFollow = 0x28; // signed
constexpr int lfoFilterDepth = 0x2A;
constexpr int filterEnvDepth = 0x2B;
constexpr int filterEnvInvert = 0x2C;
constexpr int filterSwitch = 0x31;
constexpr int benderSwitch = 0x32;
constexpr int ampSustain = 0x33;
constexpr int ampEnd = 0x34;
constexpr int ampPairs = 0x35; // 8 (level, rate) pairs
constexpr int envKeyTime = 0x46;
constexpr int level = 0x47;
constexpr int envVelocityTime = 0x48;
constexpr int velocityCurve = 0x59;
constexpr int keyFollow = 0x69;
constexpr int filterSustain = 0x6B;
constexpr int filterEnd = 0x6C;
constexpr int filterPairs = 0x6D;
constexpr int pressureSwitch = 0x7C; // also the filter envelope's eighth rate
} // namespace toneByte

constexpr int patchOffset (int p)
{
    return patchRecords + patchRecordSize * p;
}
constexpr int toneOffset (int t)
{
    return toneRecords + toneRecordSize * t;
}
constexpr int toneDirectoryOffset (int t)
{
    return toneDirectory + directoryEntrySize * t;
}
constexpr int romToneOffset (int i)
{
    return romToneRecords + toneRecordSize * i;
}
constexpr int romToneDirectoryOffset (int i)
{
    return romToneDirectory + directoryEntrySize * i;
}
constexpr int waveBankOffset (int bank)
{
    return waveBanks + waveBankSize * bank;
}
constexpr int waveBlockOffset (int bank, int block)
{
    return waveBankOffset (bank) + blockSize * block;
}

/** Byte holding memo character i (0..59). */
constexpr int memoOffset (int i)
{
    if (i < 12)
        return memoHead + i;
    const int line = (i - 12) / 12;
    const int column = (i - 12) % 12;
    return memoLines + 4 * column + line;
}

/** "W-30", "S-550", "S-50" or "Unknown", from bytes 4..7 of an image. */
std::string machineType (const uint8_t* image);

/** A tone record that fails this is a free slot. ROM-tone records are never tested. */
bool isToneRecordValid (const uint8_t* record);

/** Reads a big-endian 24-bit number. */
int read24 (const uint8_t* bytes);

/** Writes a big-endian 24-bit number. */
inline void write24 (uint8_t* bytes, int value)
{
    bytes[0] = (uint8_t) (value >> 16);
    bytes[1] = (uint8_t) (value >> 8);
    bytes[2] = (uint8_t) value;
}

/** A 12-bit two's-complement value as an int, -2048..2047. */
constexpr int signExtend12 (int v)
{
    return (v ^ 0x800) - 0x800;
}

/** The first and second sample of a 3-byte pair. */
inline int firstOfPair (const uint8_t* triple)
{
    return signExtend12 ((triple[0] << 4) | (triple[1] >> 4));
}
inline int secondOfPair (const uint8_t* triple)
{
    return signExtend12 ((triple[2] << 4) | (triple[1] & 0x0F));
}

/** Sample j of a bank (bytes from the bank's start) as a signed 12-bit value, -2048..2047. */
inline int unpackSample (const uint8_t* bank, int j)
{
    const uint8_t* triple = bank + 3 * (j / 2);
    return j % 2 == 0 ? firstOfPair (triple) : secondOfPair (triple);
}

/** The engine's sample value for a 12-bit sample: -1.0 to 2047/2048. */
constexpr float sampleToFloat (int value)
{
    return (float) value / 2048.0f;
}

} // namespace orvane::memory::layout

namespace orvane::memory
{

/** A fixed-width text field: bytes 32..126 as ASCII, any other byte a space, trailing spaces removed. */
std::string decodeText (const uint8_t* bytes, int width);

} // namespace orvane::memory
