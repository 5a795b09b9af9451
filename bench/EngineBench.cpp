// 32 voices of a looped, filtered tone with moving envelopes, rendered in host blocks.

#include "engine/Engine.h"
#include "memory/SoundMemory.h"
#include "support/MemoryImageBuilder.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int voices = 32;
constexpr int lowestNote = 36;
constexpr int retriggerSamples = 88200; // 2 s: restart the notes while the envelopes still move

const orvane::memory::SoundMemory& benchMemory()
{
    // Built on the first call and kept until the process ends, since each engine is given only a
    // pointer to it.
    static const auto memory = []
    {
        orvane::test::MemoryImageBuilder b;
        // Slow attacks: both envelopes move for the whole 2 s between retriggers.
        b.tone (0)
            .sine (97.3)
            .filterSwitch (true)
            .cutoff (60)
            .resonance (40)
            .filterEnvDepth (50)
            .ampEnvelope ({ { 127, 30 }, { 0, 60 } }, 0, 1)
            .filterEnvelope ({ { 127, 28 }, { 0, 60 } }, 0, 1);
        b.patch (0).mapA (0);
        std::string error;
        return orvane::memory::SoundMemory::fromImage (b.build(), error, true);
    }();
    return *memory;
}

juce::MidiBuffer allNotes()
{
    // Controller 123 is MIDI's All Notes Off. MidiBuffer keeps events at the same sample position
    // in the order they were added, so it reaches the engine ahead of the new notes, 36 to 67.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
    for (int i = 0; i < voices; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, lowestNote + i, (juce::uint8) 100), 0);
    return midi;
}

void renderVoices (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto engine = std::make_unique<orvane::Engine>();
    engine->setSampleRate (sampleRate);
    engine->setMemory (&benchMemory());
    // Matches the number of notes allNotes starts. The counter below divides by the same constant,
    // so the three must change together.
    engine->settings.polyphony = voices;
    engine->settings.vintage = state.range (1) != 0;

    // The engine gets raw pointers into these two vectors, so they must not be resized or
    // destroyed while it renders.
    std::array<std::vector<float>, 2> mix { std::vector<float> ((size_t) blockSize),
                                            std::vector<float> ((size_t) blockSize) };
    orvane::OutputChannels outputs;
    outputs[0] = mix[0].data();
    outputs[1] = mix[1].data();

    const auto notes = allNotes();
    const juce::MidiBuffer none;
    // Starts at the limit, so the very first block triggers the notes.
    int sinceTrigger = retriggerSamples;

    for (auto _ : state)
    {
        // The clearing is timed along with the render.
        std::fill (mix[0].begin(), mix[0].end(), 0.0f);
        std::fill (mix[1].begin(), mix[1].end(), 0.0f);
        const bool trigger = sinceTrigger >= retriggerSamples;
        engine->render (outputs, trigger ? notes : none, blockSize);
        // The triggering block counts towards the next interval, and triggers fall on block starts
        // only. With 512-sample blocks the notes restart every 173 blocks, after 88576 samples,
        // the first multiple of 512 that is not below 88200.
        sinceTrigger = trigger ? blockSize : sinceTrigger + blockSize;
        benchmark::DoNotOptimize (mix[0].data());
    }

    // Seconds per voice per output sample, shown with an SI prefix (n = nanoseconds).
    state.counters["per_voice_sample"] = benchmark::Counter ((double) voices * blockSize,
                                                             benchmark::Counter::kIsIterationInvariantRate
                                                                 | benchmark::Counter::kInvert);
}
} // namespace

// Six runs: each block size with vintage off and on, read back as range (0) and range (1).
BENCHMARK (renderVoices)->ArgNames ({ "block", "vintage" })->ArgsProduct ({ { 32, 256, 512 }, { 0, 1 } });

BENCHMARK_MAIN();
