#pragma once

#include <atomic>

namespace orvane
{

/** Per-MIDI-channel controller state. */
struct ChannelState
{
    float pitchBend = 0.0f; // -1..+1
    float modWheel = 0.0f;  // 0..1
    bool sustain = false;
    float pressure = 0.0f; // 0..1
};

/** What one voice plays, published after every render for the panel.
    Read by another thread without locks, hence the relaxed atomics. */
struct VoiceDisplay
{
    std::atomic<int> tone { -1 }; // RAM tone 0..31, -1 idle or ROM tone
    std::atomic<int> part { 0 };
    std::atomic<float> position { 0.0f }; // samples from the tone's first sample
};

/** The last started tone (or a key that only reached a silent ROM tone). */
struct LastNote
{
    std::atomic<int> counter { 0 };
    std::atomic<int> tone { -1 };
    std::atomic<int> part { 0 };
};

} // namespace orvane
