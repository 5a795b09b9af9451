#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace orvane
{

/** The short MIDI events of blocks that found the engine busy, kept for the next block that
    reaches it, so that no note-off or pedal-up is lost. Its storage is reserved on construction:
    keeping and taking only copy bytes. Audio thread only. */
class DeferredMidi
{
public:
    static constexpr int capacity = 4096; // events

    DeferredMidi();

    /** Keeps the block's short events after those already kept. Beyond the reserve, note-ons give
        way: a later event of another kind takes the place of the latest note-on kept (or is dropped
        when none is kept), and a later note-on is dropped. */
    void keep (const juce::MidiBuffer& block) noexcept;

    /** The kept events in order, all at position 0; nothing is kept afterwards. The buffer stays
        valid until the next call. */
    const juce::MidiBuffer& take() noexcept;

private:
    struct ShortMessage
    {
        uint8_t size = 0;
        uint8_t bytes[3] {};

        bool isNoteOn() const noexcept { return size == 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] != 0; }
    };

    void add (const ShortMessage& message) noexcept;

    std::array<ShortMessage, capacity> kept;
    int count = 0;
    juce::MidiBuffer taken;
};

} // namespace orvane
