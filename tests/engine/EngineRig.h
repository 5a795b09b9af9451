/*
 * Sets up an Engine with a sound memory and output buffers so that tests can send MIDI and read
 * back audio, and adds small helpers to measure that audio. The rig owns the memory and the
 * buffers, while the engine and the output table work through raw pointers to them. Each render
 * clears the buffers first, so they hold only the latest block, and the engine's own state carries
 * over from one block to the next.
 */
#pragma once

#include "engine/Engine.h"
#include "memory/SoundMemory.h"
#include "support/MemoryImageBuilder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test
{

/** An engine playing a memory built in code, rendering into 18 output channels. */
struct EngineRig
{
    explicit EngineRig (const MemoryImageBuilder& builder, double sampleRate = 44100.0)
        : EngineRig (decode (builder), sampleRate)
    {
    }

    /** A fresh engine on a memory that several rigs may share. */
    explicit EngineRig (std::shared_ptr<const memory::SoundMemory> sharedMemory, double sampleRate = 44100.0)
        : memory (std::move (sharedMemory))
    {
        engine->setSampleRate (sampleRate);
        engine->setMemory (memory.get());
        // The buffers get their full size before connectAll takes their addresses. Resizing one
        // later could move it and leave the output table pointing at freed memory.
        for (auto& c : channels)
            c.resize (maxBlock);
        connectAll();
    }

    static std::shared_ptr<const memory::SoundMemory> decode (const MemoryImageBuilder& builder)
    {
        std::string error;
        std::shared_ptr<const memory::SoundMemory> decoded = memory::SoundMemory::fromImage (builder.build(), error,
                                                                                             true);
        // This does not stop the test, as a function that returns a value cannot use ASSERT. A
        // failed decode is reported with its error text and a null pointer is still returned.
        EXPECT_NE (decoded, nullptr) << error;
        return decoded;
    }

    /** Stereo "Mix" and all eight stereo outputs. */
    void connectAll()
    {
        for (int i = 0; i < OutputChannels::count; ++i)
            outputs[i] = channels[(size_t) i].data();
    }

    /** Renders one block (at most maxBlock samples) after clearing the outputs; returns "Mix" left. */
    std::vector<float> render (int numSamples, const juce::MidiBuffer& midi = {})
    {
        // Clears the buffers themselves, including those of channels a test has disconnected, so a
        // channel that is not written reads as silence.
        for (auto& c : channels)
            std::fill (c.begin(), c.end(), 0.0f);
        engine->render (outputs, midi, numSamples);
        return channel (0, numSamples);
    }

    /** Renders in blocks of 512 and returns "Mix" left of all of them. */
    std::vector<float> renderLong (int numSamples, juce::MidiBuffer firstBlockMidi = {})
    {
        std::vector<float> out;
        // A length of 1200 is rendered as 512, 512 and 176 samples. The MIDI goes into the first
        // block only, so its positions count from the start of the whole run and should lie inside
        // that block.
        for (int done = 0; done < numSamples; done += 512)
        {
            const auto block = render (std::min (512, numSamples - done),
                                       done == 0 ? firstBlockMidi : juce::MidiBuffer {});
            out.insert (out.end(), block.begin(), block.end());
        }
        return out;
    }

    // Copies from the latest block only, so after renderLong the earlier blocks of the other
    // channels are gone. numSamples must not exceed maxBlock.
    std::vector<float> channel (int index, int numSamples) const
    {
        const auto& c = channels[(size_t) index];
        return { c.begin(), c.begin() + numSamples };
    }

    static juce::MidiBuffer notes (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
    {
        juce::MidiBuffer midi;
        // A MidiBuffer keeps events at the same position in the order they were added, so the
        // order of the list matters to the tests.
        for (const auto& [message, position] : events)
            midi.addEvent (message, position);
        return midi;
    }

    static constexpr int maxBlock = 4096;

    // Declared before the engine, and so destroyed after it, because the engine holds only a raw
    // pointer to this memory.
    std::shared_ptr<const memory::SoundMemory> memory;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::array<std::vector<float>, OutputChannels::count> channels;
    OutputChannels outputs;
};

inline juce::MidiMessage noteOn (int note, int velocity = 127, int channel = 1)
{
    // The cast selects the JUCE overload that takes a velocity from 0 to 127 and not the one that
    // takes a float from 0 to 1.
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

inline juce::MidiMessage noteOff (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note);
}

inline float peak (const std::vector<float>& x, size_t from = 0)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

inline double rms (const std::vector<float>& x, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    // The divisor is at least 1, so an empty range gives 0 and not a division by zero.
    return std::sqrt (sum / (double) std::max<size_t> (1, x.size() - from));
}

/** Frequency from rising zero crossings between from and to, with sub-sample crossing times. */
inline double zeroCrossingHz (const std::vector<float>& x, double sampleRate, size_t from = 0, size_t to = 0)
{
    if (to == 0)
        to = x.size();
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Draws a straight line between the two samples. From -0.25 to 0.75 the crossing lies
            // 0.25 of a sample after the first one.
            const double t = (double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    // The first crossing only starts the clock, so the count is of whole periods. Ten periods
    // between 50 and 491 at 44,100 Hz give 10 * 44100 / 441 = 1000 Hz. With fewer than two
    // crossings the result is 0.
    return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
}

} // namespace orvane::test
