#include "ui/LcdText.h"

#include "ui/LibraryText.h"

namespace ui
{
juce::String noteName (int key)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (key < 0 || key > 127)
        return {};
    return juce::String (names[key % 12]) + juce::String (key / 12 - 1);
}

juce::String partLetter (int part)
{
    return juce::String::charToString (static_cast<juce::juce_wchar> ('A' + part));
}

juce::String fixed8 (const juce::String& text)
{
    return libraryText::fitText (text, 8);
}

int countRomToneKeys (const orvane::memory::Patch& patch)
{
    int count = 0;
    for (const auto entry : patch.keymapA)
        count += entry >= 32 && entry < 96 ? 1 : 0;
    return count;
}

int countRamToneKeys (const orvane::memory::SoundMemory& memory, const orvane::memory::Patch& patch)
{
    int count = 0;
    for (const auto entry : patch.keymapA)
        count += entry < 32 && memory.tones[entry].present ? 1 : 0;
    return count;
}
} // namespace ui
