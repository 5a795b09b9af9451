#pragma once

#include "engine/Engine.h"
#include "memory/MemoryOperations.h"
#include "memory/MemorySpace.h"
#include "memory/SoundMemory.h"
#include "plugin/AnalogueCharacter.h"
#include "plugin/DeferredMidi.h"
#include "plugin/ProgramHandBack.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane::test
{
struct ProcessorInternals;
}

class OrvanePlayerProcessor : public juce::AudioProcessor,
                              public juce::ChangeBroadcaster,
                              public juce::AsyncUpdater
{
public:
    /** One Multi-mode part; read by the audio thread. A copy takes each field atomically. */
    struct Part
    {
        Part() = default;
        Part (const Part& other) noexcept { *this = other; }
        Part& operator= (const Part& other) noexcept
        {
            channel = other.channel.load();
            patch = other.patch.load();
            level = other.level.load();
            return *this;
        }

        std::atomic<int> channel { -1 }; // -1 off, 0..15 = MIDI channels 1..16
        std::atomic<int> patch { 0 };    // 0..15
        std::atomic<float> level { 1.0f };
    };

    /** Analogue Character filter and follower state of one output channel. */
    using CharacterChannelState = orvane::CharacterChannelState;

    static constexpr int numParts = 8;
    static constexpr int numPrograms = 16;
    static constexpr int numCharacterChannels = 18;

    OrvanePlayerProcessor();
    ~OrvanePlayerProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Memory install (message thread). With reset, the disk is named by machineType, or when that is
    // empty by the memory's own type.
    void installMemory (std::unique_ptr<orvane::memory::SoundMemory> newMemory, const juce::String& name,
                        const juce::String& path, bool reset, const juce::String& machineType = {});
    /** sourceMachineType names the machine the data comes from when the image's header does not
        (an area of a volume image, built on a blank disk); empty: the header's. */
    bool installImage (const std::vector<uint8_t>& image, const juce::String& name, const juce::String& path,
                       const juce::String& sourceMachineType = {});
    bool loadImageBytes (const std::vector<uint8_t>& bytes, const juce::String& name, const juce::String& path);
    bool loadImageFile (const juce::File& file);
    void newMemory();
    void restorePartSet();
    /** Shows text on the main LCD and broadcasts the change. */
    void setStatus (const juce::String& text);

    // The loaded memory and what names it; any thread. A memory stays alive for as long as a reader
    // holds it, whatever a restore on another thread installs meanwhile.
    std::shared_ptr<const orvane::memory::SoundMemory> getMemory() const;
    juce::String getMemoryName() const;
    juce::String getMemoryPath() const;
    /** The machine type of the disk the memory came from ("W-30", "S-550", "S-50" or "Unknown"):
        a foreign disk plays from the blank W-30 disk it was grafted onto, but is named as it was. */
    juce::String getDiskMachineType() const;
    juce::String getStatus() const;
    bool isModified() const;
    void setModified (bool isNowModified);

    /** The memory and what the panel shows with it, read at once: a restore or an install on
        another thread lands wholly before or after it. */
    struct Snapshot
    {
        std::shared_ptr<const orvane::memory::SoundMemory> memory;
        juce::String memoryName, memoryPath, machineType, status, libraryFolder;
        bool modified = false;
    };
    Snapshot takeSnapshot() const;

    // Memory edits and audition (message thread).
    std::vector<uint8_t> copyImageBytes() const;
    orvane::memory::MemorySpace getMemoryUsage() const;
    orvane::memory::Result applyMemoryEdit (const orvane::memory::Operation& operation, const juce::String& newName,
                                            bool clearModified);
    void startAudition (const std::vector<uint8_t>& image, int patch, int tone);
    bool stopAudition();
    juce::File getDefaultBrowseFolder() const;

    // Parts and the current patch (message thread).
    void selectPatch (int index);
    void setPartPatch (int part, int patch);
    void setPartChannel (int part, int channel);
    void setPartLevel (int part, float level);
    Part getPart (int part) const;
    void setSelectedPart (int index);
    bool isMultiMode() const;
    int getCurrentPatch() const;
    int getDisplayedPatch() const;
    int getKeyboardChannel() const;
    /** A host parameter's current raw value; id is one of orvane::parameterIds. Any thread. */
    float getRawValue (const char* id) const;

    /** The host parameters; the panel attaches its controls to them. */
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    /** The notes the on-screen keyboard plays; processBlock merges them into each block. */
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    int getSelectedPart() const noexcept { return selectedPart.load(); }
    /** The tone played across the keyboard (0..95), or -1 when the patch plays. */
    int getTonePlay() const noexcept { return tonePlayIndex.load(); }
    /** Plays one tone across the keyboard; -1, or a tone with no memory to play it, plays the patch. */
    void setTonePlay (int tone);
    bool isAuditioning() const noexcept { return auditionActive.load(); }
    /** The main engine's status records: written by the audio thread, read without locks. */
    const orvane::Engine::StatusRecords& getEngineStatus() const noexcept { return mainEngine.status; }

    // Saved with the state, so written and read by any thread.
    juce::String getLibraryFolder() const;
    void setLibraryFolder (const juce::String& folder);
    float getEditorScale() const noexcept { return editorScale.load(); }
    void setEditorScale (float scale) noexcept { editorScale = scale; }

private:
    friend struct orvane::test::ProcessorInternals; // what no sound shows: the locks, the audition's memory

    static BusesProperties createBusesProperties();
    void handleAsyncUpdate() override;
    orvane::EngineSettings makeEngineSettings() noexcept;
    orvane::OutputChannels makeOutputChannels (juce::AudioBuffer<float>& buffer) const noexcept;
    /** The block's events with the on-screen keyboard's notes: a buffer reserved ahead, or the host's
        own when nothing was added. Audio thread only. */
    const juce::MidiBuffer& mergeKeyboardNotes (const juce::MidiBuffer& midi, int numSamples);

    /** Puts a memory into play under its name and path; with reset, also its machine type (as for
        installMemory), the disk's part set, and no tone play or program pending. Tells neither the
        host nor the patch: the first used patch is returned for the caller to select. Any thread. */
    int putMemoryInPlay (std::unique_ptr<orvane::memory::SoundMemory> newMemory, const juce::String& name,
                         const juce::String& path, bool reset, const juce::String& machineType);

    /** A parsed state, with the memory its "Disk" holds (null when none decoded), put in place as one.
        Returns the patch it restored, or -1 when it left the patch as it was. */
    int applyState (const juce::XmlElement& root, const juce::XmlElement* disk,
                    std::unique_ptr<orvane::memory::SoundMemory> restored);
    /** Puts the patch on the "patch" parameter, telling the host, with tone play off. */
    void showPatch (int patch);

    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;
    Part parts[numParts];
    std::atomic<int> selectedPart { 0 };
    /** A MIDI or host program change that "patch" has not taken yet, and which of the two plays. */
    ProgramHandBack programHandBack { parameters };
    std::atomic<int> tonePlayIndex { -1 };
    std::unique_ptr<orvane::memory::SoundMemory> auditionMemory;
    orvane::Engine auditionEngine;
    std::atomic<bool> auditionActive { false };
    std::atomic<int> auditionPatch { 0 };
    std::atomic<int> auditionTone { -1 };
    juce::SpinLock engineLock;
    orvane::Engine mainEngine;
    std::atomic<float> editorScale { 1.0f };

    std::atomic<bool> asyncPending { false };

    // The keyboard state makes a juce::MidiMessage of every event it is handed, which allocates
    // above 8 bytes (SysEx): it gets the block's short messages only, in buffers reserved ahead.
    static constexpr int keyboardEventCapacity = 4096;
    static constexpr int keyboardNoteCapacity = 1024; // notes clicked since the last block
    juce::MidiBuffer keyboardMidi;
    // What blocks that found engineLock taken received: played at the start of the next block that gets it.
    orvane::DeferredMidi deferredMidi;

    // Hosts save and restore on threads of their own. This guards the memory and what names it, and a
    // restore holds it while it applies, so that a save is all of one state. The memory itself also
    // changes under engineLock, under which the audio thread reads it; the audio thread never owns it.
    // Lock order, wherever more than one is held: the program hand-back's lock, then stateLock, then
    // engineLock. None of them is held while the host is called (a restore's parameter changes reach
    // the framework's plug-in wrapper, which keeps them from the host while it restores).
    mutable juce::CriticalSection stateLock;
    std::shared_ptr<const orvane::memory::SoundMemory> memory;
    juce::String memoryName, memoryPath, diskMachineType, statusMessage, libraryFolder;
    juce::String encodedMemory; // the saved form of memory's image; empty until first saved
    bool modified = false;

    struct RawParameters
    {
        std::atomic<float>* patch = nullptr;
        std::atomic<float>* volume = nullptr;
        std::atomic<float>* tune = nullptr;
        std::atomic<float>* filter = nullptr;
        std::atomic<float>* interp = nullptr;
        std::atomic<float>* polyphony = nullptr;
        std::atomic<float>* mode = nullptr;
        std::atomic<float>* routing = nullptr;
        std::atomic<float>* voicemode = nullptr;
        std::atomic<float>* character = nullptr;
    };
    RawParameters raw;

    CharacterChannelState characterState[numCharacterChannels] {};
    double sampleRate = 44100.0;
    juce::Random noiseRandom;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanePlayerProcessor)
};
