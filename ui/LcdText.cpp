/*
 * Formats sound data as short strings for an LCD and counts the keys of a patch by the range their
 * tone number falls in.
 */
#include "ui/LcdText.h"

namespace ui
{
namespace
{
constexpr int wrapWidth = 39; // characters on one main LCD line at scale 1
} // namespace

juce::String noteName (int key)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    if (key < 0 || key > 127)
        return {};

    // Key 60 gives C4, since 60 / 12 - 1 is 4; key 0 is C-1 and 127 is G9.
    return juce::String (names[key % 12]) + juce::String (key / 12 - 1);
}

juce::String partLetter (int part)
{
    return juce::String::charToString (static_cast<juce::juce_wchar> ('A' + part));
}

juce::String loopModeName (int mode)
{
    static const char* const names[] = { "FWD", "ALT", "1SHOT", "REV" };
    return mode >= 0 && mode < 4 ? names[mode] : "?";
}

juce::String structureName (int structure)
{
    static const char* const names[] = { "Norm", "V-SW", "Fade", "Mix", "Uni" };
    return structure >= 0 && structure < 5 ? names[structure] : "?";
}

int countRomToneKeys (const orvane::memory::Patch& patch)
{
    // Counts keys, not tones: a tone on three keys adds three.
    int count = 0;

    for (auto tone : patch.keymapA)
        if (tone >= 32 && tone <= 95)
            ++count;

    return count;
}

int countRamToneKeys (const orvane::memory::SoundMemory& memory, const orvane::memory::Patch& patch)
{
    int count = 0;

    // tone < 32 is tested first, so that larger numbers never index tones.
    for (auto tone : patch.keymapA)
        if (tone < 32 && memory.tones[tone].present)
            ++count;

    return count;
}

juce::StringArray wrapWords (const juce::String& text)
{
    juce::StringArray lines;
    juce::String line;

    for (const auto& word : juce::StringArray::fromTokens (text, " ", ""))
    {
        // The 1 is the joining space: 35 characters and a word of 3 make 39 and fit, a word of 4
        // starts a new line.
        if (line.isNotEmpty() && line.length() + 1 + word.length() > wrapWidth)
        {
            lines.add (line);
            line.clear();
        }

        if (line.isNotEmpty())
            line << " ";

        // A word longer than a line is cut, not split.
        line << firstChars (word, wrapWidth);
    }

    if (line.isNotEmpty())
        lines.add (line);

    return lines;
}

juce::String twoDigits (int n)
{
    return juce::String (n).paddedLeft ('0', 2);
}

juce::String fixed8 (const juce::String& text)
{
    // Cut first, then padded, so the result has exactly 8 characters.
    return firstChars (text, 8).paddedRight (' ', 8);
}

juce::String firstChars (const juce::String& text, int n)
{
    return text.substring (0, n);
}
} // namespace ui
