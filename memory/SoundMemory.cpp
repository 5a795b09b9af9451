/*
 * Turns a raw image into bounded tone, patch and part structures, and on request into float
 * samples. Both SoundMemory factories go through decoded, which copies the image and then decodes
 * that copy; readNames runs the same tone and patch helpers directly on the caller's bytes. Tones
 * must be decoded before patches, because a patch's used flag looks up which tones are present,
 * and the wave banks must have their final size before tones point into them. Odd parameter bytes
 * are limited or replaced by a default; an image is refused only for its size or for having no
 * playable RAM tone.
 */
#include "memory/SoundMemory.h"

#include <algorithm>

namespace orvane::memory
{

namespace
{
// The byte is unsigned, so only the upper limit needs checking: 200 with a maximum of 127 becomes
// 127.
int clampByte (uint8_t value, int maximum)
{
    return std::min ((int) value, maximum);
}
// Reads the byte as two's complement: 0xFE becomes -2.
int signedByte (uint8_t value)
{
    return (int) (int8_t) value;
}

constexpr int maxLevel = 127;
constexpr int maxEnvelopePoint = 7;
constexpr int maxBendRange = 12; // semitones
constexpr int maxStructure = 4;
constexpr int minOctave = -2;
constexpr int maxOctave = 2;
constexpr int maxPressureAssign = 4;
constexpr int toneOwnOutputs = 8; // patch output assignment: each tone's own
constexpr int maxToneOutput = 7;
constexpr int maxLoopMode = 3;
constexpr int maxVelocityCurve = 5;
constexpr int maxPartPatch = 15;
constexpr int midiChannels = 16;
constexpr uint8_t halfRateByte = 1;

const char* const
    noSampleDataError = "No sample data found on this disk. It may be a system (OS) disk or an unsupported format.";
const char* const notAnImageError = "Not a 720K disk image";
const char* const romToneMachine = "W-30";

/** Decodes the 32 RAM tone records and decides which of them play; returns how many do.
        Wave pointers are the caller's: the name reader has no samples. */
int decodeRamTones (const uint8_t* bytes, std::array<Tone, 32>& tones)
{
    using namespace layout;
    int present = 0;
    for (int t = 0; t < toneCount; ++t)
    {
        auto& tone = tones[(size_t) t];
        const uint8_t* record = bytes + toneOffset (t);
        // Decoded even when the record is not valid, so the fields are filled while present keeps
        // its default false. The array must therefore arrive freshly constructed, as present is
        // not cleared here.
        tone.decode (record);
        if (! isToneRecordValid (record))
            continue;

        // The end point is inclusive, so two blocks (24,576 samples) limit it to 24,575. End,
        // start and loop are bounded in that order, each by the ones before; std::clamp also needs
        // its low bound not above its high one.
        tone.endPoint = std::min (tone.endPoint, tone.blockCount * samplesPerBlock - 1);
        tone.startPoint = std::min (tone.startPoint, tone.endPoint);
        tone.loopPoint = std::clamp (tone.loopPoint, tone.startPoint, tone.endPoint);
        // A start at or past the end has collapsed onto it by now, leaving a single sample, and
        // such a tone does not play.
        tone.present = tone.startPoint < tone.endPoint;
        present += tone.present ? 1 : 0;
    }
    return present;
}

// Needs the tones already decoded, because the used flag reads their present flags.
void decodePatch (Patch& patch, const uint8_t* record, const std::array<Tone, 32>& tones, bool hasRomTones)
{
    using namespace layout;
    patch.name = decodeText (record + patchByte::name, patchByte::nameLength);
    patch.bendRange = clampByte (record[patchByte::bendRange], maxBendRange);
    patch.structure = (uint8_t) clampByte (record[patchByte::structure], maxStructure);
    patch.velocitySwitch = clampByte (record[patchByte::velocitySwitch], maxLevel);
    // Keymap bytes are copied unchanged, including values that stand for no tone; toneForKey
    // filters those on lookup.
    std::copy_n (record + patchByte::keymapA, keymapLength, patch.keymapA);
    std::copy_n (record + patchByte::keymapB, keymapLength, patch.keymapB);
    // The sign is taken before the limit: 0xFF becomes -1, while 0x05 becomes 2.
    patch.octave = std::clamp (signedByte (record[patchByte::octave]), minOctave, maxOctave);
    patch.level = clampByte (record[patchByte::level], maxLevel);
    patch.detune = signedByte (record[patchByte::detune]);
    patch.pressureDepth = clampByte (record[patchByte::pressureDepth], maxLevel);
    patch.pressureAssign = clampByte (record[patchByte::pressureAssign], maxPressureAssign);
    patch.mixSensitivity = clampByte (record[patchByte::mixSensitivity], maxLevel);
    patch.retrigger = record[patchByte::retrigger] != 0;
    // Falls back to 0 instead of clamping, since clamping to 8 would turn a bad byte into the
    // setting "each tone's own".
    patch.outputAssign = record[patchByte::outputAssign] > toneOwnOutputs ? 0 : record[patchByte::outputAssign];

    // Only layer A decides whether a patch is in use.
    patch.used = ! patch.name.empty()
                 && std::any_of (patch.keymapA, patch.keymapA + keymapLength,
                                 [&] (uint8_t e)
                                 {
                                     // RAM entries count only when their tone is present. ROM
                                     // entries count on the machine type alone, without a look at
                                     // their records, which lets readNames do without them.
                                     if (e < firstRomTone)
                                         return tones[e].present;
                                     return hasRomTones && e < noToneFrom;
                                 });
}
} // namespace

// Shared by the amplifier and filter envelopes, which differ only in their offsets.
EnvelopeParams decodeEnvelope (const uint8_t* record, int sustainOffset, int endOffset, int firstPairOffset)
{
    EnvelopeParams envelope;
    for (int n = 0; n < 8; ++n)
    {
        // Levels and rates alternate, so point 3 has its level at firstPairOffset + 6 and its rate
        // at + 7.
        envelope.level[n] = (uint8_t) clampByte (record[firstPairOffset + 2 * n], maxLevel);
        envelope.rate[n] = (uint8_t) clampByte (record[firstPairOffset + 2 * n + 1], maxLevel);
    }
    envelope.endPoint = clampByte (record[endOffset], maxEnvelopePoint);
    // Must follow the end point, which bounds it: end byte 3 with sustain byte 6 gives a sustain
    // point of 3.
    envelope.sustainPoint = std::min ((int) record[sustainOffset], envelope.endPoint);
    return envelope;
}

//==============================================================================
int Patch::toneForKey (int key, bool layerB) const
{
    // Keeps the index inside the 109 entries: key 12 is entry 0, key 60 entry 48, and key 120 the
    // last.
    if (key < layout::lowestKey || key > layout::highestKey)
        return -1;

    const int tone = (layerB ? keymapB : keymapA)[key - layout::lowestKey];
    // The number may be a ROM tone (32..95) or a RAM tone that is not present, so callers look it
    // up with getTone and check it.
    return tone < layout::noToneFrom ? tone : -1;
}

bool isPatchUsed (const Patch& patch)
{
    return patch.used;
}

//==============================================================================
void Tone::decode (const uint8_t* record)
{
    using namespace layout;

    name = decodeText (record + toneByte::name, toneByte::nameLength);
    // An out-of-range output becomes 0, not the nearest valid one.
    outputAssign = record[toneByte::outputAssign] > maxToneOutput ? 0 : record[toneByte::outputAssign];
    // Kept as read, 0..255, so it needs a range check before it indexes the tones.
    sourceTone = record[toneByte::sourceTone];
    subTone = record[toneByte::subTone] != 0;
    // Only byte value 1 selects 15 kHz; any other value reads as 30 kHz.
    sampleRate = record[toneByte::sampleRate] == halfRateByte ? 15000.0 : 30000.0;
    rootKey = clampByte (record[toneByte::rootKey], maxLevel);
    waveBank = record[toneByte::waveBank];
    firstBlock = record[toneByte::firstBlock];
    blockCount = record[toneByte::blockCount];
    // The three points are stored as read. decodeRamTones bounds them afterwards for valid RAM
    // tones; ROM tones keep them unbounded.
    startPoint = read24 (record + toneByte::startPoint);
    endPoint = read24 (record + toneByte::endPoint);
    loopPoint = read24 (record + toneByte::loopPoint);
    loopMode = (uint8_t) clampByte (record[toneByte::loopMode], maxLoopMode);
    lfoLevelDepth = record[toneByte::lfoLevelDepth];
    lfoRate = record[toneByte::lfoRate];
    lfoDelay = record[toneByte::lfoDelay];
    lfoPitchDepth = record[toneByte::lfoPitchDepth];
    coarseTune = signedByte (record[toneByte::coarseTune]);
    fineTune = signedByte (record[toneByte::fineTune]);
    cutoff = clampByte (record[toneByte::cutoff], maxLevel);
    resonance = clampByte (record[toneByte::resonance], maxLevel);
    filterKeyFollow = signedByte (record[toneByte::filterKeyFollow]);
    lfoFilterDepth = record[toneByte::lfoFilterDepth];
    filterEnvDepth = clampByte (record[toneByte::filterEnvDepth], maxLevel);
    filterEnvInvert = record[toneByte::filterEnvInvert] != 0;
    filterSwitch = record[toneByte::filterSwitch] != 0;
    benderSwitch = record[toneByte::benderSwitch] != 0;
    ampEnvelope = decodeEnvelope (record, toneByte::ampSustain, toneByte::ampEnd, toneByte::ampPairs);
    envKeyTime = record[toneByte::envKeyTime];
    level = clampByte (record[toneByte::level], maxLevel);
    envVelocityTime = record[toneByte::envVelocityTime];
    velocityCurve = clampByte (record[toneByte::velocityCurve], maxVelocityCurve);
    keyFollow = record[toneByte::keyFollow] != 0;
    filterEnvelope = decodeEnvelope (record, toneByte::filterSustain, toneByte::filterEnd, toneByte::filterPairs);
    pressureSwitch = record[toneByte::pressureSwitch] != 0;
}

//==============================================================================
std::unique_ptr<SoundMemory> SoundMemory::fromImage (const std::vector<uint8_t>& image, std::string& error,
                                                     bool allowEmpty)
{
    return decoded (image, error, allowEmpty, true);
}

std::unique_ptr<SoundMemory> SoundMemory::recordsFromImage (const std::vector<uint8_t>& image, std::string& error,
                                                            bool allowEmpty)
{
    return decoded (image, error, allowEmpty, false);
}

std::unique_ptr<SoundMemory> SoundMemory::decoded (const std::vector<uint8_t>& image, std::string& error,
                                                   bool allowEmpty, bool withSamples)
{
    if (image.size() != (size_t) layout::imageSize)
    {
        error = notAnImageError;
        return nullptr;
    }

    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<SoundMemory> memory (new SoundMemory());
    // The copy comes first because decode reads the member, not the caller's vector. The caller
    // may change its image afterwards without affecting this object.
    memory->image = image;
    // On refusal decode has set the error and the half-filled object is freed here; on success the
    // error string is left untouched.
    if (! memory->decode (error, allowEmpty, withSamples))
        return nullptr;
    return memory;
}

std::optional<MemoryNames> readNames (const std::vector<uint8_t>& image, std::string& error)
{
    using namespace layout;
    // Compares with the offset where the wave banks begin, so both a cut image and a full one
    // pass, unlike the exact size decoded asks for.
    if (image.size() < (size_t) waveBanks)
    {
        error = notAnImageError;
        return std::nullopt;
    }

    const uint8_t* bytes = image.data();
    std::array<Tone, toneCount> tones;
    if (decodeRamTones (bytes, tones) == 0)
    {
        error = noSampleDataError;
        return std::nullopt;
    }

    const bool hasRomTones = machineType (bytes) == romToneMachine;
    MemoryNames names;
    for (int p = 0; p < patchCount; ++p)
    {
        Patch patch;
        decodePatch (patch, bytes + patchOffset (p), tones, hasRomTones);
        // An unused patch leaves its entry empty rather than closing the gap, so the index remains
        // the patch number.
        if (patch.used)
            names.patches[(size_t) p] = patch.name;
    }
    for (int t = 0; t < toneCount; ++t)
        if (tones[(size_t) t].present)
            names.tones[(size_t) t] = tones[(size_t) t].name;
    return names;
}

// Maps one number range onto two arrays: 40 gives romTones[8]. A non-null result does not mean the
// tone can play; present and wave tell that.
const Tone* SoundMemory::getTone (int index) const
{
    if (index >= 0 && index < layout::firstRomTone)
        return &tones[(size_t) index];
    if (index >= layout::firstRomTone && index < layout::noToneFrom)
        return &romTones[(size_t) (index - layout::firstRomTone)];
    return nullptr;
}

int SoundMemory::countUsedPatches() const
{
    return (int) std::count_if (patches.begin(), patches.end(), isPatchUsed);
}

bool SoundMemory::decode (std::string& error, bool allowEmpty, bool withSamples)
{
    using namespace layout;
    const uint8_t* bytes = image.data();

    // The qualifier is needed: inside the class the plain name means the member being assigned.
    machineType = layout::machineType (bytes);

    uint8_t memoText[memoLength];
    // The memo characters do not lie in reading order, so they are gathered through memoOffset
    // before decodeText sees them as one text.
    for (int i = 0; i < memoLength; ++i)
        memoText[i] = bytes[memoOffset (i)];
    memo = decodeText (memoText, memoLength);

    for (int k = 0; k < partCount; ++k)
    {
        auto& part = partSet[(size_t) k];
        const int channel = bytes[partChannels + k];
        const int patch = bytes[partPatches + k];
        // Channel bytes of 16 and above switch the part off.
        part.channel = channel < midiChannels ? channel : -1;
        part.patch = patch > maxPartPatch ? 0 : patch;
        part.level = clampByte (bytes[partLevels + k], maxLevel);
    }
    // Comes after the loop because it overwrites what the loop decoded. Part 3 then gets channel
    // 3, patch 3 and level 127; a single nonzero byte in the set keeps the decoded values.
    if (std::all_of (bytes + partSetBytes, bytes + partSetBytes + partSetLength, [] (uint8_t b) { return b == 0; }))
        for (int k = 0; k < partCount; ++k)
            partSet[(size_t) k] = { k, k, maxLevel };

    for (int bank = 0; bank < (withSamples ? bankCount : 0); ++bank)
    {
        // This is the member array, not the layout offset of the same name that readNames compares
        // with.
        auto& samples = waveBanks[bank];
        // The new elements hold no defined value until the loop below has written them. Tones
        // later point into this buffer, so it must not be resized again.
        samples.resize ((size_t) samplesPerBank);
        // Pair by pair, without a branch per sample: every decode runs this for 442,368 samples.
        const uint8_t* triple = bytes + waveBankOffset (bank);
        // Three bytes hold two 12-bit samples, so 221,184 samples take 331,776 bytes. The count
        // per bank must be even, or the second write would pass the end.
        for (size_t j = 0; j < (size_t) samplesPerBank; j += 2, triple += 3)
        {
            samples[j] = sampleToFloat (firstOfPair (triple));
            samples[j + 1] = sampleToFloat (secondOfPair (triple));
        }
    }

    const int presentTones = decodeRamTones (bytes, tones);
    for (auto& tone : tones)
    {
        if (tone.present && withSamples)
        {
            // A first block of 3 starts at sample 36,864 of its bank. Tones with the same span
            // share the same samples, and start, end and loop points count from this address.
            tone.wave = waveBanks[tone.waveBank].data() + tone.firstBlock * samplesPerBlock;
            tone.waveLength = tone.blockCount * samplesPerBlock;
        }
    }

    hasRomTones = machineType == romToneMachine;

    for (int i = 0; i < romToneCount; ++i)
    {
        auto& tone = romTones[(size_t) i];
        // Set on every machine; without ROM tones the other fields keep their defaults. Nothing
        // here sets present for a ROM tone.
        tone.romTone = true;
        if (hasRomTones)
            tone.decode (bytes + romToneOffset (i));
    }

    for (int p = 0; p < patchCount; ++p)
        decodePatch (patches[(size_t) p], bytes + patchOffset (p), tones, hasRomTones);

    // With allowEmpty, an image without playable tones still yields its memo, parts and patches.
    if (presentTones == 0 && ! allowEmpty)
    {
        error = noSampleDataError;
        return false;
    }
    return true;
}

} // namespace orvane::memory
