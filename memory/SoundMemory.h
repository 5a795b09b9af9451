#pragma once

#include "memory/DiskLayout.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::memory
{

struct PartSetEntry
{
    int channel = -1; // -1 off, else 0..15
    int patch = 0;    // 0..15
    int level = 127;  // 0..127
};

struct EnvelopeParams
{
    uint8_t level[8] {}; // 0..127
    uint8_t rate[8] {};  // 0..127
    int sustainPoint = 0;
    int endPoint = 1; // 0..7, sustainPoint never above it
};

/** Sustain byte, end byte and 8 (level, rate) pairs of a tone record, clamped. */
EnvelopeParams decodeEnvelope (const uint8_t* record, int sustainOffset, int endOffset, int firstPairOffset);

struct Patch
{
    std::string name;
    int bendRange = 2; // semitones
    uint8_t structure = 0;
    int velocitySwitch = 64;
    uint8_t keymapA[109] {}; // entry i for MIDI key 12 + i
    uint8_t keymapB[109] {};
    int octave = 0;
    int level = 127;
    int detune = 0; // cents
    int pressureDepth = 0;
    int pressureAssign = 0;
    int mixSensitivity = 0;
    bool retrigger = false;
    int outputAssign = 0; // 0..7 an output pair, 8 each tone's own
    bool used = false;

    /** Tone number the key plays in a layer, or -1. */
    int toneForKey (int key, bool layerB) const;
};

bool isPatchUsed (const Patch& patch);

struct Tone
{
    std::string name;
    bool present = false;
    bool romTone = false;
    bool subTone = false;
    int sourceTone = 0;
    double sampleRate = 30000.0; // Hz
    int rootKey = 60;
    int waveBank = 0;
    int firstBlock = 0;
    int blockCount = 0;
    int startPoint = 0; // samples from the first sample of the first block
    int endPoint = 0;
    int loopPoint = 0;
    uint8_t loopMode = 2; // 0 forward, 1 alternating, 2 one-shot, 3 reverse
    int coarseTune = 0;   // semitones
    int fineTune = 0;     // cents
    bool keyFollow = true;
    bool benderSwitch = true;
    bool pressureSwitch = true;
    int level = 127;
    int velocityCurve = 2;
    int envVelocityTime = 0;
    int envKeyTime = 0;
    int lfoRate = 0;
    int lfoDelay = 0;
    int lfoPitchDepth = 0;
    int lfoLevelDepth = 0;
    int lfoFilterDepth = 0;
    bool filterSwitch = false;
    int cutoff = 127;
    int resonance = 0;
    int filterKeyFollow = 0;
    int filterEnvDepth = 0;
    bool filterEnvInvert = false;
    EnvelopeParams ampEnvelope;
    EnvelopeParams filterEnvelope;
    int outputAssign = 0;
    const float* wave = nullptr; // into the owning memory's wave banks
    int waveLength = 0;          // samples

    /** Fills the fields of one 128-byte record; leaves present and romTone alone. */
    void decode (const uint8_t* record);
};

/** Leaves a resized vector's new elements unset: the decoder writes every sample of a bank,
    and zero-filling 1.7 MB first doubled the cost of showing a disk. */
template <typename T>
struct UninitialisedAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };

    template <typename U>
    void construct (U* p) noexcept
    {
        ::new ((void*) p) U;
    }
};

using WaveBank = std::vector<float, UninitialisedAllocator<float>>;

/** The decoded, immutable form of one memory image. Tones point into its own
    wave banks, so it is never copied or moved. */
class SoundMemory
{
public:
    static std::unique_ptr<SoundMemory> fromImage (const std::vector<uint8_t>& image, std::string& error,
                                                   bool allowEmpty);
    /** As fromImage, with the wave banks left empty and no tone pointing into them: what a
        disk holds, to show, never to play. Unpacking the 3.5 MB of samples was most of the
        cost of showing a disk. */
    static std::unique_ptr<SoundMemory> recordsFromImage (const std::vector<uint8_t>& image, std::string& error,
                                                          bool allowEmpty);

    const Tone* getTone (int index) const;
    int countUsedPatches() const;

    std::string memo;
    std::string machineType;
    std::array<Patch, 16> patches;
    std::array<Tone, 32> tones;
    std::array<Tone, 64> romTones;
    std::array<PartSetEntry, 8> partSet;
    bool hasRomTones = false;
    std::vector<uint8_t> image;
    WaveBank waveBanks[2];

    SoundMemory (const SoundMemory&) = delete;
    SoundMemory& operator= (const SoundMemory&) = delete;
    SoundMemory (SoundMemory&&) = delete;
    SoundMemory& operator= (SoundMemory&&) = delete;
    ~SoundMemory() = default;

private:
    SoundMemory() = default;
    static std::unique_ptr<SoundMemory> decoded (const std::vector<uint8_t>& image, std::string& error, bool allowEmpty,
                                                 bool withSamples);
    bool decode (std::string& error, bool allowEmpty, bool withSamples);
};

/** The names a library search finds on a memory image: each patch in use and each RAM tone
    present, empty otherwise. Read without unpacking the 3.5 MB of samples. */
struct MemoryNames
{
    std::array<std::string, 16> patches;
    std::array<std::string, 32> tones;
};

/** The same rules as SoundMemory::fromImage without empty memories: nothing, with the
    decoder's error, where it would refuse the image. Reads only the bytes before the wave
    banks, so an image cut there is enough. */
std::optional<MemoryNames> readNames (const std::vector<uint8_t>& image, std::string& error);

} // namespace orvane::memory
