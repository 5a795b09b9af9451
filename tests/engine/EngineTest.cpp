/*
 * Plays short MIDI sequences through the engine and checks the audio, the voices, the channel
 * states and the program changes it reports. The tones hold a constant level, so a single sample
 * shows when a note began or what gain it got. Voices are read by index, relying on a fresh engine
 * handing them out in order from 0, which is why each case in a table gets its own rig. The
 * decoded memory is read-only and can be shared between those rigs.
 */
#include "engine/EngineRig.h"

#include <algorithm>
#include <functional>

namespace orvane
{
namespace
{
using test::EngineRig;
using test::MemoryImageBuilder;
using test::noteOff;
using test::noteOn;

constexpr float dcValue = 0.5f; // exact in 12 bits

// Tone 0 holds a DC level (so the first sample it plays is already non-zero); patch 0 maps it on every key.
MemoryImageBuilder dcMemory()
{
    MemoryImageBuilder b;
    b.tone (0).dc (dcValue);
    b.patch (0).mapA (0);
    return b;
}

// Works as a test of onset because the tone is non-zero from its first sample. An entirely silent
// block gives -1.
int firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return (int) i;
    return -1;
}

TEST (Engine, NoteSoundsFromItsClampedPosition)
{
    // The block is 256 samples long, so 255 is the last position that can sound in it. A negative
    // position moves up to 0, while 256 and beyond leave the block silent.
    const struct
    {
        int position;
        int firstSound; // -1: the block stays silent
    } cases[] = { { 0, 0 }, { 100, 100 }, { 255, 255 }, { -5, 0 }, { 256, -1 }, { 300, -1 } };
    const auto memory = EngineRig::decode (dcMemory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        EngineRig rig (memory);
        EXPECT_EQ (firstNonZero (rig.render (256, EngineRig::notes ({ { noteOn (60), c.position } }))), c.firstSound);
        EXPECT_TRUE (rig.engine->getVoice (0).active); // a late note still starts, after the block's audio
        // In the next block every note sounds from the first sample, whether it was already
        // playing or was started at the end of the block before.
        EXPECT_EQ (firstNonZero (rig.render (256)), 0);
    }
}

TEST (Engine, LevelChangesOncePerSliceCountedFromTheEvent)
{
    auto b = dcMemory();
    // The attack has to be slow enough to be still rising through all the slices checked,
    // otherwise the level would not grow at each step.
    b.tone (0).ampEnvelope ({ { 127, 64 }, { 0, 96 } }, 0, 1); // a slow attack
    EngineRig rig (b);
    const auto out = rig.render (256, EngineRig::notes ({ { noteOn (60), 100 } }));

    // Slices of 32 from the note: 100..131, 132..163, ...
    for (int start : { 100, 132, 164 })
    {
        // The level must step up at the first sample of each slice. If slices were counted from
        // the start of the block, the steps would come at 128 and 160 and not at 132 and 164.
        EXPECT_GT (out[(size_t) start], start > 100 ? out[(size_t) start - 1] : 0.0f) << start;
        // Within a slice the samples must be exactly equal, as a constant tone at a constant gain
        // has nothing else to change it.
        for (int i = start + 1; i < start + 32; ++i)
            ASSERT_EQ (out[(size_t) i], out[(size_t) start]) << i;
    }
}

TEST (Engine, EventsAtOnePositionRunInBufferOrder)
{
    EngineRig rig (dcMemory());
    // The key is released and pressed again at sample 64. Run in the other order, the release
    // would come last and the new note would not still be held.
    rig.render (128, EngineRig::notes ({ { noteOn (60), 0 }, { noteOff (60), 64 }, { noteOn (60), 64 } }));

    EXPECT_FALSE (rig.engine->getVoice (0).keyHeld);
    EXPECT_TRUE (rig.engine->getVoice (1).active);
    EXPECT_TRUE (rig.engine->getVoice (1).keyHeld);
}

TEST (Engine, RoutesVoicesAndAppliesHalfTheGain)
{
    // Channels 0 and 1 are the mix. Output 1 uses channels 2 and 10, and output 3 uses 4 and 12,
    // so the two sides of an output lie 8 apart. patchOutput counts from 0, so 2 means output 3,
    // and it has no effect in the rows with routing 0 or 2.
    const struct
    {
        std::string name;
        int routing;
        int patchOutput;
        std::vector<int> absent; // output channels left null
        float gain;
        std::vector<int> sounding;
    } cases[] = {
        { "mix stereo", 0, 2, {}, 1.0f, { 0, 1 } },
        { "mix on a mono bus", 0, 0, { 1 }, 1.0f, { 0 } },
        { "gain", 0, 0, {}, 0.5f, { 0, 1 } },
        { "disk assign to output 3", 1, 2, {}, 1.0f, { 4, 12 } },
        { "disk assign to a mono output 3", 1, 2, { 12 }, 1.0f, { 4 } },
        { "disk assign to an absent output 3 falls back to mix", 1, 2, { 4, 12 }, 1.0f, { 0, 1 } },
        { "per part sends part A to output 1", 2, 2, {}, 1.0f, { 2, 10 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto b = dcMemory();
        b.patch (0).outputAssign (c.patchOutput);
        EngineRig rig (b);
        // Done after the rig is built, since its constructor connects every channel.
        for (int i : c.absent)
            rig.outputs[i] = nullptr;
        rig.engine->settings.routing = c.routing;
        rig.engine->settings.gain = c.gain;

        rig.render (512, EngineRig::notes ({ { noteOn (60), 0 } }));

        // Disconnected channels are checked as well. Their buffers still exist and must stay at
        // zero.
        for (int i = 0; i < OutputChannels::count; ++i)
        {
            const bool sounding = std::find (c.sounding.begin(), c.sounding.end(), i) != c.sounding.end();
            const auto out = rig.channel (i, 512);
            // Sample 400 is well into the note, where the level is expected to be steady. The
            // tone's 0.5 gives 0.25 at full gain and 0.125 at a gain of 0.5.
            if (sounding)
                EXPECT_FLOAT_EQ (out[400], dcValue * c.gain * 0.5f) << "channel " << i;
            else
                EXPECT_EQ (test::peak (out), 0.0f) << "channel " << i;
        }
    }
}

TEST (Engine, DecodesChannelMessages)
{
    using Field = std::function<float (const ChannelState&)>;
    const Field bend = [] (const ChannelState& s) { return s.pitchBend; };
    const Field wheel = [] (const ChannelState& s) { return s.modWheel; };
    const Field pressure = [] (const ChannelState& s) { return s.pressure; };
    const Field sustain = [] (const ChannelState& s) { return s.sustain ? 1.0f : 0.0f; };
    using juce::MidiMessage;

    // Pitch bend is (value - 8192) / 8192, so it reaches -1 but stops just short of 1. Controllers
    // and pressure are divided by 127. The pedal counts as down from 64 upwards, and the last row
    // presses it first, because the state starts with it up and a lone 63 would prove nothing.
    const struct
    {
        std::vector<MidiMessage> messages; // all on MIDI channel 3
        Field field;
        float expected;
    } cases[] = {
        { { MidiMessage::pitchWheel (3, 0x2000) }, bend, 0.0f },
        { { MidiMessage::pitchWheel (3, 0x3FFF) }, bend, 8191.0f / 8192.0f },
        { { MidiMessage::pitchWheel (3, 0) }, bend, -1.0f },
        { { MidiMessage::controllerEvent (3, 1, 127) }, wheel, 1.0f },
        { { MidiMessage::channelPressureChange (3, 64) }, pressure, 64.0f / 127.0f },
        { { MidiMessage::controllerEvent (3, 64, 64) }, sustain, 1.0f },
        { { MidiMessage::controllerEvent (3, 64, 127), MidiMessage::controllerEvent (3, 64, 63) }, sustain, 0.0f },
    };

    const auto memory = EngineRig::decode (dcMemory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.messages.back().getDescription().toStdString());
        EngineRig rig (memory);
        juce::MidiBuffer midi;
        // All messages share position 0 and take effect in the order given here.
        for (const auto& m : c.messages)
            midi.addEvent (m, 0);
        rig.render (32, midi);

        // MIDI channels count from 1 and the states from 0, so channel 3 is state 2. Its neighbour
        // must still hold the default value.
        EXPECT_FLOAT_EQ (c.field (rig.engine->getChannelState (2)), c.expected);
        EXPECT_FLOAT_EQ (c.field (rig.engine->getChannelState (1)), c.field (ChannelState {}));
    }
}

TEST (Engine, SustainPedalReleasesOnlyKeysAlreadyUp)
{
    EngineRig rig (dcMemory());
    // These refer to the engine's own voices, so they show the new state after each render.
    const auto& up = rig.engine->getVoice (0);   // key 60, released under the pedal
    const auto& held = rig.engine->getVoice (1); // key 62, still down when the pedal lifts

    rig.render (64, EngineRig::notes ({ { noteOn (60), 0 },
                                        { noteOn (62), 0 },
                                        { juce::MidiMessage::controllerEvent (1, 64, 127), 10 },
                                        { noteOff (60), 20 } }));
    EXPECT_TRUE (up.sustained);
    // The key is up, but the pedal keeps the envelope's gate open and the note does not begin its
    // release.
    EXPECT_TRUE (up.ampEnvelope.gate);

    // Lifting the pedal closes both gates of the voice it was holding. The other voice has its key
    // down and must be left alone.
    rig.render (64, EngineRig::notes ({ { juce::MidiMessage::controllerEvent (1, 64, 0), 0 } }));
    EXPECT_FALSE (up.sustained);
    EXPECT_FALSE (up.ampEnvelope.gate);
    EXPECT_FALSE (up.filterEnvelope.gate);
    EXPECT_TRUE (held.ampEnvelope.gate);
}

TEST (Engine, AllSoundOffSilencesOnlyItsChannelAtOnce)
{
    const auto memory = EngineRig::decode (dcMemory());

    // Controllers 120 (all sound off) and 123 (all notes off) are expected to act alike here, so
    // 123 also ends notes that the pedal is holding.
    for (int controller : { 120, 123 })
    {
        SCOPED_TRACE (controller);
        EngineRig rig (memory);
        // Before the controller arrives at sample 32, channel 1 has a sustained note, a held note
        // and a full downward bend, and channel 2 has one held note.
        rig.render (64, EngineRig::notes ({ { juce::MidiMessage::controllerEvent (1, 64, 127), 0 },
                                            { noteOn (60), 0 },
                                            { noteOff (60), 1 },
                                            { noteOn (62), 2 },
                                            { noteOn (64, 127, 2), 3 },
                                            { juce::MidiMessage::pitchWheel (1, 0), 4 },
                                            { juce::MidiMessage::controllerEvent (1, controller, 0), 32 } }));

        EXPECT_FALSE (rig.engine->getVoice (0).active); // sustained
        EXPECT_FALSE (rig.engine->getVoice (1).active);
        EXPECT_TRUE (rig.engine->getVoice (2).active); // MIDI channel 2
        // The channel's bend and pedal go back to rest along with its voices. Otherwise the next
        // note would start out of tune or be held with no pedal down.
        EXPECT_EQ (rig.engine->getChannelState (0).pitchBend, 0.0f);
        EXPECT_FALSE (rig.engine->getChannelState (0).sustain);

        // Voices on MIDI channel 2 keep sounding on their own.
        rig.render (64, EngineRig::notes ({ { juce::MidiMessage::controllerEvent (2, controller, 0), 0 } }));
        // Measured in a new block, after channel 2 has been silenced too, so no voice is left to
        // make a sound.
        EXPECT_EQ (test::peak (rig.render (64)), 0.0f);
    }
}

// Patch 2 plays tone 2 and patch 0 plays tone 0, so the tone index of a voice tells which patch it
// was started from.
MemoryImageBuilder twoPatchMemory()
{
    MemoryImageBuilder b;
    b.tone (0).dc (dcValue);
    b.tone (2).blocks (0, 1, 1).dc (dcValue);
    b.patch (0).mapA (0);
    b.patch (2).mapA (2);
    return b;
}

TEST (Engine, SingleModeProgramChangePlaysTheNewPatchAtOnce)
{
    EngineRig rig (twoPatchMemory());
    // In single mode a change on MIDI channel 5 applies although the note comes on channel 1.
    // Program 16 is ignored, so patch 2 is still selected when the note starts 5 samples later.
    rig.render (256, EngineRig::notes ({ { juce::MidiMessage::programChange (5, 2), 10 },
                                         { juce::MidiMessage::programChange (1, 16), 15 },
                                         { noteOn (60), 20 } }));

    EXPECT_EQ (rig.engine->getVoice (0).toneIndex, 2);
    EXPECT_EQ (rig.engine->settings.patch, 2);

    const auto changes = rig.engine->takeProgramChanges();
    EXPECT_EQ (changes.singlePatch, 2);
    for (int patch : changes.partPatch)
        EXPECT_EQ (patch, -1);
    // Taking the changes also clears them, so each one is handed over once. -1 means there is
    // nothing to report.
    EXPECT_EQ (rig.engine->takeProgramChanges().singlePatch, -1);

    rig.render (32, EngineRig::notes ({ { juce::MidiMessage::programChange (1, 3), 0 } }));
    rig.engine->setSampleRate (48000.0); // prepareToPlay drops what the processor never took
    EXPECT_EQ (rig.engine->takeProgramChanges().singlePatch, -1);
}

TEST (Engine, MultiModeProgramChangeReachesEveryPartOnItsChannel)
{
    EngineRig rig (twoPatchMemory());
    auto& settings = rig.engine->settings;
    // In multi mode a program change goes to the parts on its channel and not to the single patch.
    // Parts 0 and 3 share MIDI channel 1, while part 1 is on channel 2.
    settings.multi = 1;
    settings.parts[0] = { 0, 0, 1.0f };
    settings.parts[3] = { 0, 0, 0.0f }; // a silent part still takes the change
    settings.parts[1] = { 1, 0, 1.0f };

    rig.render (64, EngineRig::notes ({ { juce::MidiMessage::programChange (1, 2), 0 },
                                        { juce::MidiMessage::programChange (10, 4), 0 } }));

    EXPECT_EQ (settings.parts[0].patch, 2);
    EXPECT_EQ (settings.parts[3].patch, 2);
    EXPECT_EQ (settings.parts[1].patch, 0);
    EXPECT_EQ (settings.patch, 0);

    const auto changes = rig.engine->takeProgramChanges();
    // Only the two parts on MIDI channel 1 report a change. No part listens on channel 10, so the
    // change to program 4 leaves no trace.
    const int expected[8] = { 2, -1, -1, 2, -1, -1, -1, -1 };
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (changes.partPatch[k], expected[k]) << "part " << k;
    EXPECT_EQ (changes.singlePatch, -1);
}

TEST (Engine, PublishesWhatEachVoicePlays)
{
    EngineRig rig (twoPatchMemory());
    // Patch 2 is chosen so that the published tone is neither 0 nor the -1 of an idle voice.
    rig.engine->settings.patch = 2;
    rig.render (512, EngineRig::notes ({ { noteOn (60), 0 } }));

    EXPECT_EQ (rig.engine->status.voiceDisplay[0].tone.load(), 2);
    EXPECT_EQ (rig.engine->status.voiceDisplay[1].tone.load(), -1);
    // A 30 kHz tone at its root key advances 30000 / 44100 samples per output sample.
    EXPECT_NEAR (rig.engine->status.voiceDisplay[0].position.load(), 512.0 * 30000.0 / 44100.0, 0.01);

    // Setting the memory stops every voice and clears what is displayed even when the pointer is
    // the same, and it does so at once, with no render in between.
    rig.engine->setMemory (rig.memory.get());
    EXPECT_EQ (rig.engine->status.voiceDisplay[0].tone.load(), -1);
    EXPECT_FALSE (rig.engine->getVoice (0).active);
}

} // namespace
} // namespace orvane
