/*
 * Plays MIDI notes through a complete engine and checks which voices start, in which slots, and
 * with what pitch, level, envelope and output settings. A test describes tones and patches with
 * MemoryImageBuilder, gives the image to an EngineRig directly or decoded, changes engine
 * settings, and then renders a MIDI buffer. Settings have to be in place before the render that
 * starts the notes. Results are read from the voice slots and the status counters; the tests at
 * the end measure the audio instead. MIDI helpers count channels from 1, while voices and parts
 * count them from 0.
 */
#include "engine/EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane::test
{
namespace
{
constexpr double sampleRate = 44100.0;

// Tone 0 plays fast (full level within 1.5 ms); tone 1 attacks slowly, so it stays quiet.
// Patch 0 maps every key to tone 0 and keys 72 and up to tone 1.
MemoryImageBuilder allocationImage()
{
    // Rate 10 on tone 1's first point makes its attack far slower than tone 0's, so after a short
    // render its voice is the quietest one, whichever slot it sits in.
    MemoryImageBuilder b;
    b.tone (0).sine (30.0);
    b.tone (1).sine (30.0).ampEnvelope ({ { 127, 10 }, { 0, 96 } }, 0, 1);
    b.patch (0).mapA (0).mapA (72, 120, 1);
    return b;
}

// Finds the lowest slot sounding the note, or -1. The channel counts from 0 here, one less than
// the number given to noteOns. A released voice that is still fading is active too, so it can be
// found.
int slotOf (const Engine& engine, int note, int channel = 0)
{
    for (int i = 0; i < Engine::numVoices; ++i)
    {
        const auto& v = engine.getVoice (i);
        if (v.active && v.note == note && v.channel == channel)
            return i;
    }
    return -1;
}

// A negative part counts the voices of all parts. The && binds tighter than the ?:, so a voice
// adds 1 when it is active and its part matches.
int countActive (const Engine& engine, int part = -1)
{
    int n = 0;
    for (int i = 0; i < Engine::numVoices; ++i)
    {
        const auto& v = engine.getVoice (i);
        n += v.active && (part < 0 || v.part == part) ? 1 : 0;
    }
    return n;
}

// All at the block's start; channel as JUCE counts it, 1..16.
juce::MidiBuffer noteOns (std::initializer_list<int> notes, int velocity = 100, int channel = 1)
{
    juce::MidiBuffer midi;
    // JUCE keeps events with equal timestamps in the order they were added, so the list order is
    // also the order in which notes reach the allocator and fill the slots.
    for (int note : notes)
        midi.addEvent (noteOn (note, velocity, channel), 0);
    return midi;
}

//==============================================================================
TEST (VoiceAllocation, PolyphonyLimitsTheSlotsUsed)
{
    // The setting is clamped to 1..32: 0 and -5 both leave one voice, and 40 leaves 32. The last
    // case sends 33 notes, one more than there are slots.
    const struct
    {
        int polyphony, notes, slotsUsed;
    } cases[] = { { 4, 6, 4 }, { 0, 3, 1 }, { -5, 2, 1 }, { 40, 33, 32 } };

    // Decoded once and shared by the cases, while a new rig for each case starts with no sounding
    // voices and with its own settings.
    const auto memory = EngineRig::decode (allocationImage());
    for (const auto& c : cases)
    {
        EngineRig rig (memory);
        rig.engine->settings.polyphony = c.polyphony;
        juce::MidiBuffer midi;
        for (int i = 0; i < c.notes; ++i)
            midi.addEvent (noteOn (30 + i, 100), 0);
        rig.render (32, midi);

        // Checks the position as well as the number: the voices in use must fill the lowest slots
        // without gaps.
        for (int i = 0; i < Engine::numVoices; ++i)
            EXPECT_EQ (rig.engine->getVoice (i).active, i < c.slotsUsed)
                << "polyphony " << c.polyphony << " slot " << i;
    }
}

// Four voices fill polyphony 4 (slot 2 holds the slow, quiet tone); a fifth note arrives after 64 samples.
TEST (VoiceAllocation, StealingOrder)
{
    const struct
    {
        std::string name;
        int voiceMode;
        std::vector<int> notes; // one per slot 0..3
        int released;           // key let go just before the new note, -1 none
        int expectedSlot;       // -1: the new note is dropped
    } cases[] = {
        { "VAL takes the quietest held voice", voiceModeVAL, { 60, 61, 72, 62 }, -1, 2 },
        { "VAL prefers a released voice, even a louder one", voiceModeVAL, { 60, 61, 72, 62 }, 61, 1 },
        { "equal levels keep the lowest slot", voiceModeVAL, { 60, 61, 62, 63 }, -1, 0 },
        { "VAF drops the note when every key is held", voiceModeVAF, { 60, 61, 72, 62 }, -1, -1 },
        { "VAF takes a released voice", voiceModeVAF, { 60, 61, 72, 62 }, 62, 3 },
        { "V modes steal like VAL in Single mode", voiceModeV1, { 60, 61, 72, 62 }, -1, 2 },
    };

    const auto memory = EngineRig::decode (allocationImage());
    for (const auto& c : cases)
    {
        EngineRig rig (memory);
        auto& engine = *rig.engine;
        engine.settings.polyphony = 4;
        engine.settings.voiceMode = c.voiceMode;

        juce::MidiBuffer start;
        for (int note : c.notes)
            start.addEvent (noteOn (note, 100), 0);
        // 64 samples are about 1.45 ms, by which time tone 0 is almost at full level while tone 1
        // has barely risen. That gap is what makes slot 2 the quietest.
        rig.render (64, start);
        ASSERT_EQ (countActive (engine), 4) << c.name;

        // The note-off goes in ahead of the note-on at the same sample, so the key is already up
        // when the new note looks for a voice. No time passes between them, so the released voice
        // is still as loud as before.
        juce::MidiBuffer next;
        if (c.released >= 0)
            next.addEvent (noteOff (c.released), 0);
        next.addEvent (noteOn (90, 100), 0);
        rig.render (1, next);

        EXPECT_EQ (slotOf (engine, 90), c.expectedSlot) << c.name;
        // A dropped note must leave the four original notes in their slots, not just be missing
        // itself.
        if (c.expectedSlot < 0)
            for (size_t i = 0; i < c.notes.size(); ++i)
                EXPECT_EQ (engine.getVoice ((int) i).note, c.notes[i]) << c.name;
    }
}

TEST (VoiceAllocation, FixedVoiceModeQuotasInMultiMode)
{
    EngineRig rig (allocationImage());
    auto& engine = *rig.engine;
    engine.settings.multi = 1;
    engine.settings.polyphony = 32;
    engine.settings.voiceMode = voiceModeV1 + 7; // V8: A 8, B 8, the rest 0
    // A part is given as channel (from 0), patch and level. Parts 0 to 2 listen on channels 0 to
    // 2, which noteOns addresses as 1 to 3.
    for (int k = 0; k < 3; ++k)
        engine.settings.parts[k] = { k, 0, 1.0f };

    // Part A: the ninth held note finds no voice of its own.
    rig.render (16, noteOns ({ 40, 41, 42, 43, 44, 45, 46, 47, 48 }, 100, 1));
    EXPECT_EQ (countActive (engine, 0), 8);
    EXPECT_EQ (slotOf (engine, 48), -1);

    // With two of its keys up, part A reuses the older of them, although free slots remain.
    juce::MidiBuffer midi;
    // Key 42 goes up before key 40, yet the new note lands in slot 0, where 40 was playing. The
    // voice is therefore not picked by which key was released first. The count stays at 8 because
    // a voice is replaced, not added.
    midi.addEvent (noteOff (42), 0);
    midi.addEvent (noteOff (40), 0);
    midi.addEvent (noteOn (50, 100), 0);
    rig.render (1, midi);
    EXPECT_EQ (slotOf (engine, 50), 0);
    EXPECT_EQ (countActive (engine, 0), 8);

    // Part B has its own eight.
    rig.render (16, noteOns ({ 60, 61, 62, 63, 64, 65, 66, 67 }, 100, 2));
    EXPECT_EQ (countActive (engine, 1), 8);

    // Part C has a quota of 0: routed, but never sounds.
    rig.render (16, noteOns ({ 60 }, 100, 3));
    // Activity counts the note as routed to the part, whether or not a voice could be found for
    // it.
    EXPECT_EQ (engine.status.partActivity[2].load(), 1);
    EXPECT_EQ (countActive (engine, 2), 0);
}

TEST (VoiceAllocation, FixedVoiceModePartStealsFromAnyPartWhenSlotsRunOut)
{
    EngineRig rig (allocationImage());
    auto& engine = *rig.engine;
    engine.settings.multi = 1;
    engine.settings.polyphony = 4;
    engine.settings.voiceMode = voiceModeV1 + 7; // V8
    engine.settings.parts[0] = { 0, 0, 1.0f };
    engine.settings.parts[1] = { 1, 0, 1.0f };

    // Part A holds all four slots while still under its quota of 8. Part B has no voice to reuse
    // and no slot is free, so it must take one from A; with equal levels the lowest slot goes.
    rig.render (64, noteOns ({ 60, 61, 62, 63 }, 100, 1));
    rig.render (1, noteOns ({ 70 }, 100, 2));

    // Channel 1 here is the one noteOns calls 2.
    const int slot = slotOf (engine, 70, 1);
    ASSERT_EQ (slot, 0);
    EXPECT_EQ (engine.getVoice (slot).part, 1);
}

//==============================================================================
// Tones 0 and 1 sound; patch 0 maps every key to tone 0 in layer A, key 50 to the (waveless) ROM tone 35.
MemoryImageBuilder lookupImage()
{
    MemoryImageBuilder b;
    b.tone (0).sine (30.0);
    b.tone (1).sine (30.0);
    b.patch (0).mapA (0).mapA (50, 50, 35);
    return b;
}

TEST (NoteRouting, KeyAndToneLookup)
{
    // A marker outside the tone numbers, kept apart from -1, which in this table means that no
    // voice started.
    constexpr int unchanged = -100;
    const struct
    {
        std::string name;
        // With -1 or 96 the note goes through the patch's key map. The other values used here name
        // a tone directly and bypass the map, which is why key 5 sounds although the map begins at
        // 12.
        int tonePlay, note;
        int voiceTone;    // tone index of the voice started, -1 none
        int lastNoteTone; // unchanged: the last-note counter does not move
        // A note played through the patch counts even when its key finds no tone. The tone-play
        // note whose tone has no wave leaves the count at 0, although it is still reported as the
        // last note.
        int activity;     // part A's count afterwards
    } cases[] = {
        { "tone play of a waveless ROM tone", 40, 60, -1, 40, 0 },
        { "tone play ignores the key range", 1, 5, 1, 1, 1 },
        { "tone play 96 plays the patch", 96, 60, 0, 0, 1 },
        { "key 11 finds no tone", -1, 11, -1, unchanged, 1 },
        { "key 121 finds no tone", -1, 121, -1, unchanged, 1 },
        { "key 12 is mapped", -1, 12, 0, 0, 1 },
        { "key 120 is mapped", -1, 120, 0, 0, 1 },
        { "a key reaching only a ROM tone reports it", -1, 50, -1, 35, 1 },
    };

    const auto memory = EngineRig::decode (lookupImage());
    for (const auto& c : cases)
    {
        EngineRig rig (memory);
        auto& engine = *rig.engine;
        engine.settings.tonePlay = c.tonePlay;
        // Compared as a difference, so the check does not depend on the counter's starting value.
        const int counterBefore = engine.status.lastNote.counter.load();

        rig.render (32, noteOns ({ c.note }));

        const int slot = slotOf (engine, c.note);
        EXPECT_EQ (slot < 0 ? -1 : engine.getVoice (slot).toneIndex, c.voiceTone) << c.name;
        if (c.lastNoteTone == unchanged)
        {
            EXPECT_EQ (engine.status.lastNote.counter.load(), counterBefore) << c.name;
        }
        else
        {
            EXPECT_EQ (engine.status.lastNote.counter.load(), counterBefore + 1) << c.name;
            EXPECT_EQ (engine.status.lastNote.tone.load(), c.lastNoteTone) << c.name;
            EXPECT_EQ (engine.status.lastNote.part.load(), 0) << c.name;
        }
        EXPECT_EQ (engine.status.partActivity[0].load(), c.activity) << c.name;
    }
}

TEST (NoteRouting, StructuresChooseTonesAndLevels)
{
    struct Started
    {
        int tone;
        float amplitude;
        double pitchOffset;
    };
    const struct
    {
        std::string name;
        // Velocity splits the level in Fade: B gets velocity / 127 and A the rest, so velocity 1
        // gives 126/127 and 1/127. In Mix, A stays at 1 and B gets 64/127 * 64/127, about 0.254,
        // from velocity 64 and sensitivity 64.
        int structure, velocity;
        std::vector<Started> voices; // in slot order
    } cases[] = {
        { "Norm", 0, 100, { { 0, 1.0f, 0.0 } } },
        { "V-SW at the threshold plays B", 1, 64, { { 1, 1.0f, 0.0 } } },
        { "V-SW below the threshold plays A", 1, 63, { { 0, 1.0f, 0.0 } } },
        { "Fade at 127: silent A still takes a slot", 2, 127, { { 0, 0.0f, 0.0 }, { 1, 1.0f, 0.0 } } },
        { "Fade at 1", 2, 1, { { 0, 126.0f / 127.0f, 0.0 }, { 1, 1.0f / 127.0f, 0.0 } } },
        { "Mix: B follows velocity by its sensitivity",
          3,
          64,
          { { 0, 1.0f, 0.0 }, { 1, (64.0f / 127.0f) * (64.0f / 127.0f), 0.0 } } },
        { "Uni: A twice, the second detuned", 4, 100, { { 0, 0.75f, 0.0 }, { 0, 0.75f, 0.25 } } },
    };

    // Patch s has structure s. Velocity curve 0 ignores velocity, so a voice's amplitude is its routed level.
    MemoryImageBuilder b;
    b.tone (0).sine (30.0).velocityCurve (0);
    b.tone (1).sine (30.0).velocityCurve (0);
    // The patches differ in structure alone, so selecting patch s selects the structure to test.
    // Detune 25 becomes a pitch offset of 0.25 semitones, and only Uni applies it.
    for (int s = 0; s < 5; ++s)
        b.patch (s).mapA (0).mapB (1).velocitySwitch (64).mixSensitivity (64).detune (25).structure (s);
    const auto memory = EngineRig::decode (b);

    for (const auto& c : cases)
    {
        EngineRig rig (memory);
        auto& engine = *rig.engine;
        engine.settings.patch = c.structure;

        rig.render (1, noteOns ({ 60 }, c.velocity));

        EXPECT_EQ (countActive (engine), (int) c.voices.size()) << c.name;
        for (size_t i = 0; i < c.voices.size(); ++i)
        {
            const auto& v = engine.getVoice ((int) i);
            EXPECT_TRUE (v.active) << c.name;
            EXPECT_EQ (v.toneIndex, c.voices[i].tone) << c.name;
            EXPECT_NEAR (v.amplitude, c.voices[i].amplitude, 1e-6) << c.name;
            EXPECT_NEAR (v.pitchOffset, c.voices[i].pitchOffset, 1e-9) << c.name;
        }
        EXPECT_EQ (engine.status.partActivity[0].load(), 1) << c.name;
    }
}

TEST (NoteRouting, MultiModePlaysEveryAudiblePartOnTheChannel)
{
    MemoryImageBuilder b;
    b.tone (0).sine (30.0).velocityCurve (0);
    b.tone (1).sine (30.0).velocityCurve (0);
    b.patch (0).mapA (0);
    b.patch (3).mapA (1).level (64);
    EngineRig rig (b);
    auto& engine = *rig.engine;
    engine.settings.multi = 1;
    engine.settings.parts[1] = { 5, 0, 1.0f };
    engine.settings.parts[4] = { 5, 3, 0.5f };
    engine.settings.parts[6] = { 5, 0, 0.0f }; // level 0: not played
    engine.settings.parts[7] = { 6, 0, 1.0f }; // another channel

    // MIDI channel 6 is channel 5 in the part table. Parts 1 and 4 both match and start in part
    // order, which puts them in slots 0 and 1.
    rig.render (1, noteOns ({ 60 }, 100, 6));

    ASSERT_EQ (countActive (engine), 2);
    EXPECT_EQ (engine.getVoice (0).part, 1);
    EXPECT_EQ (engine.getVoice (0).toneIndex, 0);
    EXPECT_FLOAT_EQ (engine.getVoice (0).amplitude, 1.0f);
    EXPECT_EQ (engine.getVoice (1).part, 4);
    EXPECT_EQ (engine.getVoice (1).toneIndex, 1);
    // Patch level and part level multiply: 64/127 * 0.5 is about 0.252.
    EXPECT_FLOAT_EQ (engine.getVoice (1).amplitude, 64.0f / 127.0f * 0.5f);

    const int expectedActivity[8] = { 0, 1, 0, 0, 1, 0, 0, 0 };
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (engine.status.partActivity[k].load(), expectedActivity[k]) << "part " << k;
    // Two parts played the same key; the last-note status keeps the later one, part 4 with tone 1.
    EXPECT_EQ (engine.status.lastNote.tone.load(), 1);
    EXPECT_EQ (engine.status.lastNote.part.load(), 4);
}

TEST (NoteRouting, RetriggerFadesThePreviousVoiceOfTheKeyOnItsPart)
{
    for (bool retrigger : { true, false })
    {
        MemoryImageBuilder b;
        b.tone (0).sine (30.0);
        b.patch (0).mapA (0).retrigger (retrigger);
        EngineRig rig (b);
        auto& engine = *rig.engine;
        engine.settings.multi = 1;
        engine.settings.parts[0] = { 0, 0, 1.0f };
        engine.settings.parts[1] = { 1, 0, 1.0f };

        juce::MidiBuffer midi;
        midi.addEvent (noteOn (60, 100, 1), 0); // slot 0
        midi.addEvent (noteOn (62, 100, 1), 0); // slot 1: another key
        midi.addEvent (noteOn (60, 100, 2), 0); // slot 2: the same key on part B
        rig.render (64, midi);
        rig.render (1, noteOns ({ 60 })); // slot 3

        const auto& first = engine.getVoice (0);
        // Retrigger forces the amplitude envelope alone to fade. The filter envelope runs on and
        // the key still counts as held, so this is not an ordinary release.
        EXPECT_EQ (first.ampEnvelope.forced, retrigger);
        EXPECT_FALSE (first.filterEnvelope.forced);
        EXPECT_TRUE (first.keyHeld);
        for (int slot = 1; slot < 4; ++slot)
            EXPECT_FALSE (engine.getVoice (slot).ampEnvelope.forced) << "slot " << slot;

        rig.renderLong (1500); // 34 ms: past the 20 ms fade
        // The reference still points at slot 0, so it shows the state after the longer render.
        // Without retrigger the voice stays active, since its key was never let go.
        EXPECT_EQ (first.active, ! retrigger);
        EXPECT_TRUE (engine.getVoice (3).active);
    }
}

TEST (NoteRouting, OutputBusFollowsRouting)
{
    const struct
    {
        std::string name;
        // Patch, tone and part use the different numbers 3, 5 and 6, so the resulting bus shows
        // which of them was used. Bus -1 stands for the common mix.
        int routing, patchAssign, toneAssign, part, bus;
    } cases[] = {
        { "Mix", 0, 3, 5, 6, -1 },
        { "Disk Assign takes the patch's output", 1, 3, 5, 6, 3 },
        { "Disk Assign 8 defers to the tone", 1, 8, 5, 6, 5 },
        { "Per Part", 2, 3, 5, 6, 6 },
    };

    for (const auto& c : cases)
    {
        MemoryImageBuilder b;
        b.tone (0).sine (30.0).outputAssign (c.toneAssign);
        b.patch (0).mapA (0).outputAssign (c.patchAssign);
        EngineRig rig (b);
        auto& engine = *rig.engine;
        engine.settings.routing = c.routing;
        engine.settings.multi = 1;
        engine.settings.parts[c.part] = { 0, 0, 1.0f };

        rig.render (1, noteOns ({ 60 }));

        ASSERT_TRUE (engine.getVoice (0).active) << c.name;
        EXPECT_EQ (engine.getVoice (0).outputBus, c.bus) << c.name;
    }
}

TEST (NoteRouting, StartFixesPitchPlaybackAndEnvelopeScales)
{
    MemoryImageBuilder b;
    b.tone (0)
        .sine (30.0)
        .rootKey (60)
        .coarseTune (2)
        .fineTune (50)
        .envKeyTime (64)
        .envVelocityTime (32)
        .lfoDelay (127)
        .pressureSwitch (true);
    b.tone (1)
        .sine (30.0)
        .rootKey (60)
        .coarseTune (2)
        .fineTune (50)
        .keyFollow (false)
        .sampleRate (15000)
        .points (100, 5000, 200)
        .loopMode (3)
        .benderSwitch (false);
    b.patch (0).mapA (0).mapA (84, 84, 1).octave (1).bendRange (7).pressureAssign (3).pressureDepth (127);
    EngineRig rig (b);
    auto& engine = *rig.engine;

    // Key 72 starts tone 0 in slot 0 and key 84 starts tone 1 in slot 1, both at full velocity.
    // One sample is rendered so that the start values can be read almost untouched.
    rig.render (1, noteOns ({ 72, 84 }, 127));

    const auto& follow = engine.getVoice (0);
    // Fine tune 50 gives 0.5, key 72 over root 60 gives 12, coarse tune gives 2 and the patch's
    // octave 12: 26.5 semitones in all.
    EXPECT_NEAR (follow.pitchOffset, 0.5 + 12.0 + 2.0 + 12.0, 1e-9);
    EXPECT_DOUBLE_EQ (follow.rateRatio, 30000.0 / sampleRate);
    EXPECT_EQ (follow.direction, 1);
    EXPECT_TRUE (follow.bendOn);
    EXPECT_EQ (follow.bendRange, 7);
    EXPECT_EQ (follow.pressureMode, 3);
    EXPECT_FLOAT_EQ (follow.pressureDepth, 1.0f);
    EXPECT_NEAR (follow.ampEnvelope.keyScale, 0.5f, 1e-6); // an octave up halves the times
    EXPECT_NEAR (follow.ampEnvelope.velocityScale, std::exp2 (-63.0 / 64.0), 1e-6);
    EXPECT_NEAR (follow.filterEnvelope.keyScale, 0.5f, 1e-6);
    EXPECT_GE (follow.lfoDelay, 132300 - 32); // 3 s, less at most the one slice rendered
    EXPECT_LE (follow.lfoDelay, 132300);

    const auto& root = engine.getVoice (1);
    EXPECT_NEAR (root.pitchOffset, 0.5 + 12.0, 1e-9) << "no key follow: no key, no coarse tune";
    EXPECT_DOUBLE_EQ (root.rateRatio, 15000.0 / sampleRate);
    // Loop mode 3 plays backwards, so the voice starts at its end point 5000 and moves down. The
    // lower bound of 4990 leaves room for the step already taken, which is under one sample of the
    // wave.
    EXPECT_EQ (root.direction, -1);
    EXPECT_LE (root.position, 5000.0);
    EXPECT_GT (root.position, 4990.0);
    EXPECT_FALSE (root.bendOn);
    EXPECT_EQ (root.pressureDepth, 0.0f) << "the tone's pressure switch is off";
}

//==============================================================================
// Render checks: what only the audio shows.

TEST (NoteRouting, VelocityCurveShapesAmplitude)
{
    // Tone t has velocity curve t and a DC wave; tone play picks each in turn.
    MemoryImageBuilder b;
    for (int t = 0; t < 6; ++t)
        b.tone (t).blocks (0, t, 1).dc (0.5f).velocityCurve (t);
    b.patch (0); // tone play takes its level from the current patch
    const double exponents[6] = { 0.0, 0.5, 1.0, 1.5, 2.0, 3.0 };

    EngineRig rig (b);
    auto& engine = *rig.engine;
    // The reset silences the previous note, so the last sample of the block belongs to one voice.
    // The tone-play setting is made before this call and has to survive the reset.
    auto levelAt = [&] (int velocity)
    {
        engine.reset();
        const auto out = rig.render (512, noteOns ({ 60 }, velocity));
        return std::abs (out.back());
    };

    for (int t = 0; t < 6; ++t)
    {
        engine.settings.tonePlay = t;
        const float full = levelAt (127);
        EXPECT_NEAR (full, 0.25f, 0.01f) << "curve " << t;
        // Dividing by the full-velocity level cancels the fixed gain and leaves the curve. For
        // curve 4, with exponent 2, velocity 64 must give (64/127)^2, about 0.254.
        EXPECT_NEAR (levelAt (64) / full, std::pow (64.0 / 127.0, exponents[t]), 0.005) << "curve " << t;
    }
}

TEST (NoteRouting, UnisonDetuneBeats)
{
    auto beatDepth = [] (int detune)
    {
        MemoryImageBuilder b;
        b.tone (0).sine (30.0).points (0, 11999, 0); // 1 kHz, a loop of 400 whole periods
        b.patch (0).mapA (0).structure (4).detune (detune);
        EngineRig rig (b);
        // At 50 cents the voices lie about 29 Hz apart, so a beat lasts some 1500 samples and 4410
        // samples hold nearly three, enough to catch both the loudest and the quietest moment.
        const auto out = rig.renderLong (4410, EngineRig::notes ({ { noteOn (60), 0 } }));

        // Windowed RMS over two periods of 1 kHz: the envelope of the sum.
        double lo = 1e9, hi = 0.0;
        // Windows of 88 samples overlap by half. Starting at 441 skips the first 10 ms, where the
        // attack would pass for a dip.
        for (size_t from = 441; from + 88 <= out.size(); from += 44)
        {
            const std::vector<float> window (out.begin() + (long) from, out.begin() + (long) from + 88);
            lo = std::min (lo, rms (window));
            hi = std::max (hi, rms (window));
        }
        return lo / hi;
    };

    EXPECT_GT (beatDepth (0), 0.95) << "identical voices do not beat";
    EXPECT_LT (beatDepth (50), 0.3) << "50 cents apart, the two voices cancel once per beat";
}

TEST (NoteRouting, KeyFollowOffPlaysAtRootPitch)
{
    const struct
    {
        bool keyFollow;
        int coarseTune, note;
        // The wave is 1 kHz at its root. An octave comes from the key in one case and from coarse
        // tune in another; with key follow off, both are ignored. The 0.5 percent tolerance is far
        // below a semitone, which is about 6 percent.
        double hz;
    } cases[] = {
        { true, 0, 72, 2000.0 },
        { true, 12, 60, 2000.0 },
        { false, 0, 72, 1000.0 },
        { false, 12, 48, 1000.0 },
    };

    for (const auto& c : cases)
    {
        MemoryImageBuilder b;
        b.tone (0).sine (30.0).points (0, 11999, 0).keyFollow (c.keyFollow).coarseTune (c.coarseTune);
        b.patch (0).mapA (0);
        EngineRig rig (b);
        const auto out = rig.renderLong (4410, EngineRig::notes ({ { noteOn (c.note), 0 } }));

        EXPECT_NEAR (zeroCrossingHz (out, sampleRate, 441), c.hz, c.hz * 0.005)
            << "key follow " << c.keyFollow << " coarse " << c.coarseTune << " note " << c.note;
    }
}

} // namespace
} // namespace orvane::test
