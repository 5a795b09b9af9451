/*
 * Plays notes through the engine from small memory images built in code, then checks pitch, level,
 * filtering and looping on the samples that come out. Each test describes a tone, and where needed
 * a patch, in lambdas; memoryWith turns them into an image, an EngineRig loads it, and MIDI events
 * drive the render. Sines serve the pitch and filter checks, while a constant tone makes the
 * output a direct reading of the gain. Engine settings are changed before the render call, so they
 * hold from the first sample.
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
using test::noteOn;

// At the root key a tone moves on by toneRate divided by the output rate for each output sample,
// about 0.68 at 44.1 kHz. The expected steps and lengths below rest on this ratio.
constexpr double toneRate = 30000.0;
constexpr double sinePeriod = 64.0;              // samples at the tone's rate
constexpr double rootHz = toneRate / sinePeriod; // 468.75 Hz at the root key
constexpr float headroom = 0.5f;                 // the engine's output gain at full volume

using ToneSetup = std::function<void (MemoryImageBuilder::ToneWriter&)>;
using PatchSetup = std::function<void (MemoryImageBuilder::PatchWriter&)>;

// Tone 0 (one block, forward loop over all of it) on every key of patch 0.
MemoryImageBuilder memoryWith (const ToneSetup& tone, const PatchSetup& patch = {})
{
    MemoryImageBuilder b;
    // The setups take the writers by non-const reference, so each writer needs a name here; a
    // temporary would not bind.
    auto t = b.tone (0);
    tone (t);
    auto p = b.patch (0);
    p.mapA (0);
    // Without a patch argument the std::function is empty, and calling it would throw. The setup
    // runs after mapA, so its settings come on top of the default mapping.
    if (patch)
        patch (p);
    return b;
}

/** Frequencies measured in consecutive windows. */
std::vector<double> windowedHz (const std::vector<float>& x, double sampleRate, size_t from, size_t window)
{
    std::vector<double> hz;
    // A remainder shorter than a window is dropped. With 17,920 samples, a start of 512 and
    // windows of 512 this gives 34 values; input shorter than one window gives none.
    for (size_t start = from; start + window <= x.size(); start += window)
        hz.push_back (test::zeroCrossingHz (x, sampleRate, start, start + window));
    return hz;
}

TEST (VoiceRendering, PitchFollowsKeyTuneBendAndOctave)
{
    // Each expected pitch is the root times 2^(semitones / 12). The wheel's centre is 8192, so its
    // top value 16383 lies 8191 steps up, which is 8191/8192 of the two-semitone range.
    const struct
    {
        std::string name;
        int note;
        float tuneCents;
        int bend; // 14-bit wheel, -1 untouched
        int octave;
        bool bender;
        double sampleRate;
        double expectedHz;
    } cases[] = {
        { "root key", 60, 0.0f, -1, 0, true, 44100.0, rootHz },
        { "an octave up", 72, 0.0f, -1, 0, true, 44100.0, rootHz * 2.0 },
        { "master tune +100 cents", 60, 100.0f, -1, 0, true, 44100.0, rootHz * std::exp2 (1.0 / 12.0) },
        { "bend fully up, range 2", 60, 0.0f, 0x3FFF, 0, true, 44100.0,
          rootHz * std::exp2 (2.0 * 8191.0 / 8192.0 / 12.0) },
        { "bend down with the bender off", 60, 0.0f, 0, 0, false, 44100.0, rootHz },
        { "patch octave -1", 60, 0.0f, -1, -1, true, 44100.0, rootHz / 2.0 },
        { "48 kHz", 60, 0.0f, -1, 0, true, 48000.0, rootHz },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRig rig (memoryWith ([&] (auto& t) { t.sine (sinePeriod).benderSwitch (c.bender); },
                                   [&] (auto& p) { p.octave (c.octave); }),
                       c.sampleRate);
        rig.engine->settings.tune = c.tuneCents;

        juce::MidiBuffer midi;
        // Zero is a real wheel value, fully down, so only a negative one means no event. The wheel
        // goes in before the note because events at the same sample keep the order they were added
        // in.
        if (c.bend >= 0)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, c.bend), 0);
        midi.addEvent (noteOn (c.note), 0);

        const auto out = rig.renderLong (8192, midi);
        // The first 512 samples are left out of the measurement. The relative tolerance of 1e-4 is
        // about 0.17 cents.
        EXPECT_NEAR (test::zeroCrossingHz (out, c.sampleRate, 512), c.expectedHz, c.expectedHz * 1e-4);
    }
}

TEST (VoiceRendering, PitchIsSummedInDoublePrecision)
{
    // Pressure on pitch (up) plus a bend, over a 12-semitone range: summed in single precision the
    // pitch is off by about 1e-6 semitones, which moves the position by about 1e-6 samples per slice.
    EngineRig rig (memoryWith ([] (auto& t) { t.sine (sinePeriod).pressureSwitch (true); },
                               [] (auto& p) { p.bendRange (12).pressureAssign (2).pressureDepth (127); }));
    rig.render (32, EngineRig::notes ({ { juce::MidiMessage::pitchWheel (1, 0x2000 + 1000), 0 },
                                        { juce::MidiMessage::channelPressureChange (1, 100), 0 },
                                        { noteOn (60), 0 } }));

    const auto& voice = rig.engine->getVoice (0);
    const auto& channel = rig.engine->getChannelState (0);
    const float pressure = channel.pressure * voice.pressureDepth; // the LFO is still at 0 in the first slice
    // Widening pressure before the addition makes the sum and the scaling to 12 semitones run in
    // double, the precision this test demands of the engine.
    const double pitch = ((double) pressure + channel.pitchBend) * 12.0;
    const double step = std::exp2 (pitch / 12.0) * toneRate / 44100.0;

    double expected = 0.0;
    // The pitch holds still for these 32 samples, so the position is the same step added once per
    // sample, starting from zero.
    for (int k = 0; k < 32; ++k)
        expected += step;
    // The tolerance is a thousand times smaller than the 1e-6 shift that a single-precision sum
    // would cause, so such a sum fails here.
    EXPECT_NEAR (voice.position, expected, 1e-9);
}

TEST (VoiceRendering, VibratoFromTheToneLfoAndTheModWheel)
{
    const struct
    {
        std::string name;
        int lfoPitchDepth;
        int modWheel;
        double minSemitones, maxSemitones; // spread of the windowed pitch
    } cases[] = {
        { "steady", 0, 0, 0.0, 0.01 },
        { "tone LFO at full depth swings 2 semitones each way", 127, 0, 3.5, 4.05 },
        { "mod wheel at full swings 0.6 semitones each way", 0, 127, 1.0, 1.22 },
    };

    // At the root pitch 17,920 output samples cover about 12,190 tone samples, just short of the
    // block's 12,288. Two LFO cycles at 5.5 Hz need about 16,040 output samples, so both extremes
    // fall inside the render.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRig rig (memoryWith ([&] (auto& t) { t.sine (sinePeriod).lfoPitchDepth (c.lfoPitchDepth); }));
        // Two LFO cycles, ending before the loop wraps.
        const auto out = rig.renderLong (17920, EngineRig::notes (
                                                    { { juce::MidiMessage::controllerEvent (1, 1, c.modWheel), 0 },
                                                      { noteOn (60), 0 } }));

        // Windows of about a tenth of the 5.5 Hz LFO cycle.
        const auto hz = windowedHz (out, 44100.0, 512, 512);
        const auto [low, high] = std::minmax_element (hz.begin(), hz.end());
        // The frequency ratio becomes semitones: a swing of 2 each way gives a ratio of 2^(4/12),
        // about 1.26, and so a spread of 4. Each window averages the moving pitch, which is why
        // the lower limits sit below the full swing.
        const double spread = 12.0 * std::log2 (*high / *low);
        EXPECT_GE (spread, c.minSemitones);
        EXPECT_LE (spread, c.maxSemitones);
    }
}

TEST (VoiceRendering, TremoloWaitsForItsDelayThenDipsByHalf)
{
    // A constant tone turns the output into the gain curve: 0.25 at full level, 0.1875 at rest and
    // 0.125 at the bottom of the dip. The 154,350 samples are 3.5 s at 44.1 kHz, leaving half a
    // second of tremolo after the delay.
    EngineRig rig (memoryWith ([] (auto& t) { t.dc (0.5f).lfoLevelDepth (127).lfoDelay (127); }));
    const auto out = rig.renderLong (154350, EngineRig::notes ({ { noteOn (60), 0 } }));
    const float full = 0.5f * headroom;

    // 3 s of delay: the LFO rests at zero, a quarter below full level.
    const auto [restLow, restHigh] = std::minmax_element (out.begin() + 2000, out.begin() + 132000);
    EXPECT_FLOAT_EQ (*restLow, 0.75f * full);
    EXPECT_FLOAT_EQ (*restHigh, 0.75f * full);

    // The delay ends at sample 132,300, so the resting range stops 300 samples before it and this
    // one starts 100 after it.
    const auto [low, high] = std::minmax_element (out.begin() + 132400, out.end());
    EXPECT_NEAR (*high, full, full * 0.01f);
    EXPECT_NEAR (*low, 0.5f * full, full * 0.01f);
}

TEST (VoiceRendering, AmplitudeFollowsTheSquareOfTheEnvelope)
{
    const struct
    {
        std::string name;
        int heldLevel;
        int pressureAssign; // -1 no pressure
        float expectedGain;
    } cases[] = {
        { "full", 127, -1, 1.0f },
        { "half level is a quarter of the gain", 64, -1, (64.0f / 127.0f) * (64.0f / 127.0f) },
        { "quarter level", 32, -1, (32.0f / 127.0f) * (32.0f / 127.0f) },
        { "full pressure on level", 127, 1, 1.6f },
        { "full pressure on cutoff leaves the level", 127, 4, 1.0f },
    };

    // The output is 0.25 times the expected gain. Held level 64 gives (64/127)^2, about 0.254, and
    // so 0.0635; full pressure on level gives 0.4.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRig rig (memoryWith (
            [&] (auto& t)
            {
                t.dc (0.5f).ampEnvelope ({ { c.heldLevel, 127 }, { 0, 96 } }, 0, 1);
                t.pressureSwitch (true);
            },
            [&] (auto& p) { p.pressureAssign (std::max (c.pressureAssign, 0)).pressureDepth (127); }));

        juce::MidiBuffer midi;
        midi.addEvent (noteOn (60), 0);
        // The value -1 is raised to 0 for the patch, but no pressure message is sent then, so the
        // pressure depth of 127 has nothing to act on.
        if (c.pressureAssign >= 0)
            midi.addEvent (juce::MidiMessage::channelPressureChange (1, 127), 0);

        const auto out = rig.render (512, midi);
        EXPECT_FLOAT_EQ (out[500], 0.5f * headroom * c.expectedGain);
    }
}

TEST (VoiceRendering, OpenOrSwitchedOffFilterLeavesTheSignalUntouched)
{
    auto renderWith = [] (const ToneSetup& filter, bool filterOn)
    {
        EngineRig rig (memoryWith ([&] (auto& t) { filter (t.sine (16.0)); }));
        rig.engine->settings.filterOn = filterOn;
        return rig.renderLong (4096, EngineRig::notes ({ { noteOn (60, 100), 0 } }));
    };

    // The reference has a low cutoff with the tone's own switch off, so the comparisons also show
    // that a switched-off filter ignores its cutoff. Comparing the vectors demands equality in
    // every sample, not just closeness.
    const auto reference = renderWith ([] (auto& t) { t.filterSwitch (false).cutoff (10); }, true);
    // Silent renders would all be equal, so the reference must be audible for the comparisons to
    // mean anything.
    EXPECT_GT (test::peak (reference), 0.1f);
    EXPECT_EQ (renderWith ([] (auto& t) { t.filterSwitch (true).cutoff (127).resonance (0); }, true), reference);
    EXPECT_EQ (renderWith ([] (auto& t) { t.filterSwitch (true).cutoff (10).resonance (90); }, false), reference);
    // A touch of resonance switches the filter in even when fully open.
    EXPECT_NE (renderWith ([] (auto& t) { t.filterSwitch (true).cutoff (127).resonance (1); }, true), reference);
}

TEST (VoiceRendering, LowCutoffDampsABrightTone)
{
    auto rmsWith = [] (bool filtered)
    {
        EngineRig rig (memoryWith ([&] (auto& t) { t.sine (4.0).filterSwitch (filtered).cutoff (0); }));
        return test::rms (rig.renderLong (4096, EngineRig::notes ({ { noteOn (60), 0 } })), 1024);
    };

    const double open = rmsWith (false);
    // This must stop the test on failure, because the level is the divisor below. A limit of -20
    // dB means less than a tenth of the open level; a fully silent filtered render gives minus
    // infinity and passes too.
    ASSERT_GT (open, 0.05);
    EXPECT_LT (20.0 * std::log10 (rmsWith (true) / open), -20.0);
}

TEST (VoiceRendering, LoopsSustainWhileOneShotAndReverseEnd)
{
    // One block of 12,288 samples at 30 kHz lasts 18,063 samples at 44.1 kHz.
    for (int mode : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (mode);
        EngineRig rig (memoryWith ([&] (auto& t) { t.sine (sinePeriod).loopMode (mode); }));
        const auto out = rig.renderLong (24000, EngineRig::notes ({ { noteOn (60), 0 } }));

        // Modes 0 and 1 loop, 2 and 3 play once. The level from 8,000 to 16,000 is checked in
        // every mode, since all of them still sound there; the silence check starts at 18,100,
        // about 37 samples after the end.
        const bool looping = mode < 2;
        EXPECT_EQ (rig.engine->getVoice (0).active, looping);
        EXPECT_GT (test::rms (std::vector<float> (out.begin() + 8000, out.begin() + 16000)), 0.05);
        if (looping)
            EXPECT_GT (test::rms (out, 20000), 0.05);
        else
            EXPECT_EQ (test::peak (out, 18100), 0.0f);
    }
}

TEST (VoiceRendering, ShortLoopFarAboveItsRootStaysInsideTheLoop)
{
    // A 5-sample loop (100..104) played 127 semitones up: about 1,040 samples per output sample.
    const double step = std::exp2 (127.0 / 12.0) * toneRate / 44100.0;
    // Sound exists only at 100 to 104, so a read that strays outside the loop lowers the level.
    // One step crosses the loop about 200 times over, so taking off a single loop length cannot
    // bring the position back.
    std::vector<float> wave (200, 0.0f);
    std::fill (wave.begin() + 100, wave.begin() + 105, 0.5f); // silence outside the loop

    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        EngineRig rig (
            memoryWith ([&] (auto& t) { t.samples (wave).points (0, 104, 100).loopMode (mode).coarseTune (127); }));
        const auto out = rig.renderLong (44100, EngineRig::notes ({ { noteOn (60), 0 } }));

        // The stored position is the next one, one step on from a position inside the loop.
        const auto& voice = rig.engine->getVoice (0);
        ASSERT_TRUE (voice.active);
        // The limits allow one step in either direction from the loop, with one sample of margin
        // below.
        EXPECT_GT (voice.position, 99.0 - step);
        EXPECT_LE (voice.position, 104.0 + step);
        EXPECT_GT (test::rms (out, 40000), 0.05);
    }
}

} // namespace
} // namespace orvane
