#pragma once

#include "memory/SoundMemory.h"

#include <juce_core/juce_core.h>

/** Text helpers the panel's screens share. Counts and cuts are in characters,
    not UTF-8 bytes. */
namespace ui
{
/** Sharp name and octave, 60 gives "C4"; empty outside 0..127. */
juce::String noteName (int key);

/** "A" for part 0. */
juce::String partLetter (int part);

/** The first 8 characters, right-padded with spaces to exactly 8. */
juce::String fixed8 (const juce::String& text);

/** Layer A keys on a ROM tone (32..95). */
int countRomToneKeys (const orvane::memory::Patch& patch);

/** Layer A keys on a present RAM tone. */
int countRamToneKeys (const orvane::memory::SoundMemory& memory, const orvane::memory::Patch& patch);
} // namespace ui
