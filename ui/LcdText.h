#pragma once

#include <juce_core/juce_core.h>

/** Text helpers the panel's screens share. Counts and cuts are in characters,
    not UTF-8 bytes. */
namespace ui
{
/** Sharp name and octave, middle C (60) is "C4"; empty outside 0..127. */
juce::String noteName (int key);

/** "FWD", "ALT", "1SHOT", "REV"; "?" for any other mode. */
juce::String loopModeName (int mode);

/** The first 8 characters, right-padded with spaces to exactly 8. */
juce::String fixed8 (const juce::String& text);
} // namespace ui
