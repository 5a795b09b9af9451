#include "plugin/DeferredMidi.h"

#include <algorithm>

namespace orvane
{

DeferredMidi::DeferredMidi()
{
    // A stored event is a 32-bit time, a 16-bit size and its bytes.
    taken.ensureSize ((size_t) capacity * (sizeof (int32_t) + sizeof (uint16_t) + 3));
}

void DeferredMidi::keep (const juce::MidiBuffer& block) noexcept
{
    for (const auto event : block)
    {
        if (event.numBytes > 3)
            continue; // SysEx, which the engine ignores

        ShortMessage message;
        message.size = (uint8_t) event.numBytes;
        std::copy (event.data, event.data + event.numBytes, message.bytes);
        add (message);
    }
}

void DeferredMidi::add (const ShortMessage& message) noexcept
{
    if (count < capacity)
    {
        kept[(size_t) count++] = message;
        return;
    }

    if (message.isNoteOn())
        return;

    // Full. A lost note-on is a missed note; a lost note-off or pedal-up would sound on.
    const auto latestNoteOn = std::find_if (kept.rbegin(), kept.rend(),
                                            [] (const ShortMessage& m) { return m.isNoteOn(); });
    if (latestNoteOn == kept.rend())
        return;

    std::move (latestNoteOn.base(), kept.end(), latestNoteOn.base() - 1);
    kept.back() = message;
}

const juce::MidiBuffer& DeferredMidi::take() noexcept
{
    taken.clear();
    for (int i = 0; i < count; ++i)
        taken.addEvent (kept[(size_t) i].bytes, kept[(size_t) i].size, 0);
    count = 0;
    return taken;
}

} // namespace orvane
