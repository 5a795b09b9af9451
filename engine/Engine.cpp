/*
 * Turns a block of MIDI into audio. render alternates between sounding the voices up to the next
 * event and applying that event, which changes the voices, the per-channel controller state or the
 * chosen patches. When the block is complete it publishes what the voices play and scales the
 * output. Program changes are also recorded until takeProgramChanges collects them.
 */
#include "engine/Engine.h"

#include <algorithm>

namespace orvane
{
namespace
{
constexpr uint8_t noteOffStatus = 0x80;
constexpr uint8_t noteOnStatus = 0x90;
constexpr uint8_t polyPressureStatus = 0xA0;
constexpr uint8_t controllerStatus = 0xB0;
constexpr uint8_t programChangeStatus = 0xC0;
constexpr uint8_t channelPressureStatus = 0xD0;
constexpr uint8_t pitchBendStatus = 0xE0;
constexpr uint8_t systemStatus = 0xF0;

constexpr int modWheelController = 1;
constexpr int sustainController = 64;
constexpr int allSoundOffController = 120;
constexpr int allNotesOffController = 123;

constexpr int bendCentre = 8192; // 14-bit value of a centred wheel
constexpr float dataScale = 1.0f / 127.0f;

constexpr int mixLeft = 0;
constexpr int mixRight = 1;
constexpr int firstBusLeft = 2;
constexpr int firstBusRight = 10;
constexpr int numBuses = 8;

constexpr float outputHeadroom = 0.5f;
} // namespace

void Engine::render (const OutputChannels& outputs, const juce::MidiBuffer& midi, int numSamples) noexcept
{
    int current = 0;

    for (const auto event : midi)
    {
        // Audio up to the event is rendered before the event acts, so it takes effect on its own
        // sample. In a block of 100 with events at 40 and 250, samples 0 to 39 precede the first;
        // the second is clamped to 100 and acts after the last sample.
        renderUpTo (outputs, current, std::clamp (event.samplePosition, 0, std::max (numSamples, 0)));
        handleMidiMessage (event.data, event.numBytes);
    }

    renderUpTo (outputs, current, numSamples);
    publishStatus();
    // Gain comes last because voices add into the channels, and the finished sum must be scaled
    // exactly once.
    applyGain (outputs, numSamples);
}

void Engine::renderUpTo (const OutputChannels& outputs, int& current, int position) noexcept
{
    while (current < position)
    {
        // A span of 70 samples becomes slices of 32, 32 and 6. The limit also keeps a slice within
        // the unheard buffer.
        const int n = std::min (sliceLength, position - current);

        for (auto& voice : voices)
        {
            if (! voice.active)
                continue;

            auto [left, right] = voiceChannels (outputs, voice.outputBus);
            if (left == nullptr)
            {
                // No main output at all: the voice still plays on, unheard.
                std::fill (std::begin (unheard), std::end (unheard), 0.0f);
                left = unheard;
                right = nullptr;
            }
            else
            {
                // The channel pointers refer to the start of the block, so they move on to the
                // current slice.
                left += current;
                if (right != nullptr)
                    right += current;
            }

            renderVoice (voice, left, right, n);
        }

        current += n;
    }
}

std::pair<float*, float*> Engine::voiceChannels (const OutputChannels& outputs, int bus) noexcept
{
    // Bus 3 uses channels 5 and 13. A bus without a left channel falls back to the main mix; one
    // without a right channel plays in mono.
    if (bus >= 0 && bus < numBuses && outputs[firstBusLeft + bus] != nullptr)
        return { outputs[firstBusLeft + bus], outputs[firstBusRight + bus] };

    if (outputs[mixLeft] != nullptr)
        return { outputs[mixLeft], outputs[mixRight] };

    // Reached without a left mix channel: the right one, if present, is returned as the sole
    // destination. A null first pointer tells renderUpTo that there is no output.
    return { outputs[mixRight], nullptr };
}

void Engine::publishStatus() noexcept
{
    for (int i = 0; i < numVoices; ++i)
    {
        const auto& voice = voices[i];
        // An idle voice is marked by tone -1 alone; its part and position are still stored. The
        // relaxed stores are independent, so a reader can see values from two different renders.
        status.voiceDisplay[i].tone.store (voice.active ? voice.toneIndex : -1, std::memory_order_relaxed);
        status.voiceDisplay[i].part.store (voice.part, std::memory_order_relaxed);
        status.voiceDisplay[i].position.store ((float) voice.position, std::memory_order_relaxed);
    }
}

void Engine::applyGain (const OutputChannels& outputs, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const float gain = settings.gain * outputHeadroom;

    for (int i = 0; i < OutputChannels::count; ++i)
    {
        float* channel = outputs[i];
        if (channel == nullptr)
            continue;

        // A channel listed twice (a mono bus mapped to both sides) is scaled once.
        const auto* earlier = std::find (outputs.channels, outputs.channels + i, channel);
        if (earlier != outputs.channels + i)
            continue;

        juce::FloatVectorOperations::multiply (channel, gain, numSamples);
    }
}

void Engine::handleMidiMessage (const uint8_t* data, int size) noexcept
{
    if (size < 1 || data[0] < noteOffStatus || data[0] >= systemStatus)
        return; // system messages change nothing

    const int type = data[0] & 0xF0;
    const int channel = data[0] & 0x0F;
    // A missing data byte becomes -1, which the cases below test for. data2 >= 0 implies that
    // data1 is present too.
    const int data1 = size > 1 ? (data[1] & 0x7F) : -1;
    const int data2 = size > 2 ? (data[2] & 0x7F) : -1;
    auto& state = channels[channel];

    switch (type)
    {
        case noteOnStatus:
            // Velocity 0 means key up. A truncated message has data2 of -1 and takes neither
            // branch.
            if (data2 > 0)
                noteOn (channel, data1, data2);
            else if (data2 == 0)
                releaseKey (channel, data1);
            break;

        case noteOffStatus:
            if (data1 >= 0)
                releaseKey (channel, data1);
            break;

        case pitchBendStatus:
            // Bytes 0 and 64 make 8192, which gives 0; both at 0 give -1, and both at 127 give
            // 8191 / 8192, just under +1.
            if (data2 >= 0)
                state.pitchBend = (float) (data2 * 128 + data1 - bendCentre) / (float) bendCentre;
            break;

        case channelPressureStatus:
            if (data1 >= 0)
                state.pressure = (float) data1 * dataScale;
            break;

        case polyPressureStatus:
            if (data2 >= 0)
                for (auto& voice : voices)
                    if (voice.active && voice.channel == channel && voice.note == data1)
                        voice.polyPressure = (float) data2 * dataScale;
            break;

        case controllerStatus:
            if (data2 >= 0)
                handleController (channel, data1, data2);
            break;

        case programChangeStatus:
            if (data1 >= 0)
                handleProgramChange (channel, data1);
            break;

        default:
            break;
    }
}

void Engine::releaseKey (int channel, int note) noexcept
{
    const bool sustainOn = channels[channel].sustain;

    for (auto& voice : voices)
    {
        // Every voice still held by this key is released, since one key can sound several. Voices
        // whose key is already up are passed over.
        if (! voice.active || voice.note != note || voice.channel != channel || ! voice.keyHeld)
            continue;

        voice.keyHeld = false;
        if (sustainOn)
        {
            // With the pedal down the envelopes run on; handleController releases them when the
            // pedal comes up.
            voice.sustained = true;
        }
        else
        {
            voice.ampEnvelope.noteOff();
            voice.filterEnvelope.noteOff();
        }
    }
}

void Engine::handleController (int channel, int controller, int value) noexcept
{
    auto& state = channels[channel];

    switch (controller)
    {
        case modWheelController:
            state.modWheel = (float) value * dataScale;
            break;

        case sustainController:
            // 64 is the lowest value that counts as pedal down; 63 is up.
            state.sustain = value >= 64;
            if (! state.sustain)
            {
                for (auto& voice : voices)
                {
                    // Keys still held keep sounding, and only notes waiting for the pedal enter
                    // their release.
                    if (voice.active && voice.channel == channel && voice.sustained && ! voice.keyHeld)
                    {
                        voice.sustained = false;
                        voice.ampEnvelope.noteOff();
                        voice.filterEnvelope.noteOff();
                    }
                }
            }
            break;

        // Both controllers cut the channel's voices at once, without a release, and return bend,
        // wheel, sustain and pressure to their defaults.
        case allSoundOffController:
        case allNotesOffController:
            for (auto& voice : voices)
                if (voice.channel == channel)
                    voice.active = false;
            state = {};
            break;

        default:
            break;
    }
}

void Engine::handleProgramChange (int channel, int program) noexcept
{
    // Programs 16 to 127 have no patch and are ignored.
    if (program >= numPatches)
        return;

    if (settings.multi == 0)
    {
        // The setting serves the rest of this render, but the processor rewrites settings before
        // the next one. The copy in programChanges lasts until it is taken. In Single mode the
        // MIDI channel does not matter.
        settings.patch = program;
        programChanges.singlePatch = program;
        return;
    }

    // Several parts may share a channel, and each of them changes patch. A part that is off has
    // channel -1 and never matches.
    for (int k = 0; k < numParts; ++k)
    {
        if (settings.parts[k].channel == channel)
        {
            settings.parts[k].patch = program;
            programChanges.partPatch[k] = program;
        }
    }
}

void Engine::reset() noexcept
{
    for (auto& voice : voices)
        voice.active = false;
    for (auto& state : channels)
        state = {};
}

void Engine::setMemory (const memory::SoundMemory* newMemory) noexcept
{
    // Voices stop before the pointer changes so that none plays on across the swap; their
    // envelopes keep a bare pointer to their parameters. The displays are cleared here rather than
    // at the next render. Controller state is kept.
    for (auto& voice : voices)
        voice.active = false;
    for (auto& display : status.voiceDisplay)
        display.tone.store (-1, std::memory_order_relaxed);
    memory = newMemory;
}

void Engine::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    // Envelopes copy the sample rate when they start, so a voice left running would keep the old
    // timing.
    reset();
    programChanges = {};
}

ProgramChanges Engine::takeProgramChanges() noexcept
{
    // Clearing after the copy reports each recorded change once.
    const auto taken = programChanges;
    programChanges = {};
    return taken;
}

} // namespace orvane
