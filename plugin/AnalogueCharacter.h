#pragma once

#include "engine/OutputChannels.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace orvane
{

/** Filter and follower state of one output channel of the Analogue Character stage. */
struct CharacterChannelState
{
    float lowPassZ1 = 0.0f; // low-pass, transposed direct form II
    float lowPassZ2 = 0.0f;
    float shelfS1 = 0.0f; // low shelf, transposed direct form II
    float shelfS2 = 0.0f;
    float follower = 0.0f; // envelope follower, linear level
};

/** Colours a rendered block like an old sampler's analogue output stage: a hiss that follows the
    signal, a bass lift, a darkening low-pass and soft saturation, all growing with the amount
    (0..100 %). Works on the first OutputChannels::count channels, one state each, drawing the hiss
    from one shared generator channel by channel. At 0.1 % or less neither the buffer nor the states
    change. Audio thread; never allocates. */
void applyAnalogueCharacter (CharacterChannelState (&states)[OutputChannels::count], juce::Random& noise,
                             double sampleRate, float amountPercent, juce::AudioBuffer<float>& buffer) noexcept;

} // namespace orvane
