#pragma once

#include "memory/SoundMemory.h"

#include <juce_core/juce_core.h>

/** Text helpers the panel's LCD screens share. Counts and cuts are in
    characters, not UTF-8 bytes. */
namespace ui
{
/** The sharp name and octave of a MIDI key: 60 gives "C4", 0 gives "C-1";
    keys outside 0..127 give an empty text. */
juce::String noteName (int key);

/** "A" for part 0, "B" for part 1, ... */
juce::String partLetter (int part);

/** "FWD", "ALT", "1SHOT", "REV", else "?". */
juce::String loopModeName (int mode);

/** "Norm", "V-SW", "Fade", "Mix", "Uni", else "?". */
juce::String structureName (int structure);

/** Layer A keys that play a ROM tone (32..95). */
int countRomToneKeys (const orvane::memory::Patch& patch);

/** Layer A keys that play a RAM tone present in the memory. */
int countRamToneKeys (const orvane::memory::SoundMemory& memory, const orvane::memory::Patch& patch);

/** Lines of at most 39 characters: words are joined by one space, a line
    breaks before a word that would not fit, and a longer word is cut to 39.
    Every space splits, so a double space keeps an empty word. */
juce::StringArray wrapWords (const juce::String& text);

/** Left-padded with "0" to at least 2 characters: 3 gives "03", 123 stays "123". */
juce::String twoDigits (int n);

/** The first 8 characters, right-padded with spaces to exactly 8. */
juce::String fixed8 (const juce::String& text);

/** The first n characters. */
juce::String firstChars (const juce::String& text, int n);
} // namespace ui
