#include "ui/LcdText.h"

namespace ui
{
juce::String noteName (int key)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    if (key < 0 || key > 127)
        return {};
    return juce::String (names[key % 12]) + juce::String (key / 12 - 1);
}

juce::String loopModeName (int mode)
{
    static const char* const names[] = { "FWD", "ALT", "1SHOT", "REV" };
    return mode >= 0 && mode < 4 ? names[mode] : "?";
}

juce::String fixed8 (const juce::String& text)
{
    return text.substring (0, 8).paddedRight (' ', 8);
}
} // namespace ui
