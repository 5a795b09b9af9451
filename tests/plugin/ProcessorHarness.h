#pragma once

#include "plugin/OrvanePlayerProcessor.h"
#include "support/MemoryImageBuilder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace orvane::test
{

/** The processor's insides that no sound shows. */
struct ProcessorInternals
{
    /** Held as a memory install holds it: blocks meanwhile find the engine busy. */
    static juce::SpinLock& engineLock (OrvanePlayerProcessor& p) { return p.engineLock; }
    static orvane::Engine& mainEngine (OrvanePlayerProcessor& p) { return p.mainEngine; }
    static const orvane::Engine& auditionEngine (OrvanePlayerProcessor& p) { return p.auditionEngine; }
    /** Compared by identity: a disk auditioned again is not decoded again. */
    static const orvane::memory::SoundMemory* auditionMemory (const OrvanePlayerProcessor& p)
    {
        return p.auditionMemory.get();
    }
    static int auditionPatch (const OrvanePlayerProcessor& p) { return p.auditionPatch.load(); }
    static int auditionTone (const OrvanePlayerProcessor& p) { return p.auditionTone.load(); }
};

/** A disk whose patch k plays a sine two whole tones above patch k - 1, so a note tells which patch plays. */
inline std::vector<uint8_t> pitchedPatchDisk()
{
    MemoryImageBuilder b;
    for (int k = 0; k < 16; ++k)
    {
        b.tone (k).blocks (0, k, 1).sine (128.0 * std::pow (2.0, -k / 6.0));
        b.patch (k).name ("P" + std::to_string (k + 1)).mapA (k);
    }
    return b.build();
}

/** Drives a processor as a host would: prepare, then blocks of MIDI in and audio out. */
struct ProcessorHarness
{
    explicit ProcessorHarness (double sampleRate = 44100.0, int samplesPerBlock = 256) : blockSize (samplesPerBlock)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        buffer.setSize (processor.getTotalNumOutputChannels(), blockSize);
    }

    /** Renders one block with the given MIDI; returns the peak of channel 0. */
    float block (juce::MidiBuffer midi = {})
    {
        processor.processBlock (buffer, midi);
        return buffer.getMagnitude (0, 0, blockSize);
    }

    float noteBlock (int note, int velocity = 100, int channel = 1)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), 0);
        return block (midi);
    }

    /** Zero crossings per second of channel 0 over a few blocks after a note. */
    double crossingRate (int note = 60)
    {
        noteBlock (note);
        int crossings = 0;
        float previous = 0.0f;
        const int blocks = 16;
        for (int i = 0; i < blocks; ++i)
        {
            block();
            const float* samples = buffer.getReadPointer (0);
            for (int s = 0; s < blockSize; ++s)
            {
                if ((previous < 0.0f) != (samples[s] < 0.0f))
                    ++crossings;
                previous = samples[s];
            }
        }
        return crossings * processor.getSampleRate() / (blocks * blockSize);
    }

    /** The patch of pitchedPatchDisk() that a note plays now, told by its pitch; the note is then silenced. */
    int heardPatch()
    {
        const double lowest = 2.0 * 30000.0 / 128.0; // patch 1's crossing rate at its root key
        const double rate = crossingRate();
        juce::MidiBuffer silence;
        silence.addEvent (juce::MidiMessage::allSoundOff (1), 0);
        block (silence);
        return (int) std::lround (6.0 * std::log2 (rate / lowest));
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float parameterValue (const juce::String& id) const { return processor.getRawValue (id.toRawUTF8()); }

    OrvanePlayerProcessor processor;
    int blockSize;
    juce::AudioBuffer<float> buffer;
};

} // namespace orvane::test
