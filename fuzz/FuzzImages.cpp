/*
 * Builds two memory images from fixed settings: each function fills its own MemoryImageBuilder
 * with tones and patches, then returns the bytes from build(), so neither depends on the other.
 */
#include "fuzz/FuzzImages.h"

#include "support/MemoryImageBuilder.h"

namespace orvane::fuzz
{

std::vector<uint8_t> playableImage()
{
    test::MemoryImageBuilder b;
    b.tone (0).name ("SINE").blocks (0, 2, 3).points (100, 30000, 20000).sine (61.0);
    b.tone (1).name ("SUB").subToneOf (0).points (0, 36000, 0).coarseTune (-12);
    b.tone (2)
        .name ("RESO")
        .blocks (1, 0, 2)
        .ramp (-0.9f, 0.9f)
        .filterSwitch (true)
        .cutoff (40)
        .resonance (120)
        .filterEnvDepth (90)
        .lfoRate (70)
        .lfoPitchDepth (60)
        .loopMode (3)
        .ampEnvelope ({ { 127, 120 }, { 90, 60 }, { 0, 30 } }, 1, 2);
    b.romTone (5).name ("PIANO");
    // Structure 2 crossfades A and B by velocity. Above key 60 the B map moves from tone 2 to 37,
    // which lies in the ROM range 32..95.
    b.patch (0).name ("LAYER").structure (2).mapA (0).mapB (12, 60, 2).mapB (61, 120, 37);
    b.patch (1).name ("UNISON").structure (4).detune (-20).mapA (1).outputAssign (8);
    b.part (0, 0, 0, 127).part (1, 1, 1, 100).part (2, -1, 0, 0);
    b.memo ("FUZZ SEED MEMORY");
    return b.build();
}

std::vector<uint8_t> foreignImage()
{
    test::MemoryImageBuilder b;
    b.machine (test::MemoryImageBuilder::Machine::S550);
    b.tone (3).name ("ALT").blocks (0, 0, 1).sampleRate (15000).loopMode (1).points (10, 12000, 6000).sine (30.0);
    b.tone (4).name ("ONE").blocks (0, 1, 1).loopMode (2).dc (0.25f);
    // Velocities up to 89 play tone 3, which alternates in its loop; 90 and above play the
    // one-shot tone 4.
    b.patch (0).name ("SWITCH").structure (1).velocitySwitch (90).mapA (3).mapB (4);
    return b.build();
}

} // namespace orvane::fuzz
