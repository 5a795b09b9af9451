#pragma once

#include "plugin/OrvanePlayerProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvane::test
{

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

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float parameterValue (const juce::String& id) const
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    OrvanePlayerProcessor processor;
    int blockSize;
    juce::AudioBuffer<float> buffer;
};

} // namespace orvane::test
