#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test
{

/** Writes 737,280-byte memory images in the W-30 720K sound disk layout, for tests.

    A new builder holds an all-zero image with machine type "W-30" (bytes 4..11 "W-30    "):
    no named patch, no valid tone, an all-zero Part Set, an empty memo.

    Setters take ints and store the low byte (or bytes) unchecked, so tests can write
    out-of-range values on purpose (e.g. octave(-128), loopMode(9), rateByte(2)).

        MemoryImageBuilder b;
        b.tone (0).blocks (0, 0, 1).sine (64.0);      // playable default tone + sine of 64-sample period
        b.patch (0).name ("PIANO").mapA (0);          // every key of layer A plays tone 0
        auto image = b.build();
*/
class MemoryImageBuilder
{
public:
    static constexpr int imageSize = 737280;
    static constexpr int samplesPerBlock = 12288;
    static constexpr int blocksPerBank = 18;
    static constexpr int samplesPerBank = samplesPerBlock * blocksPerBank;

    enum class Machine
    {
        W30,
        S550,
        S50
    };

    /** One envelope point: (level, rate), both 0..127 on a well-formed disk. */
    using LevelRate = std::pair<int, int>;

    /** Edits one patch record in place. Keep it by value: `auto p = b.patch (0);` */
    class PatchWriter
    {
    public:
        PatchWriter& name (const std::string& text); // 12 characters, space padded
        PatchWriter& bendRange (int semitones);
        PatchWriter& pressureDepth (int depth);
        PatchWriter& structure (int structure); // 0 A only, 1 velocity switch, 2 crossfade, 3 mix, 4 unison
        PatchWriter& velocitySwitch (int threshold);
        PatchWriter& mapA (int tone);                 // all 109 keys
        PatchWriter& mapA (int lo, int hi, int tone); // MIDI keys lo..hi (12..120), inclusive
        PatchWriter& mapB (int tone);
        PatchWriter& mapB (int lo, int hi, int tone);
        PatchWriter& octave (int octave); // signed byte
        PatchWriter& level (int level);
        PatchWriter& detune (int cents); // signed byte
        PatchWriter& mixSensitivity (int sensitivity);
        PatchWriter& pressureAssign (int assign); // 0 vibrato, 1 level, 2 pitch up, 3 pitch down, 4 cutoff
        PatchWriter& retrigger (bool on);
        PatchWriter& outputAssign (int assign);    // 0..7 an output pair, 8 each tone's own
        PatchWriter& byte (int offset, int value); // raw byte of the 256-byte record

    private:
        friend class MemoryImageBuilder;
        PatchWriter (MemoryImageBuilder& owner, int recordOffset);
        PatchWriter& map (int keymapOffset, int lo, int hi, int tone);

        MemoryImageBuilder& owner;
        int base;
    };

    /** Edits one tone record (RAM or ROM) in place, keeping its directory entry in step.
        Keep it by value: `auto t = b.tone (0);` */
    class ToneWriter
    {
    public:
        ToneWriter& name (const std::string& text); // 8 characters, space padded
        ToneWriter& outputAssign (int output);
        ToneWriter& sourceTone (int tone);
        ToneWriter& subToneFlag (int flag);
        /** Sub tone of `source`: sets the flag and the source and copies its bank, first block and count. */
        ToneWriter& subToneOf (int source);
        ToneWriter& sampleRate (int hz); // 15000 writes rate byte 1, anything else 0 (30000 Hz)
        ToneWriter& rateByte (int value);
        ToneWriter& rootKey (int key);
        ToneWriter& blocks (int bank, int firstBlock, int blockCount);
        ToneWriter& points (int start, int end, int loop); // 24-bit, samples from the first block's start
        ToneWriter& loopMode (int mode);                   // 0 forward, 1 alternating, 2 one-shot, 3 reverse
        ToneWriter& lfoLevelDepth (int depth);
        ToneWriter& lfoRate (int rate);
        ToneWriter& lfoDelay (int delay);
        ToneWriter& lfoPitchDepth (int depth);
        ToneWriter& coarseTune (int semitones); // signed byte
        ToneWriter& fineTune (int cents);       // signed byte
        ToneWriter& cutoff (int cutoff);
        ToneWriter& resonance (int resonance);
        ToneWriter& filterKeyFollow (int follow); // signed byte
        ToneWriter& lfoFilterDepth (int depth);
        ToneWriter& filterEnvDepth (int depth);
        ToneWriter& filterEnvInvert (bool on);
        ToneWriter& filterSwitch (bool on);
        ToneWriter& benderSwitch (bool on);
        ToneWriter& envKeyTime (int follow);
        ToneWriter& level (int level);
        ToneWriter& envVelocityTime (int sensitivity);
        ToneWriter& velocityCurve (int curve);
        ToneWriter& keyFollow (bool on);
        /** Up to 8 points, the rest zero. Point 7's rate byte is also the pressure switch. */
        ToneWriter& ampEnvelope (const std::vector<LevelRate>& points, int sustainPoint, int endPoint);
        ToneWriter& filterEnvelope (const std::vector<LevelRate>& points, int sustainPoint, int endPoint);
        /** Byte 0x7C: also the filter envelope's eighth rate, so set it after filterEnvelope. */
        ToneWriter& pressureSwitch (bool on);
        ToneWriter& byte (int offset, int value);               // raw byte of the 128-byte record
        ToneWriter& record (const std::vector<uint8_t>& bytes); // raw record, zero padded to 128

        /** Waves written into this tone's own span (bank, first block, block count as recorded). */
        ToneWriter& sine (double periodSamples, float amplitude = 0.5f);
        ToneWriter& sineHz (double hz, float amplitude = 0.5f); // at the tone's recorded sample rate
        ToneWriter& dc (float value);
        ToneWriter& ramp (float from, float to);
        ToneWriter& samples (const std::vector<float>& values); // from the span's first sample

    private:
        friend class MemoryImageBuilder;
        ToneWriter (MemoryImageBuilder& owner, int recordOffset, int directoryOffset);
        ToneWriter& envelope (int sustainOffset, const std::vector<LevelRate>& points, int sustainPoint, int endPoint);
        ToneWriter& set (int offset, int value);
        ToneWriter& set24 (int offset, int value);
        int get (int offset) const;
        int spanStart() const; // first sample of the span in its bank
        int spanLength() const;

        MemoryImageBuilder& owner;
        int base;
        int directory;
    };

    MemoryImageBuilder();

    MemoryImageBuilder& machine (Machine machine);
    MemoryImageBuilder& machineBytes (const std::string& fourBytes); // raw bytes 4..7

    /** The first call for a record writes a complete default record; later calls edit it.
        Default patch: name "PATCH<p>", bend 2, structure 0, velocity switch 64, empty keymaps
        (0xFF), octave 0, level 127, output 0; all else zero. */
    PatchWriter patch (int p);

    /** Default tone, valid and playable: name "TONE<t>", bank A, block 0, 1 block, 30000 Hz,
        root key 60, points 0..12287 loop 0, forward loop, level 127, cutoff 127, velocity curve 2,
        key follow and bender on, filter off; both envelopes rise to 127 at rate 127, sustain at
        point 0 and fall to 0 at rate 96 after release (end point 1). */
    ToneWriter tone (int t);

    /** ROM-tone record i (tone number 32 + i), same default record as a RAM tone. */
    ToneWriter romTone (int i);

    /** Part Set part k (0..7); channel -1 writes 0xFF (off). */
    MemoryImageBuilder& part (int k, int channel, int patch, int level);

    /** The 60-character memo, in memo order, space padded. */
    MemoryImageBuilder& memo (const std::string& text);

    /** Samples (v in -1..2047/2048, rounded to 12 bits and clamped) from sample `firstSample` of a bank. */
    MemoryImageBuilder& waveSamples (int bank, int firstSample, const std::vector<float>& values);
    MemoryImageBuilder& sine (int bank, int firstBlock, int blockCount, double periodSamples, float amplitude = 0.5f);
    MemoryImageBuilder& dc (int bank, int firstBlock, int blockCount, float value);
    MemoryImageBuilder& ramp (int bank, int firstBlock, int blockCount, float from, float to);

    MemoryImageBuilder& poke (int offset, int value);
    MemoryImageBuilder& poke (int offset, const std::vector<uint8_t>& bytes);
    uint8_t peek (int offset) const;

    const std::vector<uint8_t>& image() const { return bytes; }
    std::vector<uint8_t> build() const { return bytes; }

    static int patchOffset (int p);
    static int toneOffset (int t);
    static int romToneOffset (int i);
    static int memoCharOffset (int i); // byte holding memo character i

private:
    static std::vector<float> sineValues (int count, double periodSamples, float amplitude);
    static std::vector<float> rampValues (int count, float from, float to);

    std::vector<uint8_t> bytes;
    std::bitset<16> patchesWritten;
    std::bitset<96> tonesWritten; // RAM tones 0..31, then ROM tones
};

/** A floppy whose tones and patches carry the given names, in slot order: tone n plays a sine
    from block n of bank A, every patch plays tone 1. */
std::vector<uint8_t> namedFloppy (const std::vector<std::string>& tones, const std::vector<std::string>& patches = {});

} // namespace orvane::test
