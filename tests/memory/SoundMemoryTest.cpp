/*
 * Checks how a 720K disk image is decoded into parts, memo, patches, tones and sample banks. The
 * tests poke raw or out-of-range values into an image, decode it, and look at which are clamped,
 * which fall back to a default and which make a record unusable. Whether a tone is present decides
 * whether it gets a wave pointer, and together with the patch name and layer A's keymap it decides
 * whether a patch counts as used. The last test holds the full decoder, the decoder without
 * samples and the name reader against each other, since they have to agree on the same image.
 */
#include "memory/SoundMemory.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

#include <random>

using namespace orvane::memory;
using orvane::test::MemoryImageBuilder;

namespace
{
const char* const
    noSampleData = "No sample data found on this disk. It may be a system (OS) disk or an unsupported format.";

// Empty images are allowed by default, so a test about records needs no playable tone. A failure
// is reported here along with the decoder's error, but null is still returned, so a caller has to
// check before using the result.
std::unique_ptr<SoundMemory> decodeImage (const MemoryImageBuilder& b, bool allowEmpty = true)
{
    std::string error;
    auto memory = SoundMemory::fromImage (b.image(), error, allowEmpty);
    EXPECT_NE (memory, nullptr) << error;
    return memory;
}
} // namespace

TEST (SoundMemory, RejectsImagesThatAreNot720K)
{
    // The right size is 720 * 1024 = 737280 bytes. One byte less, one byte more and an empty
    // vector must all be refused, even though empty disks are allowed.
    for (size_t size : { (size_t) 737279, (size_t) 737281, (size_t) 0 })
    {
        std::string error;
        EXPECT_EQ (SoundMemory::fromImage (std::vector<uint8_t> (size), error, true), nullptr);
        EXPECT_EQ (error, "Not a 720K disk image");
    }
}

TEST (SoundMemory, ImageWithoutPresentToneNeedsAllowEmpty)
{
    MemoryImageBuilder b;
    b.tone (0).points (500, 500, 500); // valid record, but nothing to play
    b.patch (0).mapA (0);

    std::string error;
    EXPECT_EQ (SoundMemory::fromImage (b.image(), error, false), nullptr);
    EXPECT_EQ (error, noSampleData);

    // A successful decode must not write to the error string, so the marker has to be still there
    // afterwards.
    error = "untouched";
    auto memory = SoundMemory::fromImage (b.image(), error, true);
    ASSERT_NE (memory, nullptr);
    EXPECT_EQ (error, "untouched");
    EXPECT_EQ (memory->image, b.image());
    EXPECT_EQ (memory->machineType, "W-30");
    EXPECT_EQ (memory->countUsedPatches(), 0);
    for (const auto& tone : memory->tones)
        EXPECT_FALSE (tone.present);
    // A bank holds 18 blocks of 12288 samples, 221184 in total. Both banks are decoded at full
    // size even when no tone is present.
    ASSERT_EQ (memory->waveBanks[0].size(), 221184u);
    ASSERT_EQ (memory->waveBanks[1].size(), 221184u);

    // The end point now lies after the start point, so the tone is present and the image passes
    // without the allowance for empty disks.
    b.tone (0).points (0, 500, 0);
    EXPECT_NE (SoundMemory::fromImage (b.image(), error, false), nullptr);
}

TEST (SoundMemory, DecodesPartSetWithClamps)
{
    MemoryImageBuilder b;
    b.part (0, 3, 5, 100).part (1, 16, 16, 128).part (2, -1, 255, 255).part (7, 15, 15, 0);
    auto memory = decodeImage (b);
    ASSERT_NE (memory, nullptr);

    // Out-of-range values do not share one rule: channel 16 becomes -1, patch 16 becomes 0 and
    // level 128 is limited to 127. The parts not set here read as plain zeros, because other bytes
    // of the part set are not zero.
    const PartSetEntry expected[] = { { 3, 5, 100 }, { -1, 0, 127 }, { -1, 0, 127 }, { 0, 0, 0 },
                                      { 0, 0, 0 },   { 0, 0, 0 },    { 0, 0, 0 },    { 15, 15, 0 } };
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (memory->partSet[(size_t) k].channel, expected[k].channel) << k;
        EXPECT_EQ (memory->partSet[(size_t) k].patch, expected[k].patch) << k;
        EXPECT_EQ (memory->partSet[(size_t) k].level, expected[k].level) << k;
    }
}

TEST (SoundMemory, AllZeroPartSetReadsAsOnePartPerChannel)
{
    // A part set of 34 zero bytes is taken as not filled in: part k then gets channel k, patch k
    // and level 127. The memo begins right behind it and must not influence that decision.
    MemoryImageBuilder zeros;
    zeros.memo ("MEMO RIGHT AFTER THE PART SET"); // 0x10C33 is outside the 34 bytes
    auto memory = decodeImage (zeros);
    ASSERT_NE (memory, nullptr);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (memory->partSet[(size_t) k].channel, k);
        EXPECT_EQ (memory->partSet[(size_t) k].patch, k);
        EXPECT_EQ (memory->partSet[(size_t) k].level, 127);
    }

    // These two bytes belong to the 34 but show up in no decoded field. A single non-zero one is
    // enough to turn the defaults off, so the zeros of the other bytes are taken literally.
    for (int undecoded : { 0x10C21, 0x10C2A })
    {
        MemoryImageBuilder b;
        b.poke (undecoded, 1);
        auto m = decodeImage (b);
        ASSERT_NE (m, nullptr);
        for (const auto& part : m->partSet)
        {
            EXPECT_EQ (part.channel, 0);
            EXPECT_EQ (part.patch, 0);
            EXPECT_EQ (part.level, 0);
        }
    }
}

TEST (SoundMemory, DecodesMemoInMemoOrder)
{
    MemoryImageBuilder b;
    // The characters land at positions 0, 12, 13, 24 and 59. After the first twelve, neighbours on
    // a line are four bytes apart and the lines one byte apart.
    b.poke (0x10C33, 'A').poke (0x10C3F, 'B').poke (0x10C43, 'C').poke (0x10C40, 'D').poke (0x10C6E, 'E');
    b.poke (0x10C34, 0x07); // unprintable reads as a space
    auto memory = decodeImage (b);
    ASSERT_NE (memory, nullptr);
    // The E in the last position keeps the text at its full 60 characters, since only trailing
    // spaces are cut. The bytes left at zero in between read as spaces.
    ASSERT_EQ (memory->memo.size(), 60u);
    EXPECT_EQ (memory->memo[0], 'A');
    EXPECT_EQ (memory->memo[1], ' ');
    EXPECT_EQ (memory->memo[12], 'B');
    EXPECT_EQ (memory->memo[13], 'C');
    EXPECT_EQ (memory->memo[24], 'D');
    EXPECT_EQ (memory->memo[59], 'E');

    MemoryImageBuilder trailing;
    trailing.memo ("HELLO");
    EXPECT_EQ (decodeImage (trailing)->memo, "HELLO");
}

TEST (SoundMemory, DecodesPatchFields)
{
    // The values lie within their ranges and mostly differ from one another, so a field read from
    // the wrong offset is likely to be noticed.
    MemoryImageBuilder b;
    b.patch (0)
        .name ("BRASS")
        .bendRange (7)
        .pressureDepth (90)
        .structure (3)
        .velocitySwitch (100)
        .octave (-1)
        .level (99)
        .detune (-10)
        .mixSensitivity (55)
        .pressureAssign (2)
        .retrigger (true)
        .outputAssign (8)
        .mapA (12, 60, 4)
        .mapB (61, 120, 33);
    // These values are out of range, apart from the retrigger switch. The stored octave 0x80 is
    // -128 as a signed byte.
    b.patch (1)
        .bendRange (0xFF)
        .pressureDepth (0xFF)
        .structure (9)
        .velocitySwitch (200)
        .octave (0x80)
        .level (200)
        .mixSensitivity (128)
        .pressureAssign (7)
        .retrigger (false)
        .outputAssign (9);
    b.patch (2).octave (3);
    auto memory = decodeImage (b);
    ASSERT_NE (memory, nullptr);

    const auto& p = memory->patches[0];
    EXPECT_EQ (p.name, "BRASS");
    EXPECT_EQ (p.bendRange, 7);
    EXPECT_EQ (p.pressureDepth, 90);
    EXPECT_EQ (p.structure, 3);
    EXPECT_EQ (p.velocitySwitch, 100);
    EXPECT_EQ (p.octave, -1);
    EXPECT_EQ (p.level, 99);
    EXPECT_EQ (p.detune, -10);
    EXPECT_EQ (p.mixSensitivity, 55);
    EXPECT_EQ (p.pressureAssign, 2);
    EXPECT_TRUE (p.retrigger);
    EXPECT_EQ (p.outputAssign, 8);
    EXPECT_EQ (p.keymapA[0], 4);
    // The keymap index is the key minus 12, so key 60 is index 48 and key 61, which layer A does
    // not map, is index 49 and reads 0xFF. Layer B's last key, 120, is index 108.
    EXPECT_EQ (p.keymapA[48], 4);
    EXPECT_EQ (p.keymapA[49], 0xFF);
    EXPECT_EQ (p.keymapB[49], 33);
    EXPECT_EQ (p.keymapB[108], 33);

    // Most values stop at the nearest limit: bend range 255 becomes 12, and octave -128 becomes
    // -2. The output is different, as 9 falls back to 0 and not to the highest valid output, 8.
    const auto& clamped = memory->patches[1];
    EXPECT_EQ (clamped.bendRange, 12);
    EXPECT_EQ (clamped.pressureDepth, 127);
    EXPECT_EQ (clamped.structure, 4);
    EXPECT_EQ (clamped.velocitySwitch, 127);
    EXPECT_EQ (clamped.octave, -2);
    EXPECT_EQ (clamped.level, 127);
    EXPECT_EQ (clamped.mixSensitivity, 127);
    EXPECT_EQ (clamped.pressureAssign, 4);
    EXPECT_FALSE (clamped.retrigger);
    EXPECT_EQ (clamped.outputAssign, 0);
    EXPECT_EQ (memory->patches[2].octave, 2);
}

TEST (SoundMemory, DecodesToneFields)
{
    // The points lie within the two blocks, 24576 samples, so they come back unchanged and the
    // clamping does not disturb this test.
    MemoryImageBuilder b;
    b.tone (0)
        .name ("VIOLIN")
        .outputAssign (5)
        .sourceTone (9)
        .subToneFlag (2)
        .sampleRate (15000)
        .rootKey (72)
        .blocks (1, 3, 2)
        .points (10, 20000, 300)
        .loopMode (1)
        .lfoLevelDepth (11)
        .lfoRate (12)
        .lfoDelay (13)
        .lfoPitchDepth (14)
        .coarseTune (-12)
        .fineTune (-50)
        .cutoff (80)
        .resonance (90)
        .filterKeyFollow (-5)
        .lfoFilterDepth (15)
        .filterEnvDepth (70)
        .filterEnvInvert (true)
        .filterSwitch (true)
        .benderSwitch (false)
        .envKeyTime (16)
        .level (100)
        .envVelocityTime (17)
        .velocityCurve (4)
        .keyFollow (false)
        .ampEnvelope ({ { 127, 120 }, { 90, 60 }, { 0, 30 } }, 1, 2)
        .filterEnvelope ({ { 100, 110 } }, 0, 0)
        .pressureSwitch (false);
    // Values beyond the limits, except for loop mode 2 and the pressure switch, which are accepted
    // as they are. Output 8, valid for a patch, is out of range for a tone.
    b.tone (1)
        .outputAssign (8)
        .rootKey (200)
        .loopMode (2)
        .cutoff (255)
        .resonance (128)
        .filterEnvDepth (255)
        .level (255)
        .velocityCurve (6)
        .pressureSwitch (true);
    auto memory = decodeImage (b);
    ASSERT_NE (memory, nullptr);

    const auto& t = memory->tones[0];
    EXPECT_EQ (t.name, "VIOLIN");
    EXPECT_TRUE (t.present);
    EXPECT_FALSE (t.romTone);
    EXPECT_EQ (t.outputAssign, 5);
    EXPECT_EQ (t.sourceTone, 9);
    // The stored flag is 2, so the decoder must not insist on the value 1.
    EXPECT_TRUE (t.subTone);
    EXPECT_EQ (t.sampleRate, 15000.0);
    EXPECT_EQ (t.rootKey, 72);
    EXPECT_EQ (t.waveBank, 1);
    EXPECT_EQ (t.firstBlock, 3);
    EXPECT_EQ (t.blockCount, 2);
    EXPECT_EQ (t.startPoint, 10);
    EXPECT_EQ (t.endPoint, 20000);
    EXPECT_EQ (t.loopPoint, 300);
    EXPECT_EQ (t.loopMode, 1);
    EXPECT_EQ (t.lfoLevelDepth, 11);
    EXPECT_EQ (t.lfoRate, 12);
    EXPECT_EQ (t.lfoDelay, 13);
    EXPECT_EQ (t.lfoPitchDepth, 14);
    EXPECT_EQ (t.coarseTune, -12);
    EXPECT_EQ (t.fineTune, -50);
    EXPECT_EQ (t.cutoff, 80);
    EXPECT_EQ (t.resonance, 90);
    EXPECT_EQ (t.filterKeyFollow, -5);
    EXPECT_EQ (t.lfoFilterDepth, 15);
    EXPECT_EQ (t.filterEnvDepth, 70);
    EXPECT_TRUE (t.filterEnvInvert);
    EXPECT_TRUE (t.filterSwitch);
    EXPECT_FALSE (t.benderSwitch);
    EXPECT_EQ (t.envKeyTime, 16);
    EXPECT_EQ (t.level, 100);
    EXPECT_EQ (t.envVelocityTime, 17);
    EXPECT_EQ (t.velocityCurve, 4);
    EXPECT_FALSE (t.keyFollow);
    EXPECT_FALSE (t.pressureSwitch);
    // The envelope points are given as level and rate pairs, followed by the sustain point and the
    // end point.
    EXPECT_EQ (t.ampEnvelope.level[1], 90);
    EXPECT_EQ (t.ampEnvelope.rate[1], 60);
    EXPECT_EQ (t.ampEnvelope.rate[2], 30);
    EXPECT_EQ (t.ampEnvelope.sustainPoint, 1);
    EXPECT_EQ (t.ampEnvelope.endPoint, 2);
    EXPECT_EQ (t.filterEnvelope.level[0], 100);
    EXPECT_EQ (t.filterEnvelope.rate[0], 110);
    EXPECT_EQ (t.filterEnvelope.endPoint, 0);

    // Tone output 8 falls back to 0, while the others stop at their limit: 127 for key, cutoff,
    // resonance, depth and level, and 5 for the velocity curve.
    const auto& clamped = memory->tones[1];
    EXPECT_EQ (clamped.outputAssign, 0);
    EXPECT_EQ (clamped.sampleRate, 30000.0);
    EXPECT_EQ (clamped.rootKey, 127);
    EXPECT_EQ (clamped.loopMode, 2);
    EXPECT_EQ (clamped.cutoff, 127);
    EXPECT_EQ (clamped.resonance, 127);
    EXPECT_EQ (clamped.filterEnvDepth, 127);
    EXPECT_EQ (clamped.level, 127);
    EXPECT_EQ (clamped.velocityCurve, 5);
    EXPECT_TRUE (clamped.pressureSwitch);
    EXPECT_EQ (clamped.filterEnvelope.rate[7], 1); // the same byte as the pressure switch
}

TEST (SoundMemory, ClampsEnvelopePoints)
{
    const struct
    {
        // Both points are limited to 7, and the sustain point also to the end point. Sustain 5
        // with end 3 gives 3, and 255 with 200 gives 7 and 7.
        int sustain, end;
        int expectedSustain, expectedEnd;
    } cases[] = {
        { 0, 1, 0, 1 }, { 3, 7, 3, 7 },     { 5, 3, 3, 3 }, // sustain past the end point
        { 9, 9, 7, 7 }, { 255, 200, 7, 7 },
    };
    for (const auto& c : cases)
    {
        // A bare record is enough, because the envelope decoder takes the offsets of the sustain
        // point, the end point and the first level. Levels and rates alternate from there, so rate
        // 7 sits at 0x35 + 15 = 0x44.
        uint8_t record[128] {};
        record[0x33] = (uint8_t) c.sustain;
        record[0x34] = (uint8_t) c.end;
        record[0x35] = 200; // level 0
        record[0x36] = 128; // rate 0
        record[0x44] = 127; // rate 7
        const auto envelope = decodeEnvelope (record, 0x33, 0x34, 0x35);
        EXPECT_EQ (envelope.sustainPoint, c.expectedSustain) << c.sustain << " " << c.end;
        EXPECT_EQ (envelope.endPoint, c.expectedEnd) << c.sustain << " " << c.end;
        EXPECT_EQ (envelope.level[0], 127);
        EXPECT_EQ (envelope.rate[0], 127);
        EXPECT_EQ (envelope.rate[7], 127);
    }
}

TEST (SoundMemory, ClampsPointsIntoTheToneSpan)
{
    const struct
    {
        // Two blocks hold samples 0 to 24575. The end is limited to that, the start to the end,
        // and the loop to the range between them. End 40000 becomes 24575, start 30000 follows it,
        // and loop 10 is raised to the same point. Start and end are then equal, so the tone is
        // not present.
        int start, end, loop;
        int expectedStart, expectedEnd, expectedLoop;
        bool present;
    } cases[] = {
        { 30000, 40000, 10, 24575, 24575, 24575, false }, { 100, 5000, 6000, 100, 5000, 5000, true },
        { 100, 5000, 50, 100, 5000, 100, true },          { 0, 0xFFFFFF, 24575, 0, 24575, 24575, true },
        { 700, 600, 650, 600, 600, 600, false },
    };
    for (const auto& c : cases)
    {
        MemoryImageBuilder b;
        b.tone (2).blocks (1, 3, 2).points (c.start, c.end, c.loop);
        auto memory = decodeImage (b);
        ASSERT_NE (memory, nullptr);
        const auto& t = memory->tones[2];
        EXPECT_EQ (t.startPoint, c.expectedStart) << c.start;
        EXPECT_EQ (t.endPoint, c.expectedEnd) << c.start;
        EXPECT_EQ (t.loopPoint, c.expectedLoop) << c.start;
        EXPECT_EQ (t.present, c.present) << c.start;
        if (c.present)
        {
            // The wave pointer leads into the decoded bank at the tone's first block and is not a
            // copy, so it is good only while the memory object lives. The length covers the whole
            // span, whatever the points are.
            EXPECT_EQ (t.wave, memory->waveBanks[1].data() + 3 * 12288);
            EXPECT_EQ (t.waveLength, 2 * 12288);
        }
        else
        {
            EXPECT_EQ (t.wave, nullptr);
            EXPECT_EQ (t.waveLength, 0);
        }
    }
}

TEST (SoundMemory, InvalidRecordIsAFreeSlot)
{
    MemoryImageBuilder b;
    // An unusable rate makes the whole record invalid. Its name and points are still decoded, but
    // it gets no wave and counts as a free slot.
    b.tone (4).name ("BROKEN").rateByte (2).points (0, 40000, 0);
    auto memory = decodeImage (b);
    ASSERT_NE (memory, nullptr);
    const auto& t = memory->tones[4];
    EXPECT_FALSE (t.present);
    EXPECT_EQ (t.wave, nullptr);
    EXPECT_EQ (t.waveLength, 0);
    EXPECT_EQ (t.name, "BROKEN");
    EXPECT_EQ (t.endPoint, 40000); // no clamp without a valid span
}

TEST (SoundMemory, DecodesWaveBanksAsTwelveBitFloats)
{
    MemoryImageBuilder b;
    // Three bytes hold two signed 12-bit samples. 0x80 with the upper half of 0x0F makes 0x800, or
    // -2048, and the remaining half with 0xFF makes 0xFFF, or -1. Dividing by 2048 gives -1.0 and
    // -1/2048.
    b.poke (0x12000, { 0x80, 0x0F, 0xFF });
    b.tone (0).blocks (1, 5, 1).sine (64.0, 0.5f);
    auto memory = decodeImage (b);
    ASSERT_NE (memory, nullptr);

    EXPECT_FLOAT_EQ (memory->waveBanks[0][0], -1.0f);
    EXPECT_FLOAT_EQ (memory->waveBanks[0][1], -1.0f / 2048.0f);
    EXPECT_FLOAT_EQ (memory->waveBanks[0][2], 0.0f);

    const auto& t = memory->tones[0];
    ASSERT_TRUE (t.present);
    EXPECT_FLOAT_EQ (t.wave[0], 0.0f);
    // The period is 64 samples, so the peak is at 16 and the trough at 48. A block holds exactly
    // 192 periods, which puts 12288 - 48 at a peak again. The tolerance is one 12-bit step.
    EXPECT_NEAR (t.wave[16], 0.5f, 1.0f / 2048.0f);
    EXPECT_NEAR (t.wave[48], -0.5f, 1.0f / 2048.0f);
    EXPECT_NEAR (t.wave[12288 - 48], 0.5f, 1.0f / 2048.0f);
    // The last sample of block 4 lies just before the tone and has to be silent. An error of one
    // in the block offset would show here.
    EXPECT_FLOAT_EQ (memory->waveBanks[1][5 * 12288 - 1], 0.0f);
}

TEST (SoundMemory, PatchIsUsedWhenNamedAndLayerAReachesATone)
{
    MemoryImageBuilder b;
    b.tone (0);
    b.tone (1).points (0, 0, 0); // valid but not present
    b.tone (2).rateByte (2);     // invalid
    // A single mapped key in layer A is enough for patch 0. Patches 1 and 2 reach only tones that
    // cannot play, patch 3 maps a tone in layer B alone, and patch 4 has a blank name. On this
    // W-30 image ROM tones count, so 40 and 95 make their patches used, whereas 96 is no tone.
    b.patch (0).mapA (60, 60, 0);
    b.patch (1).mapA (1);
    b.patch (2).mapA (2);
    b.patch (3).mapB (0);
    b.patch (4).name ("    ").mapA (0);
    b.patch (5).mapA (40, 40, 40);
    b.patch (6).mapA (96);
    b.patch (7).mapA (95);
    auto memory = decodeImage (b, false);
    ASSERT_NE (memory, nullptr);

    const bool expected[] = { true, false, false, false, false, true, false, true };
    for (int p = 0; p < 8; ++p)
    {
        EXPECT_EQ (memory->patches[(size_t) p].used, expected[p]) << p;
        EXPECT_EQ (isPatchUsed (memory->patches[(size_t) p]), expected[p]) << p;
    }
    EXPECT_EQ (memory->countUsedPatches(), 3);
}

TEST (SoundMemory, RomTonesCountOnlyOnW30Disks)
{
    for (auto machine : { MemoryImageBuilder::Machine::W30, MemoryImageBuilder::Machine::S550 })
    {
        const bool w30 = machine == MemoryImageBuilder::Machine::W30;
        MemoryImageBuilder b;
        b.machine (machine);
        // The start lies past the end and the block count is zero. That would rule out a sampled
        // tone, but ROM tone values are passed on as stored.
        b.romTone (8).name ("ROMPIANO").cutoff (50).points (30000, 10, 5).blocks (3, 0, 0);
        b.patch (0).mapA (40);
        auto memory = decodeImage (b);
        ASSERT_NE (memory, nullptr);

        EXPECT_EQ (memory->machineType, w30 ? "W-30" : "S-550");
        EXPECT_EQ (memory->hasRomTones, w30);
        // The patch reaches only a ROM tone, so the same keymap makes it used on a W-30 disk and
        // unused on an S-550 one.
        EXPECT_EQ (memory->patches[0].used, w30);

        const auto& rom = memory->romTones[8];
        EXPECT_TRUE (rom.romTone);
        // A ROM tone is never marked present, since its samples are not in the image. On an S-550
        // disk the record is not read at all and the fields keep their defaults, such as cutoff
        // 127.
        EXPECT_FALSE (rom.present);
        EXPECT_EQ (rom.wave, nullptr);
        EXPECT_EQ (rom.waveLength, 0);
        EXPECT_EQ (rom.name, w30 ? "ROMPIANO" : "");
        EXPECT_EQ (rom.cutoff, w30 ? 50 : 127);
        EXPECT_EQ (rom.startPoint, w30 ? 30000 : 0); // no clamping for ROM tones
        EXPECT_EQ (rom.endPoint, w30 ? 10 : 0);
        EXPECT_EQ (rom.waveBank, w30 ? 3 : 0);
    }
}

TEST (SoundMemory, GetToneMapsToneNumbers)
{
    MemoryImageBuilder b;
    auto memory = decodeImage (b);
    ASSERT_NE (memory, nullptr);
    // Numbers 0 to 31 are the sampled tones and 32 to 95 the 64 ROM tones. Both edges of each
    // range are checked, and the numbers just outside give null.
    EXPECT_EQ (memory->getTone (-1), nullptr);
    EXPECT_EQ (memory->getTone (96), nullptr);
    EXPECT_EQ (memory->getTone (0), &memory->tones[0]);
    EXPECT_EQ (memory->getTone (31), &memory->tones[31]);
    EXPECT_EQ (memory->getTone (32), &memory->romTones[0]);
    EXPECT_EQ (memory->getTone (95), &memory->romTones[63]);
}

TEST (SoundMemory, ToneForKeyReadsTheLayersKeymap)
{
    Patch patch;
    patch.keymapA[0] = 3;
    patch.keymapA[108] = 95;
    // Both 0xFF and 96 mean no tone. They are stored for keys 62 and 63 and have to come back as
    // -1 instead of the raw byte.
    patch.keymapA[50] = 0xFF;
    patch.keymapA[51] = 96;
    patch.keymapB[0] = 7;

    EXPECT_EQ (patch.toneForKey (12, false), 3);
    EXPECT_EQ (patch.toneForKey (12, true), 7);
    EXPECT_EQ (patch.toneForKey (120, false), 95);
    EXPECT_EQ (patch.toneForKey (62, false), -1);
    EXPECT_EQ (patch.toneForKey (63, false), -1);
    // Keys 11 and 121 lie just outside the keymap. Without a range check they would index before
    // or behind its 109 entries.
    for (int key : { 11, 121, -1, 127 })
    {
        EXPECT_EQ (patch.toneForKey (key, false), -1) << key;
        EXPECT_EQ (patch.toneForKey (key, true), -1) << key;
    }
}

TEST (SoundMemory, NameReaderAgreesWithTheDecoder)
{
    const auto usedPatches = []
    {
        MemoryImageBuilder b;
        b.tone (0).name ("KEEP");
        // The fixture mixes tones and patches that can play with ones that cannot, all with names
        // where a name matters. A reader that skipped one of the conditions would return a name
        // the decoder leaves out.
        b.tone (1).name ("SILENT").points (0, 0, 0);
        b.tone (2).name ("BROKEN").rateByte (2);
        b.patch (0).name ("ONE KEY").mapA (60, 60, 0);
        b.patch (1).name ("NO TONE").mapA (1);
        b.patch (2).name ("LAYER B").mapB (0);
        b.patch (3).name ("    ").mapA (0);
        b.patch (4).name ("ROM").mapA (40);
        return b;
    };
    // The same contents under another machine type. Only the patch that maps a ROM tone changes,
    // from used to unused.
    auto s550 = usedPatches();
    s550.machine (MemoryImageBuilder::Machine::S550);

    MemoryImageBuilder empty;
    empty.patch (0).name ("NOTHING").mapA (0);

    std::vector<uint8_t> noise ((size_t) MemoryImageBuilder::imageSize);
    // The fixed seed gives the same noise on every run, so a mismatch can be reproduced. Whether
    // the noise decodes does not matter, as long as the readers agree.
    std::mt19937 random (7);
    for (auto& byte : noise)
        byte = (uint8_t) random();

    const std::vector<std::pair<const char*, std::vector<uint8_t>>> images {
        { "W-30", usedPatches().build() },
        { "S-550", s550.build() },
        { "empty", empty.build() },
        { "noise", noise },
        { "short", std::vector<uint8_t> (1000) },
    };

    for (const auto& [label, image] : images)
    {
        std::string decodeError, nameError;
        const auto memory = SoundMemory::fromImage (image, decodeError, false);
        const auto names = readNames (image, nameError);
        // The readers have to accept or refuse an image together, and with the same error text.
        // Only when it is accepted are there records to compare.
        ASSERT_EQ (memory != nullptr, names.has_value()) << label;
        EXPECT_EQ (decodeError, nameError) << label;
        std::string recordsError;
        const auto shown = SoundMemory::recordsFromImage (image, recordsError, false);
        ASSERT_EQ (memory != nullptr, shown != nullptr) << label;
        EXPECT_EQ (decodeError, recordsError) << label;
        if (memory == nullptr)
            continue;

        // The records as decoded whole, without a sample.
        EXPECT_EQ (shown->machineType, memory->machineType) << label;
        EXPECT_EQ (shown->memo, memory->memo) << label;
        EXPECT_EQ (shown->image, memory->image) << label;
        for (size_t p = 0; p < memory->patches.size(); ++p)
        {
            EXPECT_EQ (shown->patches[p].used, memory->patches[p].used) << label << p;
            EXPECT_EQ (shown->patches[p].name, memory->patches[p].name) << label << p;
        }
        for (size_t t = 0; t < memory->tones.size(); ++t)
        {
            const auto& a = shown->tones[t];
            const auto& b = memory->tones[t];
            // The points are compared as well, because they must be clamped in the same way even
            // when no samples are decoded.
            EXPECT_TRUE (a.name == b.name && a.present == b.present && a.subTone == b.subTone
                         && a.sampleRate == b.sampleRate && a.waveBank == b.waveBank && a.startPoint == b.startPoint
                         && a.endPoint == b.endPoint)
                << label << t;
            // A tone can be present here and still have no wave, so code using these records must
            // not take presence as proof of a sample pointer.
            EXPECT_EQ (a.wave, nullptr) << label << t;
        }
        EXPECT_TRUE (shown->waveBanks[0].empty() && shown->waveBanks[1].empty()) << label;

        // The name reader returns an empty string for an unused patch, and below for a tone that
        // is not present, even when the record holds a name such as SILENT.
        for (size_t p = 0; p < memory->patches.size(); ++p)
            EXPECT_EQ (names->patches[p], memory->patches[p].used ? memory->patches[p].name : "") << label << p;
        for (size_t t = 0; t < memory->tones.size(); ++t)
            EXPECT_EQ (names->tones[t], memory->tones[t].present ? memory->tones[t].name : "") << label << t;

        // The bytes before the wave banks are all it reads.
        const std::vector<uint8_t> records (image.begin(), image.begin() + 0x12000);
        // The first 0x12000 bytes are enough for the name reader although they are far short of a
        // full image, whereas the 1000-byte one above is refused.
        const auto fromRecords = readNames (records, nameError);
        ASSERT_TRUE (fromRecords.has_value()) << label;
        EXPECT_EQ (fromRecords->patches, names->patches) << label;
        EXPECT_EQ (fromRecords->tones, names->tones) << label;
    }
}
