/*
 * Times applyAnalogueCharacter on a block of sine waves. The source block is filled once; each
 * iteration copies it into a work buffer and hands that to the stage, while the channel states and
 * the noise generator carry on from one iteration to the next.
 */
#include "plugin/AnalogueCharacter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int channels = orvane::OutputChannels::count;

/** The stage at full amount over all 18 outputs, as processBlock runs it; time per channel-sample. */
void analogueCharacterFullAmount (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    juce::AudioBuffer<float> source (channels, blockSize);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (ch, i, 0.5f * (float) std::sin (0.05 * (i + 7 * ch)));

    juce::AudioBuffer<float> buffer (channels, blockSize);
    orvane::CharacterChannelState states[channels] {};
    juce::Random noise (1);
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        // Gives each pass the same input again; the copy is inside the timing.
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, source, ch, 0, blockSize);
        orvane::applyAnalogueCharacter (states, noise, sampleRate, 100.0f, buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // The rate counts 18 x 512 = 9216 channel-samples an iteration; kInvert turns it into seconds
    // per channel-sample.
    state.counters["per_channel_sample"] = benchmark::Counter ((double) channels * blockSize,
                                                               benchmark::Counter::kIsIterationInvariantRate
                                                                   | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (analogueCharacterFullAmount)->Arg (512);
BENCHMARK_MAIN();
