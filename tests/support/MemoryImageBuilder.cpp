/*
 * Builds a sampler memory image for tests by writing patch, tone, part, memo and wave data at
 * fixed offsets of one byte vector. patch, tone and romTone return small writers that keep a
 * reference to the builder and write straight into its bytes, so the builder must outlive them.
 * The first request for a record fills in usable defaults and later requests carry on from what is
 * there. Wave helpers on a tone read its bank, blocks and rate back from the record, so those must
 * be set first.
 */
#include "support/MemoryImageBuilder.h"

#include <algorithm>
#include <cmath>

namespace orvane::test
{

namespace
{
constexpr int machineTypeOffset = 0x04;
// Offsets from here to the wave banks count from the start of the image. The 0x2000 bytes before
// the ROM tone directory hold 64 records of 128 bytes, and the directory's 0x400 bytes hold 64
// entries of 16.
constexpr int romToneRecords = 0xD800;
constexpr int romToneDirectory = 0xF800;
constexpr int patchRecords = 0xFC00;
// Parts are stored as separate arrays with one byte per part, not as records: part 1 has its
// channel at 0x10C12 and its patch at 0x10C1A.
constexpr int partChannels = 0x10C11;
constexpr int partPatches = 0x10C19;
constexpr int partLevels = 0x10C2B;
constexpr int memoHead = 0x10C33;  // characters 0..11 in order
constexpr int memoLines = 0x10C3F; // characters 12..59, four lines of 12 stored column by column
constexpr int memoLength = 60;
// Room for 32 tones: 32 x 128 bytes reach the directory at 0x11E00, and 32 x 16 more reach the
// first wave bank at 0x12000.
constexpr int toneRecords = 0x10E00;
constexpr int toneDirectory = 0x11E00;
constexpr int waveBankA = 0x12000;
// Distance between banks, so bank 1 starts at 0x63000. At 3 bytes for two samples a bank holds
// 221,184 samples.
constexpr int waveBankBytes = 0x51000;

constexpr int patchSize = 256;
constexpr int toneSize = 128;
// Also the number of leading tone record bytes that the directory repeats, from the name up to
// toneBlockCount at 0x0F.
constexpr int directoryEntrySize = 16;

// Patch record fields
constexpr int patchName = 0x00;
constexpr int patchNameLength = 12;
constexpr int patchBend = 0x0C;
constexpr int patchPressureDepth = 0x0E;
constexpr int patchStructure = 0x0F;
constexpr int patchVelocitySwitch = 0x10;
constexpr int patchKeymapA = 0x11;
constexpr int patchKeymapB = 0x7E;
// One byte per key for keys 12 to 120. Map A therefore ends right where map B begins: 0x11 + 109 =
// 0x7E.
constexpr int keymapLength = 109;
constexpr int lowestKey = 12;
constexpr int patchOctave = 0xEC;
constexpr int patchLevel = 0xED;
constexpr int patchDetune = 0xEF;
constexpr int patchMixSensitivity = 0xF0;
constexpr int patchPressureAssign = 0xF1;
constexpr int patchRetrigger = 0xF2;
constexpr int patchOutput = 0xF3;

// Tone record fields
constexpr int toneName = 0x00;
constexpr int toneNameLength = 8;
constexpr int toneOutput = 0x08;
constexpr int toneSource = 0x09;
constexpr int toneSubFlag = 0x0A;
constexpr int toneRate = 0x0B;
constexpr int toneRootKey = 0x0C;
constexpr int toneBank = 0x0D;
constexpr int toneFirstBlock = 0x0E;
constexpr int toneBlockCount = 0x0F;
constexpr int toneStart = 0x10;
constexpr int toneEnd = 0x13;
constexpr int toneLoop = 0x16;
constexpr int toneLoopMode = 0x19;
constexpr int toneLfoLevel = 0x1A;
constexpr int toneLfoRate = 0x1C;
constexpr int toneLfoDelay = 0x1E;
constexpr int toneLfoPitch = 0x21;
constexpr int toneCoarse = 0x24;
constexpr int toneFine = 0x25;
constexpr int toneCutoff = 0x26;
constexpr int toneResonance = 0x27;
constexpr int toneFilterKeyFollow = 0x28;
constexpr int toneLfoFilter = 0x2A;
constexpr int toneFilterEnvDepth = 0x2B;
constexpr int toneFilterEnvInvert = 0x2C;
constexpr int toneFilterSwitch = 0x31;
constexpr int toneBender = 0x32;
constexpr int toneAmpSustain = 0x33; // then end point, then 8 (level, rate) pairs
constexpr int toneEnvKeyTime = 0x46;
constexpr int toneLevel = 0x47;
constexpr int toneEnvVelocityTime = 0x48;
constexpr int toneVelocityCurve = 0x59;
constexpr int toneKeyFollow = 0x69;
constexpr int toneFilterSustain = 0x6B;
constexpr int tonePressureSwitch = 0x7C;

constexpr double twoPi = 6.283185307179586;

void writeText (std::vector<uint8_t>& bytes, int offset, const std::string& text, int width)
{
    // Fixed width with no terminator: short text is padded with spaces and long text is cut.
    for (int i = 0; i < width; ++i)
        bytes[(size_t) (offset + i)] = (uint8_t) (i < (int) text.size() ? text[(size_t) i] : ' ');
}
} // namespace

//==============================================================================
MemoryImageBuilder::PatchWriter::PatchWriter (MemoryImageBuilder& o, int recordOffset) : owner (o), base (recordOffset)
{
}

MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::byte (int offset, int value)
{
    // Offsets are relative to the patch record. This is the raw way to reach fields that have no
    // named setter.
    owner.poke (base + offset, value);
    return *this;
}

MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::name (const std::string& text)
{
    writeText (owner.bytes, base + patchName, text, patchNameLength);
    return *this;
}

MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::bendRange (int v)
{
    return byte (patchBend, v);
}
MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::pressureDepth (int v)
{
    return byte (patchPressureDepth, v);
}
MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::structure (int v)
{
    return byte (patchStructure, v);
}
MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::velocitySwitch (int v)
{
    return byte (patchVelocitySwitch, v);
}
MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::octave (int v)
{
    return byte (patchOctave, v);
}
MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::level (int v)
{
    return byte (patchLevel, v);
}
MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::detune (int v)
{
    return byte (patchDetune, v);
}
MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::mixSensitivity (int v)
{
    return byte (patchMixSensitivity, v);
}
MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::pressureAssign (int v)
{
    return byte (patchPressureAssign, v);
}
MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::retrigger (bool on)
{
    return byte (patchRetrigger, on ? 1 : 0);
}
MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::outputAssign (int v)
{
    return byte (patchOutput, v);
}

MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::mapA (int tone)
{
    // The whole stored range, keys 12 to 120. The overload with lo and hi changes only those keys,
    // so a full map followed by a narrower one makes a split.
    return map (patchKeymapA, lowestKey, lowestKey + keymapLength - 1, tone);
}
MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::mapA (int lo, int hi, int tone)
{
    return map (patchKeymapA, lo, hi, tone);
}
MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::mapB (int tone)
{
    return map (patchKeymapB, lowestKey, lowestKey + keymapLength - 1, tone);
}
MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::mapB (int lo, int hi, int tone)
{
    return map (patchKeymapB, lo, hi, tone);
}

MemoryImageBuilder::PatchWriter& MemoryImageBuilder::PatchWriter::map (int keymapOffset, int lo, int hi, int tone)
{
    // Keys outside 12 to 120 are dropped rather than moved to the edge, so they cannot spill into
    // neighbouring fields. Both ends are included, and lo above hi writes nothing. Key 60 in map A
    // lands at 0x11 + 48 = 0x41 of the record.
    for (int key = std::max (lo, lowestKey); key <= std::min (hi, lowestKey + keymapLength - 1); ++key)
        byte (keymapOffset + key - lowestKey, tone);
    return *this;
}

//==============================================================================
MemoryImageBuilder::ToneWriter::ToneWriter (MemoryImageBuilder& o, int recordOffset, int directoryOffset)
    : owner (o), base (recordOffset), directory (directoryOffset)
{
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::set (int offset, int value)
{
    owner.poke (base + offset, value);
    // The directory entry is a copy of the first 16 record bytes, so every tone setter has to go
    // through here to keep the two equal. Setting the bank at 0x0D writes both places, the start
    // point at 0x10 only the record.
    if (offset < directoryEntrySize)
        owner.poke (directory + offset, value);
    return *this;
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::set24 (int offset, int value)
{
    // Most significant byte first. poke keeps the low 8 bits of each shifted value, so 0x012345 is
    // stored as 01 23 45.
    set (offset, value >> 16);
    set (offset + 1, value >> 8);
    return set (offset + 2, value);
}

int MemoryImageBuilder::ToneWriter::get (int offset) const
{
    return owner.peek (base + offset);
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::byte (int offset, int value)
{
    return set (offset, value);
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::record (const std::vector<uint8_t>& bytes)
{
    // Replaces the full 128 bytes: missing ones become 0, surplus ones are ignored, and the
    // directory entry follows through set. Fields set earlier are lost, so call this before the
    // other setters.
    for (int i = 0; i < toneSize; ++i)
        set (i, i < (int) bytes.size() ? bytes[(size_t) i] : 0);
    return *this;
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::name (const std::string& text)
{
    // Written with set rather than writeText so that the name in the directory changes too.
    for (int i = 0; i < toneNameLength; ++i)
        set (toneName + i, i < (int) text.size() ? (uint8_t) text[(size_t) i] : ' ');
    return *this;
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::outputAssign (int v)
{
    return set (toneOutput, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::sourceTone (int v)
{
    return set (toneSource, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::subToneFlag (int v)
{
    return set (toneSubFlag, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::sampleRate (int hz)
{
    // Any rate other than 15000 is stored as 0, which sineHz takes as 30000 Hz. rateByte stores
    // other codes unchanged.
    return set (toneRate, hz == 15000 ? 1 : 0);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::rateByte (int v)
{
    return set (toneRate, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::rootKey (int v)
{
    return set (toneRootKey, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::loopMode (int v)
{
    return set (toneLoopMode, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::lfoLevelDepth (int v)
{
    return set (toneLfoLevel, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::lfoRate (int v)
{
    return set (toneLfoRate, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::lfoDelay (int v)
{
    return set (toneLfoDelay, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::lfoPitchDepth (int v)
{
    return set (toneLfoPitch, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::coarseTune (int v)
{
    return set (toneCoarse, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::fineTune (int v)
{
    return set (toneFine, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::cutoff (int v)
{
    return set (toneCutoff, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::resonance (int v)
{
    return set (toneResonance, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::filterKeyFollow (int v)
{
    return set (toneFilterKeyFollow, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::lfoFilterDepth (int v)
{
    return set (toneLfoFilter, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::filterEnvDepth (int v)
{
    return set (toneFilterEnvDepth, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::filterEnvInvert (bool on)
{
    return set (toneFilterEnvInvert, on ? 1 : 0);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::filterSwitch (bool on)
{
    return set (toneFilterSwitch, on ? 1 : 0);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::benderSwitch (bool on)
{
    return set (toneBender, on ? 1 : 0);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::envKeyTime (int v)
{
    return set (toneEnvKeyTime, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::level (int v)
{
    return set (toneLevel, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::envVelocityTime (int v)
{
    return set (toneEnvVelocityTime, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::velocityCurve (int v)
{
    return set (toneVelocityCurve, v);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::keyFollow (bool on)
{
    return set (toneKeyFollow, on ? 1 : 0);
}
MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::pressureSwitch (bool on)
{
    return set (tonePressureSwitch, on ? 1 : 0);
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::blocks (int bank, int firstBlock, int blockCount)
{
    // Only records where the wave lies. No samples move, so a tone given new blocks plays what
    // those blocks already hold.
    set (toneBank, bank);
    set (toneFirstBlock, firstBlock);
    return set (toneBlockCount, blockCount);
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::points (int start, int end, int loop)
{
    // Sample positions in the order start, end, loop. The default tone ends at samplesPerBlock -
    // 1, so the end counts as the last sample and not as one past it.
    set24 (toneStart, start);
    set24 (toneEnd, end);
    return set24 (toneLoop, loop);
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::subToneOf (int source)
{
    // Taken from the tone records, so source is a tone number and not a ROM tone index. The
    // location is copied as it is now: set up the source first, because later changes to its
    // blocks do not reach this tone. Start, end and loop points are left alone.
    const int sourceBase = toneOffset (source);
    set (toneSubFlag, 1);
    set (toneSource, source);
    return blocks (owner.peek (sourceBase + toneBank), owner.peek (sourceBase + toneFirstBlock),
                   owner.peek (sourceBase + toneBlockCount));
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::envelope (int sustainOffset,
                                                                          const std::vector<LevelRate>& envPoints,
                                                                          int sustainPoint, int endPoint)
{
    set (sustainOffset, sustainPoint);
    set (sustainOffset + 1, endPoint);
    for (int i = 0; i < 8; ++i)
    {
        // All eight slots are written, so points from an earlier, longer envelope do not survive;
        // points after the eighth are ignored. In the amp envelope at 0x33 the first pair goes to
        // 0x35 and 0x36 and the last to 0x43 and 0x44.
        const auto point = i < (int) envPoints.size() ? envPoints[(size_t) i] : LevelRate {};
        set (sustainOffset + 2 + 2 * i, point.first);
        set (sustainOffset + 3 + 2 * i, point.second);
    }
    return *this;
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::ampEnvelope (const std::vector<LevelRate>& p,
                                                                             int sustainPoint, int endPoint)
{
    return envelope (toneAmpSustain, p, sustainPoint, endPoint);
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::filterEnvelope (const std::vector<LevelRate>& p,
                                                                                int sustainPoint, int endPoint)
{
    return envelope (toneFilterSustain, p, sustainPoint, endPoint);
}

int MemoryImageBuilder::ToneWriter::spanStart() const
{
    // Counted from the start of the tone's bank, not of the image; waveSamples adds the bank's
    // offset.
    return get (toneFirstBlock) * samplesPerBlock;
}

int MemoryImageBuilder::ToneWriter::spanLength() const
{
    return get (toneBlockCount) * samplesPerBlock;
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::samples (const std::vector<float>& values)
{
    // Starts at the tone's first block and writes as many samples as values has. A shorter vector
    // leaves the rest of the span as it was, and a longer one runs on into the blocks after it.
    owner.waveSamples (get (toneBank), spanStart(), values);
    return *this;
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::sine (double periodSamples, float amplitude)
{
    // Fills the tone's whole span, so with a block count of 0 nothing is written.
    return samples (sineValues (spanLength(), periodSamples, amplitude));
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::sineHz (double hz, float amplitude)
{
    // The rate comes from the record, so call sampleRate before this. At 15000 Hz a 1000 Hz tone
    // has a period of 15 samples, at 30000 Hz one of 30. The root key plays no part.
    const double rate = get (toneRate) == 1 ? 15000.0 : 30000.0;
    return sine (rate / hz, amplitude);
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::dc (float value)
{
    return samples (std::vector<float> ((size_t) spanLength(), value));
}

MemoryImageBuilder::ToneWriter& MemoryImageBuilder::ToneWriter::ramp (float from, float to)
{
    return samples (rampValues (spanLength(), from, to));
}

//==============================================================================
MemoryImageBuilder::MemoryImageBuilder() : bytes ((size_t) imageSize, 0)
{
    // The rest of a new image is zeros, so patches, tones and parts that a test never asks for
    // stay blank.
    machine (Machine::W30);
}

MemoryImageBuilder& MemoryImageBuilder::machine (Machine m)
{
    const char* text = m == Machine::W30 ? "W-30    " : m == Machine::S550 ? "S550    " : "S-50    ";
    // Eight bytes are written so that a longer earlier text leaves nothing behind.
    writeText (bytes, machineTypeOffset, text, 8);
    return *this;
}

MemoryImageBuilder& MemoryImageBuilder::machineBytes (const std::string& fourBytes)
{
    // Replaces only the first four of the eight bytes that machine writes. Missing characters
    // become 0 here, not spaces.
    for (int i = 0; i < 4; ++i)
        poke (machineTypeOffset + i, i < (int) fourBytes.size() ? (uint8_t) fourBytes[(size_t) i] : 0);
    return *this;
}

MemoryImageBuilder::PatchWriter MemoryImageBuilder::patch (int p)
{
    PatchWriter writer (*this, patchOffset (p));
    // Defaults go in once per patch, so a second patch (p) can change one field and keep the
    // others. The first call clears the whole record, so raw pokes into it must come after.
    if (! patchesWritten[(size_t) p])
    {
        patchesWritten.set ((size_t) p);
        for (int i = 0; i < patchSize; ++i)
            poke (patchOffset (p) + i, 0);
        // Both key maps are filled with 0xFF because a cleared map would point each key at tone 0.
        // A test then maps just the keys it needs.
        writer.name ("PATCH" + std::to_string (p))
            .bendRange (2)
            .velocitySwitch (64)
            .mapA (0xFF)
            .mapB (0xFF)
            .level (127);
    }
    return writer;
}

namespace
{
void writeDefaultTone (MemoryImageBuilder::ToneWriter& writer, const std::string& name)
{
    // Pairs of level and rate. With sustain point 0 and end point 1 the envelope rises to 127,
    // holds there, then falls to 0 at rate 96.
    const std::vector<MemoryImageBuilder::LevelRate> riseAndSustain { { 127, 127 }, { 0, 96 } };
    // The empty record has to come first, since it clears all the fields that the following calls
    // set.
    writer.record ({})
        .name (name)
        .blocks (0, 0, 1)
        .rootKey (60)
        .points (0, MemoryImageBuilder::samplesPerBlock - 1, 0)
        .loopMode (0)
        .level (127)
        .cutoff (127)
        .velocityCurve (2)
        .keyFollow (true)
        .benderSwitch (true)
        .ampEnvelope (riseAndSustain, 0, 1)
        .filterEnvelope (riseAndSustain, 0, 1);
}
} // namespace

MemoryImageBuilder::ToneWriter MemoryImageBuilder::tone (int t)
{
    ToneWriter writer (*this, toneOffset (t), toneDirectory + directoryEntrySize * t);
    if (! tonesWritten[(size_t) t])
    {
        tonesWritten.set ((size_t) t);
        writeDefaultTone (writer, "TONE" + std::to_string (t));
        // A tone starts out naming itself as its source; subToneOf later replaces this with
        // another tone's number. ROM tones keep the 0 from the cleared record.
        writer.sourceTone (t);
    }
    return writer;
}

MemoryImageBuilder::ToneWriter MemoryImageBuilder::romTone (int i)
{
    ToneWriter writer (*this, romToneOffset (i), romToneDirectory + directoryEntrySize * i);
    // ROM tones share the written flags with the 32 ordinary tones, so ROM tone 0 uses flag 32.
    if (! tonesWritten[(size_t) (32 + i)])
    {
        tonesWritten.set ((size_t) (32 + i));
        writeDefaultTone (writer, "ROM" + std::to_string (i));
    }
    return writer;
}

MemoryImageBuilder& MemoryImageBuilder::part (int k, int channel, int patchNumber, int level)
{
    poke (partChannels + k, channel);
    poke (partPatches + k, patchNumber);
    return poke (partLevels + k, level);
}

MemoryImageBuilder& MemoryImageBuilder::memo (const std::string& text)
{
    // Rewrites all 60 characters, so nothing of an earlier memo remains. Text beyond that is
    // dropped.
    for (int i = 0; i < memoLength; ++i)
        poke (memoCharOffset (i), i < (int) text.size() ? (uint8_t) text[(size_t) i] : ' ');
    return *this;
}

MemoryImageBuilder& MemoryImageBuilder::waveSamples (int bank, int firstSample, const std::vector<float>& values)
{
    const int bankStart = waveBankA + bank * waveBankBytes;
    for (size_t n = 0; n < values.size(); ++n)
    {
        const int j = firstSample + (int) n;
        // Full scale is 2048, with rounding to the nearest step. 1.0 would be 2048 and is held at
        // 2047 (0x7FF), while -1.0 fits as -2048 (0x800). The mask leaves a 12-bit two's
        // complement number.
        const int v = std::clamp ((int) std::lround (values[n] * 2048.0f), -2048, 2047) & 0xFFF;
        // An even sample and the odd one after it share a triple: samples 2 and 3 both use the
        // bytes at 3 to 5 of the bank.
        uint8_t* triple = bytes.data() + bankStart + 3 * (j / 2);
        // Two 12-bit samples per 3 bytes: b0 = s0 high 8, b1 = s0 low 4 | s1 low 4, b2 = s1 high 8.
        if (j % 2 == 0)
        {
            triple[0] = (uint8_t) (v >> 4);
            // Only this sample's half of the shared byte changes, so a run may start or stop in
            // the middle of a pair. Samples 0x123 and 0x456 are stored as 12 36 45.
            triple[1] = (uint8_t) ((triple[1] & 0x0F) | ((v & 0x0F) << 4));
        }
        else
        {
            triple[2] = (uint8_t) (v >> 4);
            triple[1] = (uint8_t) ((triple[1] & 0xF0) | (v & 0x0F));
        }
    }
    return *this;
}

MemoryImageBuilder& MemoryImageBuilder::sine (int bank, int firstBlock, int blockCount, double periodSamples,
                                              float amplitude)
{
    // Addressed by bank and block without touching any tone record. The wave starts at phase 0 on
    // the first block and runs on through block borders.
    return waveSamples (bank, firstBlock * samplesPerBlock,
                        sineValues (blockCount * samplesPerBlock, periodSamples, amplitude));
}

MemoryImageBuilder& MemoryImageBuilder::dc (int bank, int firstBlock, int blockCount, float value)
{
    return waveSamples (bank, firstBlock * samplesPerBlock,
                        std::vector<float> ((size_t) (blockCount * samplesPerBlock), value));
}

MemoryImageBuilder& MemoryImageBuilder::ramp (int bank, int firstBlock, int blockCount, float from, float to)
{
    return waveSamples (bank, firstBlock * samplesPerBlock, rampValues (blockCount * samplesPerBlock, from, to));
}

MemoryImageBuilder& MemoryImageBuilder::poke (int offset, int value)
{
    // Keeps the low 8 bits, so -1 is stored as 0xFF and signed settings need no conversion by the
    // caller. The offset must lie inside the image.
    bytes[(size_t) offset] = (uint8_t) value;
    return *this;
}

MemoryImageBuilder& MemoryImageBuilder::poke (int offset, const std::vector<uint8_t>& values)
{
    // Overwrites in place and never grows the image, so the values must end within it. A tone
    // record changed this way does not update its directory entry.
    std::copy (values.begin(), values.end(), bytes.begin() + offset);
    return *this;
}

uint8_t MemoryImageBuilder::peek (int offset) const
{
    return bytes[(size_t) offset];
}

int MemoryImageBuilder::patchOffset (int p)
{
    return patchRecords + patchSize * p;
}
int MemoryImageBuilder::toneOffset (int t)
{
    return toneRecords + toneSize * t;
}
int MemoryImageBuilder::romToneOffset (int i)
{
    return romToneRecords + toneSize * i;
}

int MemoryImageBuilder::memoCharOffset (int i)
{
    if (i < 12)
        return memoHead + i;
    const int line = (i - 12) / 12;
    const int column = (i - 12) % 12;
    return memoLines + 4 * column + line;
}

std::vector<float> MemoryImageBuilder::sineValues (int count, double periodSamples, float amplitude)
{
    std::vector<float> values ((size_t) count);
    for (int n = 0; n < count; ++n)
        values[(size_t) n] = amplitude * (float) std::sin (twoPi * n / periodSamples);
    return values;
}

std::vector<float> MemoryImageBuilder::rampValues (int count, float from, float to)
{
    std::vector<float> values ((size_t) count);
    for (int n = 0; n < count; ++n)
        values[(size_t) n] = from + (to - from) * (float) n / (float) std::max (1, count - 1);
    return values;
}

std::vector<uint8_t> namedFloppy (const std::vector<std::string>& tones, const std::vector<std::string>& patches)
{
    MemoryImageBuilder b;
    for (int t = 0; t < (int) tones.size(); ++t)
        b.tone (t).name (tones[(size_t) t]).blocks (0, t, 1).sine (64.0);
    for (int p = 0; p < (int) patches.size(); ++p)
        b.patch (p).name (patches[(size_t) p]).mapA (0);
    return b.build();
}

} // namespace orvane::test
