#pragma once

#include "engine/EngineSettings.h"
#include "engine/EngineStatus.h"
#include "engine/OutputChannels.h"
#include "engine/ProgramChanges.h"
#include "engine/Voice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <utility>

namespace orvane
{
namespace memory
{
class SoundMemory;
}

enum VoiceMode
{
    voiceModeVAL = 0,
    voiceModeVAF = 1,
    voiceModeV1 = 2, // V1..V22 are 2..23
    voiceModeV22 = 23
};

/** Renders MIDI into audio from one sound memory. Fixed size; never allocates.
    render and everything below it: audio thread only, under the processor's engine lock.
    reset, setMemory and setSampleRate: the message thread, or the host's thread that restores a
    state, under the same lock. */
class Engine
{
public:
    static constexpr int numVoices = 32;
    static constexpr int numChannels = 16;
    static constexpr int numParts = 8;
    static constexpr int numPatches = 16;
    static constexpr int sliceLength = 32; // samples

    /** Adds into the (already cleared) output channels. */
    void render (const OutputChannels& outputs, const juce::MidiBuffer& midi, int numSamples) noexcept;

    void reset() noexcept;
    void setMemory (const memory::SoundMemory* newMemory) noexcept;
    void setSampleRate (double rate) noexcept;
    ProgramChanges takeProgramChanges() noexcept;

    const memory::SoundMemory* getMemory() const noexcept { return memory; }
    double getSampleRate() const noexcept { return sampleRate; }
    const Voice& getVoice (int index) const noexcept { return voices[index]; }
    const ChannelState& getChannelState (int channel) const noexcept { return channels[channel]; }

    EngineSettings settings;

    /** Status records, read by the panel without locks. */
    struct StatusRecords
    {
        std::atomic<int> partActivity[numParts] {};
        VoiceDisplay voiceDisplay[numVoices];
        LastNote lastNote;
    };
    StatusRecords status;

private:
    /** One raw MIDI message; malformed or short messages are ignored. */
    void handleMidiMessage (const uint8_t* data, int size) noexcept;
    void releaseKey (int channel, int note) noexcept;
    void handleController (int channel, int controller, int value) noexcept;
    void handleProgramChange (int channel, int program) noexcept;

    void renderUpTo (const OutputChannels& outputs, int& current, int position) noexcept;
    static std::pair<float*, float*> voiceChannels (const OutputChannels& outputs, int bus) noexcept;
    /** Adds one slice of n <= sliceLength samples; right may be null. */
    void renderVoice (Voice& voice, float* left, float* right, int n) noexcept;
    void publishStatus() noexcept;
    void applyGain (const OutputChannels& outputs, int numSamples) noexcept;

    void noteOn (int channel, int note, int velocity) noexcept;
    void playPatchNote (int part, int patch, float level, int channel, int note, int velocity) noexcept;
    void startVoice (const memory::Tone& tone, const memory::Patch& patch, int part, int channel, int note,
                     int velocity, float level, double detune) noexcept;
    Voice* allocateVoice (int part) noexcept;
    void setLastNote (int tone, int part) noexcept;

    const memory::SoundMemory* memory = nullptr;
    double sampleRate = 44100.0;
    Voice voices[numVoices];
    ChannelState channels[numChannels];
    ProgramChanges programChanges;
    uint64_t nextVoiceId = 0;
    float unheard[sliceLength] {}; // destination of voices when no main output exists
};

} // namespace orvane
