// A block that finds the engine busy (a memory install, an audition starting) is silent, but its
// MIDI plays at the start of the next block: a lost note-off or pedal-up would leave notes sounding.

#include "plugin/DeferredMidi.h"
#include "plugin/ProcessorHarness.h"
#include "support/MemoryImageBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using orvane::test::MemoryImageBuilder;
using orvane::test::ProcessorHarness;
using Messages = std::vector<juce::MidiMessage>;

/** Key 60 plays a looped sine: an octave higher on patch 2 than on patch 1. Other keys play nothing.
    Its release (rate 127) takes 1.5 ms. */
std::vector<uint8_t> busyEngineDisk()
{
    const std::vector<MemoryImageBuilder::LevelRate> quickRelease { { 127, 127 }, { 0, 127 } };
    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 1).sine (64.0).ampEnvelope (quickRelease, 0, 1);
    b.tone (1).blocks (0, 1, 1).sine (32.0).ampEnvelope (quickRelease, 0, 1);
    b.patch (0).mapA (60, 60, 0);
    b.patch (1).mapA (60, 60, 1);
    return b.build();
}

juce::MidiBuffer atStart (const Messages& messages)
{
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    return midi;
}

/** The frequency heard on channel 0 over the next blocks, from its zero crossings; 0 for silence. */
double heardFrequency (ProcessorHarness& h)
{
    constexpr int blocks = 16;
    int crossings = 0;
    float previous = 0.0f;
    for (int i = 0; i < blocks; ++i)
    {
        h.block();
        for (int s = 0; s < h.blockSize; ++s)
        {
            const float sample = h.buffer.getSample (0, s);
            crossings += (previous < 0.0f) != (sample < 0.0f) ? 1 : 0;
            previous = sample;
        }
    }
    return crossings / 2.0 * h.processor.getSampleRate() / (blocks * h.blockSize);
}

/** Two blocks of 256 samples are past any release. */
void letTailsEnd (ProcessorHarness& h)
{
    h.block();
    h.block();
}

/** Key 60 held on a patch, as heard with nothing else going on. */
double plainNote (int patch)
{
    ProcessorHarness h;
    EXPECT_TRUE (h.processor.installImage (busyEngineDisk(), "BUSY", {}));
    h.block (atStart ({ juce::MidiMessage::programChange (1, patch), juce::MidiMessage::noteOn (1, 60, 0.8f) }));
    letTailsEnd (h);
    return heardFrequency (h);
}

TEST (BusyEngine, EventsOfABusyBlockAreHeardInTheNextBlock)
{
    using juce::MidiMessage;
    const auto noteOn = MidiMessage::noteOn (1, 60, 0.8f);
    const auto noteOff = MidiMessage::noteOff (1, 60);
    const auto pedal = [] (int value) { return MidiMessage::controllerEvent (1, 64, value); };

    struct Case
    {
        const char* what;
        Messages played;            // in a block the engine takes
        std::vector<Messages> busy; // each in a block that finds the engine busy
        Messages next;              // the next block's own
        int heardPatch;             // key 60 sounds as on this patch afterwards; -1 silence
    };
    const Case cases[] = {
        { "note-off", { noteOn }, { { noteOff } }, {}, -1 },
        { "pedal-up", { noteOn, pedal (127), noteOff }, { { pedal (0) } }, {}, -1 },
        { "pedal and note-off, then pedal-up a block later",
          { noteOn },
          { { pedal (127), noteOff }, { pedal (0) } },
          {},
          -1 },
        { "bend further, then back",
          { noteOn, MidiMessage::pitchWheel (1, 16383) },
          { { MidiMessage::pitchWheel (1, 12000), MidiMessage::pitchWheel (1, 8192) } },
          {},
          0 },
        { "program change before the next block's note", {}, { { MidiMessage::programChange (1, 1) } }, { noteOn }, 1 },
    };
    const double heardOn[] = { plainNote (0), plainNote (1) };
    ASSERT_GT (heardOn[0], 100.0);
    ASSERT_NEAR (heardOn[1], 2.0 * heardOn[0], 0.03 * heardOn[1]);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        ASSERT_TRUE (h.processor.installImage (busyEngineDisk(), "BUSY", {}));
        h.block (atStart (c.played));
        {
            const juce::SpinLock::ScopedLockType lock (orvane::test::ProcessorInternals::engineLock (h.processor));
            for (const auto& busy : c.busy)
                EXPECT_EQ (h.block (atStart (busy)), 0.0f) << "a busy block is silent";
        }
        h.block (atStart (c.next));
        letTailsEnd (h);

        const double expected = c.heardPatch < 0 ? 0.0 : heardOn[c.heardPatch];
        EXPECT_NEAR (heardFrequency (h), expected, 0.03 * heardOn[0]);
    }
}

TEST (BusyEngine, BeyondTheReserveNoteOnsGiveWay)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (busyEngineDisk(), "BUSY", {}));
    const auto silentNotes = [] (int count)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (2, 100, 0.8f), 0);
        return midi;
    };

    // A full reserve, the last of it the note that sounds.
    {
        auto midi = silentNotes (orvane::DeferredMidi::capacity - 1);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 1);
        const juce::SpinLock::ScopedLockType lock (orvane::test::ProcessorInternals::engineLock (h.processor));
        h.block (midi);
    }
    letTailsEnd (h);
    EXPECT_GT (heardFrequency (h), 100.0) << "nothing within the reserve is dropped";

    // Its note-off after a reserve's worth of note-ons.
    {
        auto midi = silentNotes (orvane::DeferredMidi::capacity);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 1);
        const juce::SpinLock::ScopedLockType lock (orvane::test::ProcessorInternals::engineLock (h.processor));
        h.block (midi);
    }
    letTailsEnd (h);
    EXPECT_EQ (heardFrequency (h), 0.0) << "the note-off is kept";
}

// The library restarts the audition of a disk as the musician steps through its rows, each time
// under the engine lock, while the host plays notes. A note is hanging when it still sounds after
// more blocks than its release takes; busy blocks are silent and hold the release back, so only
// a note that never got its note-off can count.
TEST (BusyEngine, NoNoteHangsWhileTheAuditionRestartsInALoop)
{
    ProcessorHarness h (44100.0, 128);
    const auto disk = busyEngineDisk();
    h.processor.startAudition (disk, 0, -1);

    constexpr int notes = 20000;
    constexpr int releaseBlocks = 2; // 5.8 ms, well past the release
    constexpr int tailBlocks = 4;
    std::atomic<bool> playing { true };
    int hanging = 0, heard = 0;
    std::thread audio (
        [&]
        {
            for (int n = 0; n < notes; ++n)
            {
                heard += h.block (atStart ({ juce::MidiMessage::noteOn (1, 60, 0.8f) })) > 0.0f ? 1 : 0;
                h.block (atStart ({ juce::MidiMessage::noteOff (1, 60) }));
                int sounding = 0;
                for (int b = 0; b < tailBlocks; ++b)
                    sounding += h.block() > 0.0f ? 1 : 0;
                hanging += sounding > releaseBlocks ? 1 : 0;
            }
            playing = false;
        });

    while (playing)
        h.processor.startAudition (disk, 0, -1);
    audio.join();

    EXPECT_EQ (hanging, 0);
    EXPECT_GT (heard, 0);
}
} // namespace
